#include "searchindex/ClipboardSearchWordMatch.h"

#include <algorithm>
#include <limits>

#include "base/Utf8.h"
#include "searchindex/ClipboardSearchCandidateStreams.h"
#include "searchindex/ClipboardSearchTokenizers.h"
#include "sqlite/SQLiteDatabase.h"

namespace quorvane {
namespace {

using search_candidates::ftsString;

// Each token, split at "/" into its non-empty pieces when it holds one.
std::vector<std::string_view> matchPieces(const std::vector<std::string>& tokens) {
    std::vector<std::string_view> pieces;
    for (const auto& token : tokens) {
        const std::string_view whole(token);
        if (whole.find('/') == std::string_view::npos) {
            pieces.push_back(whole);
            continue;
        }
        std::size_t start = 0;
        while (start <= whole.size()) {
            const auto slash = std::min(whole.find('/', start), whole.size());
            if (slash > start) pieces.push_back(whole.substr(start, slash - start));
            start = slash + 1;
        }
    }
    return pieces;
}

}  // namespace

std::string ClipboardSearchWordMatch::prefixExpression(const std::vector<std::string>& tokens) {
    std::string expression;
    for (const auto piece : matchPieces(tokens)) {
        if (!expression.empty()) expression += " AND ";
        expression += ftsString(piece) + "*";
    }
    return expression;
}

std::string ClipboardSearchWordMatch::expression(const std::vector<std::string>& tokens) {
    std::string expression;
    for (const auto piece : matchPieces(tokens)) {
        if (!expression.empty()) expression += " AND ";
        expression += spelled_ && spelled_->first == piece ? spelled_->second : wordPrefix(piece);
    }
    return expression;
}

std::optional<std::string> ClipboardSearchWordMatch::crowdedPrefix(const std::vector<std::string>& tokens) {
    spelled_.reset();
    const auto pieces = matchPieces(tokens);
    if (pieces.size() != 1) return std::nullopt;
    const auto token = ClipboardSearchTokenizers::singleWordToken(db_.handle(), pieces.front());
    if (!token || characterCountUpTo(*token, 3) < 3) return std::nullopt;
    // The prefix index of two letters streams their rows; the token's own pages against theirs tell how
    // often those rows hold it, from the segments' page index alone.
    const auto points = search_candidates::codePoints(*token);
    const std::string twoLetters(
        points[0].data(), static_cast<std::size_t>(points[1].data() + points[1].size() - points[0].data()));
    const std::int64_t own = pagesStartingWith(*token, std::numeric_limits<std::int64_t>::max());
    if (own >= kCrowdedPages &&
        own * kCrowdedShare >= pagesStartingWith(twoLetters, own * kCrowdedShare + 1)) {
        return token;
    }
    bool crowded = false;
    auto spelled = wordPrefix(pieces.front(), &crowded);
    if (crowded) return token;
    spelled_.emplace(std::string(pieces.front()), std::move(spelled));
    return std::nullopt;
}

std::int64_t ClipboardSearchWordMatch::pagesStartingWith(const std::string& token, std::int64_t most) {
    // Each leaf page on which a word begins has a row keyed by its segment and its first word (cut short),
    // after a byte naming the index: '0' for the words themselves.
    std::string from = "0" + token;
    std::string past = from;
    past.back() = static_cast<char>(static_cast<unsigned char>(past.back()) + 1);
    auto segments = db_.prepare("SELECT segid FROM search_words_idx WHERE segid > ? ORDER BY segid LIMIT 1;");
    auto pages = db_.prepare(
        "SELECT count(*) FROM (SELECT 1 FROM search_words_idx WHERE segid = ? AND term >= ? AND term < ? "
        "LIMIT ?);");
    std::int64_t total = 0;
    std::int64_t segment = std::numeric_limits<std::int64_t>::min();
    while (total < most) {
        segments.reset();
        segments.bindInt64(1, segment);
        if (!segments.step()) break;
        segment = segments.columnInt64(0);
        pages.reset();
        pages.bindInt64(1, segment);
        pages.bindBlob(2, from);
        pages.bindBlob(3, past);
        pages.bindInt64(4, most - total);
        if (pages.step()) total += pages.columnInt64(0);
    }
    return total;
}

// A prefix of more letters than the prefix indexes cover makes FTS5 merge the whole lists of every word it
// starts, however few rows the page needs. The words it stands for, when they are few, are matched instead:
// their lists are read lazily and stop with the page.
std::string ClipboardSearchWordMatch::wordPrefix(std::string_view piece, bool* crowded) {
    const std::string asPrefix = ftsString(piece) + "*";
    const auto token = ClipboardSearchTokenizers::singleWordToken(db_.handle(), piece);
    if (!token || characterCountUpTo(*token, 3) < 3) return asPrefix;
    // The words after the prefix's own, each found by a seek just past the one before: the vocabulary one
    // instance a row yields a word once it has read one entry of its list, and a word's other entries are
    // never read (a lower bound that is not strict is a seek; a strict one steps over every entry).
    if (!wordTerms_) {
        wordTerms_.emplace(
            db_.prepare("SELECT term FROM search_word_instances WHERE term >= ? AND term < ? LIMIT 1;"));
    }
    auto& terms = *wordTerms_;
    std::string past = *token;
    past.back() = static_cast<char>(static_cast<unsigned char>(past.back()) + 1);
    std::string alternatives = ftsString(*token);
    std::size_t count = 1;
    for (std::string after = *token + '\0';;) {
        terms.reset();
        terms.bindText(1, after);
        terms.bindText(2, past);
        if (!terms.step()) break;
        const auto term = terms.columnText(0);
        if (!term || term->compare(0, token->size(), *token) != 0 || *term < after) break;
        if (++count > kMostWordTerms) {
            terms.reset();
            if (crowded != nullptr) *crowded = true;
            return asPrefix;
        }
        alternatives += " OR " + ftsString(*term);
        after = *term + '\0';
    }
    terms.reset();
    return "(" + alternatives + ")";
}

}  // namespace quorvane
