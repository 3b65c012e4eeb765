#pragma once

// The FTS5 tokenizers of the search index that SQLite does not ship: "quorvane_bigram" (every run of two
// code points, for two-character substring queries), "quorvane_quadgram" (every run of four, for longer
// substrings: words that are common alone are seldom side by side, and only a run across their join says so)
// and "quorvane_heads" (the leading one to kHeadLength code points of a text and the leading
// kLongHeadLengths, for "starts with"). A query string of a run's length is one token: its whole text for
// bigrams and quadgrams, its longest head for heads. Register on every connection that reads or writes the
// index; call on that connection's thread.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

struct sqlite3;

namespace quorvane {

class ClipboardSearchTokenizers {
public:
    // Every head up to this length is indexed, and the longer heads of kLongHeadLengths; a query is looked up
    // by its longest head and checked against the row's text. Two words side by side seldom fit in eight
    // code points, and the rows starting with the first word alone are hundreds at 1,000,000 entries, each
    // one more row to rule out.
    static constexpr std::size_t kHeadLength = 8;
    static constexpr std::size_t kLongHeadLengths[] = {12, 16};

    // Registers the tokenizers. Throws SQLiteError(execute) when the connection has no FTS5.
    static void registerWith(sqlite3* db);

    // The one token the word table's own tokenizer ("unicode61") makes of `text` in a query, or nothing when
    // it makes none or several.
    static std::optional<std::string> singleWordToken(sqlite3* db, std::string_view text);

    // Whether a text holds a word that starts with a given token, the words cut as the word table's own
    // tokenizer cuts a document: exactly the rows a prefix query of the token selects, told from their texts.
    class WordPrefixCheck {
    public:
        // `prefix` is a token as singleWordToken() gives it. `db` must outlive the check.
        WordPrefixCheck(sqlite3* db, std::string prefix);
        ~WordPrefixCheck();
        WordPrefixCheck(const WordPrefixCheck&) = delete;
        WordPrefixCheck& operator=(const WordPrefixCheck&) = delete;

        bool heldBy(std::string_view text) const;

    private:
        std::string prefix_;
        void* methods_ = nullptr;
        void* tokenizer_ = nullptr;
    };
};

}  // namespace quorvane
