#pragma once

// The word table's MATCH expression for a query's tokens: every piece of a token (split at "/") as a quoted
// prefix, the pieces joined by AND, and a prefix longer than the prefix indexes cover spelled out as the few
// whole words it starts. Used by the index reader on its read connection; not thread-safe.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sqlite/SQLiteStatement.h"

namespace quorvane {

class SQLiteDatabase;

class ClipboardSearchWordMatch {
public:
    // `db` holds the index's tables and our tokenizers, and outlives this object.
    explicit ClipboardSearchWordMatch(SQLiteDatabase& db) : db_(db) {}

    // Each piece as a quoted prefix phrase, joined by AND; "" when there is none.
    static std::string prefixExpression(const std::vector<std::string>& tokens);
    // The same rows as prefixExpression() on the word table, with each long prefix spelled out as the words
    // of the table it starts, when those are at most kMostWordTerms; "" when there is no piece.
    std::string expression(const std::vector<std::string>& tokens);

    // The word token of `tokens` when they are one word of at least three letters whose prefix stands for
    // so many words that neither spelling them out nor a prefix query pays: FTS5 merges every list of a
    // prefix query before its first row, 200 ms for a common stem at 1,000,000 entries, and lists the words
    // only by reading their lists. The rows of its first two letters, which a prefix index streams, are
    // tested instead (see ClipboardSearchTokenizers::WordPrefixCheck). Nothing otherwise.
    std::optional<std::string> crowdedPrefix(const std::vector<std::string>& tokens);

    static constexpr std::size_t kMostWordTerms = 32;
    // Leaf pages of the word table that a prefix's words must begin on to count as crowded, and the least
    // share of its first two letters' pages they must make (one in kCrowdedShare), so that the rows of the
    // two letters hold the prefix often enough to be walked.
    static constexpr std::int64_t kCrowdedPages = 8;
    static constexpr std::int64_t kCrowdedShare = 4;

private:
    // The piece as a quoted prefix or its words spelled out; `crowded` says the words were too many.
    std::string wordPrefix(std::string_view piece, bool* crowded = nullptr);
    // Leaf pages of the word table's segments that begin with a word starting with `token`, at most `most`.
    std::int64_t pagesStartingWith(const std::string& token, std::int64_t most);

    SQLiteDatabase& db_;
    std::optional<SQLiteStatement> wordTerms_;
    // What the last crowdedPrefix() learnt of its piece, so expression() need not list its words again.
    std::optional<std::pair<std::string, std::string>> spelled_;
};

}  // namespace quorvane
