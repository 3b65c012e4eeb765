/*
 * Implements three FTS5 tokenizers over UTF-8 byte offsets, plus two helpers that borrow FTS5's
 * built-in unicode61 tokenizer. Each created tokenizer is a small Tokenizer value that tells
 * tokenize() to emit heads or runs of two or four code points; FTS5 makes it through a create
 * callback and frees it through deleteTokenizer. registerWith, singleWordToken and WordPrefixCheck
 * each first fetch the connection's fts5_api through fts5(). WordPrefixCheck tests texts against a
 * token as singleWordToken gives it.
 */
#include "searchindex/ClipboardSearchTokenizers.h"

#include <sqlite3.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <string>

#include "sqlite/SQLiteDatabase.h"
#include "sqlite/SQLiteError.h"

namespace quorvane {
namespace {

// Byte length of the UTF-8 sequence that starts with `lead`; a stray byte counts as one.
int sequenceLength(unsigned char lead) {
    // ASCII and continuation bytes (0x80–0xBF) both give 1, so a stray byte moves one on; any lead
    // of 0xF0 or more gives 4.
    if (lead < 0xC0) return 1;
    if (lead < 0xE0) return 2;
    if (lead < 0xF0) return 3;
    return 4;
}

// The offset after the code point at `at`.
int next(const char* text, int length, int at) {
    // Clamped to `length`, so a sequence cut short at the end of the text ends there.
    return std::min(length, at + sequenceLength(static_cast<unsigned char>(text[at])));
}

// The heads of a text, or its runs of `size` code points.
struct Tokenizer {
    // When `heads` is false, `size` is the run length; the bounds array of tokenizeRuns allows at
    // most 4.
    bool heads;
    int size;
};

int createBigram(void*, const char**, int, Fts5Tokenizer** out) {
    *out = reinterpret_cast<Fts5Tokenizer*>(new Tokenizer{false, 2});
    return SQLITE_OK;
}

int createQuadgram(void*, const char**, int, Fts5Tokenizer** out) {
    *out = reinterpret_cast<Fts5Tokenizer*>(new Tokenizer{false, 4});
    return SQLITE_OK;
}

int createHeads(void*, const char**, int, Fts5Tokenizer** out) {
    *out = reinterpret_cast<Fts5Tokenizer*>(new Tokenizer{true, 0});
    return SQLITE_OK;
}

void deleteTokenizer(Fts5Tokenizer* tokenizer) {
    delete reinterpret_cast<Tokenizer*>(tokenizer);
}

using TokenCallback = int (*)(void*, int, const char*, int, int, int);

// No token ever holds a NUL: FTS5 cuts a term at its first NUL when it writes the term out, which leaves
// the table damaged. The index stores its texts without NULs; this keeps any other text from doing harm.
bool holdsNul(const char* text, int from, int to) {
    return std::find(text + from, text + to, '\0') != text + to;
}

// Every run of `size` code points, in order.
int tokenizeRuns(void* context, const char* text, int length, int size, TokenCallback token) {
    if (length <= 0) return SQLITE_OK;
    // The starts of the run's code points and the end of its last one.
    int bounds[5] = {0};
    int filled = 1;
    // bounds holds size + 1 offsets. A text shorter than `size` code points leaves `filled` below
    // size + 1 and gives no token. For "abc" and size 2, bounds 0,1,2 give "ab"; the window then
    // slides to 1,2,3 and gives "bc".
    while (filled <= size && bounds[filled - 1] < length) {
        bounds[filled] = next(text, length, bounds[filled - 1]);
        ++filled;
    }
    while (filled == size + 1) {
        const int first = bounds[0];
        const int end = bounds[size];
        const int result =
            holdsNul(text, first, end) ? SQLITE_OK : token(context, 0, text + first, end - first, first, end);
        if (result != SQLITE_OK) return result;
        if (end >= length) break;
        std::copy(bounds + 1, bounds + size + 1, bounds);
        bounds[size] = next(text, length, end);
    }
    return SQLITE_OK;
}

// Whether the head of `count` code points is indexed.
bool isHeadLength(std::size_t count) {
    // With kHeadLength 8 and {12, 16}, counts 1 to 8, 12 and 16 are indexed.
    const auto& longer = ClipboardSearchTokenizers::kLongHeadLengths;
    return count <= ClipboardSearchTokenizers::kHeadLength ||
           std::find(std::begin(longer), std::end(longer), count) != std::end(longer);
}

int tokenizeHeads(void* context, int flags, const char* text, int length, TokenCallback token) {
    // The last entry is taken as the longest, so kLongHeadLengths must stay ascending.
    const std::size_t longest = std::end(ClipboardSearchTokenizers::kLongHeadLengths)[-1];
    int end = 0;
    // Where the longest indexed head read so far ends: a query's one token.
    int head = 0;
    // A NUL ends the heads (see holdsNul()).
    length = static_cast<int>(std::find(text, text + std::max(length, 0), '\0') - text);
    // Each pass moves one code point on, stopping at 16 or at the text's end. A document of 13
    // code points gives heads 1 to 8 and 12. A query of 10 gives only its head of 8.
    for (std::size_t count = 1; count <= longest && end < length; ++count) {
        end = next(text, length, end);
        if (!isHeadLength(count)) continue;
        head = end;
        if (flags & FTS5_TOKENIZE_QUERY) continue;
        const int result = token(context, 0, text, end, 0, end);
        if (result != SQLITE_OK) return result;
    }
    // A query of at most eight code points yields its whole text; an empty one yields nothing.
    if ((flags & FTS5_TOKENIZE_QUERY) && head > 0) return token(context, 0, text, head, 0, head);
    return SQLITE_OK;
}

int tokenize(Fts5Tokenizer* tokenizer, void* context, int flags, const char* text, int length,
             TokenCallback token) {
    const auto* made = reinterpret_cast<Tokenizer*>(tokenizer);
    if (made->heads) return tokenizeHeads(context, flags, text, length, token);
    return tokenizeRuns(context, text, length, made->size, token);
}

fts5_api* fts5(sqlite3* db) {
    fts5_api* api = nullptr;
    sqlite3_stmt* statement = nullptr;
    // Binding the pointer under type "fts5_api_ptr" makes fts5() write the API into `api`. Without
    // FTS5 the prepare fails, and null is returned.
    if (sqlite3_prepare_v2(db, "SELECT fts5(?1);", -1, &statement, nullptr) == SQLITE_OK) {
        sqlite3_bind_pointer(statement, 1, &api, "fts5_api_ptr", nullptr);
        sqlite3_step(statement);
    }
    sqlite3_finalize(statement);
    return api;
}

struct WordTokens {
    std::string first;
    int count = 0;
};

int collectWordToken(void* context, int, const char* token, int length, int, int) {
    auto* tokens = static_cast<WordTokens*>(context);
    // Every token is counted but only the first is kept, so a text of several tokens can be
    // refused.
    if (tokens->count++ == 0) tokens->first.assign(token, static_cast<std::size_t>(length));
    return SQLITE_OK;
}

struct PrefixSearch {
    std::string_view prefix;
    bool found = false;
};

int findPrefixedToken(void* context, int, const char* token, int length, int, int) {
    auto* search = static_cast<PrefixSearch*>(context);
    // An empty prefix matches the first token of any text.
    if (std::string_view(token, static_cast<std::size_t>(length)).starts_with(search->prefix)) {
        search->found = true;
        // Any code but OK ends the tokenizing: the answer is known.
        return SQLITE_DONE;
    }
    return SQLITE_OK;
}

}  // namespace

ClipboardSearchTokenizers::WordPrefixCheck::WordPrefixCheck(sqlite3* db, std::string prefix)
    : prefix_(std::move(prefix)) {
    fts5_api* api = fts5(db);
    // The methods table is held by unique_ptr until lookup and creation both succeed, so the throw
    // below frees it.
    auto methods = std::make_unique<fts5_tokenizer>();
    void* userData = nullptr;
    Fts5Tokenizer* tokenizer = nullptr;
    if (api == nullptr || api->xFindTokenizer(api, "unicode61", &userData, methods.get()) != SQLITE_OK ||
        methods->xCreate(userData, nullptr, 0, &tokenizer) != SQLITE_OK) {
        throw SQLiteError(SQLiteError::Kind::execute, SQLITE_ERROR, "no unicode61 tokenizer");
    }
    methods_ = methods.release();
    tokenizer_ = tokenizer;
}

ClipboardSearchTokenizers::WordPrefixCheck::~WordPrefixCheck() {
    auto* methods = static_cast<fts5_tokenizer*>(methods_);
    // The tokenizer is deleted through the methods that made it, before the table itself.
    methods->xDelete(static_cast<Fts5Tokenizer*>(tokenizer_));
    delete methods;
}

bool ClipboardSearchTokenizers::WordPrefixCheck::heldBy(std::string_view text) const {
    PrefixSearch search{prefix_};
    // The text is tokenized as a document, so words are cut as stored rows are. The early stop
    // returns a code other than OK, so only `found` is read.
    static_cast<fts5_tokenizer*>(methods_)->xTokenize(static_cast<Fts5Tokenizer*>(tokenizer_), &search,
                                                      FTS5_TOKENIZE_DOCUMENT, text.data(),
                                                      static_cast<int>(text.size()), findPrefixedToken);
    return search.found;
}

std::optional<std::string> ClipboardSearchTokenizers::singleWordToken(sqlite3* db, std::string_view text) {
    fts5_api* api = fts5(db);
    void* userData = nullptr;
    fts5_tokenizer methods{};
    if (api == nullptr || api->xFindTokenizer(api, "unicode61", &userData, &methods) != SQLITE_OK) {
        return std::nullopt;
    }
    Fts5Tokenizer* tokenizer = nullptr;
    if (methods.xCreate(userData, nullptr, 0, &tokenizer) != SQLITE_OK) return std::nullopt;
    WordTokens tokens;
    // Query and prefix flags cut `text` as a prefix query would; "hello world" gives two tokens
    // and so nothing.
    const int result = methods.xTokenize(tokenizer, &tokens, FTS5_TOKENIZE_QUERY | FTS5_TOKENIZE_PREFIX,
                                         text.data(), static_cast<int>(text.size()), collectWordToken);
    methods.xDelete(tokenizer);
    if (result != SQLITE_OK || tokens.count != 1) return std::nullopt;
    return tokens.first;
}

void ClipboardSearchTokenizers::registerWith(sqlite3* db) {
    fts5_api* api = fts5(db);
    if (api == nullptr) throw SQLiteError(SQLiteError::Kind::execute, SQLITE_ERROR, "no FTS5 in this SQLite");
    // All three share tokenize and deleteTokenizer; only the create callback, and so the Tokenizer
    // it makes, differs.
    fts5_tokenizer bigram{createBigram, deleteTokenizer, tokenize};
    fts5_tokenizer quadgram{createQuadgram, deleteTokenizer, tokenize};
    fts5_tokenizer heads{createHeads, deleteTokenizer, tokenize};
    // Registration stops at the first failure, and the error thrown carries the connection's
    // message.
    if (api->xCreateTokenizer(api, "quorvane_bigram", nullptr, &bigram, nullptr) != SQLITE_OK ||
        api->xCreateTokenizer(api, "quorvane_quadgram", nullptr, &quadgram, nullptr) != SQLITE_OK ||
        api->xCreateTokenizer(api, "quorvane_heads", nullptr, &heads, nullptr) != SQLITE_OK) {
        throw SQLiteError(SQLiteError::Kind::execute, SQLITE_ERROR, sqliteErrorMessage(db));
    }
}

}  // namespace quorvane
