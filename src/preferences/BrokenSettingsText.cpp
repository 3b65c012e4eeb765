#include "preferences/BrokenSettingsText.h"

#include <string>

#include "base/Utf8.h"

namespace quorvane {
namespace {

enum class TokenKind { string, brokenString, open, close, colon, comma, atom, end };

struct Token {
    TokenKind kind = TokenKind::end;
    char bracket = 0;  // for open and close
    std::string text;  // for string
};

bool isAtomByte(char c) {
    switch (c) {
        case ' ':
        case '\t':
        case '\n':
        case '\r':
        case '{':
        case '}':
        case '[':
        case ']':
        case ':':
        case ',':
        case '"':
        case '/':
            return false;
        default:
            return true;
    }
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The tokens of JSON, read leniently: comments are blanks, anything unquoted that is no punctuation is an
// atom, and a string ends at its closing quote, or broken at a raw line break or the end of the text.
class Tokenizer {
public:
    explicit Tokenizer(std::string_view text) : text_(text) {}

    Token next() {
        skipBlanks();
        if (position_ >= text_.size()) return {};
        const char c = text_[position_];
        switch (c) {
            case '{':
            case '[':
                ++position_;
                return {TokenKind::open, c, {}};
            case '}':
            case ']':
                ++position_;
                return {TokenKind::close, c, {}};
            case ':':
                ++position_;
                return {TokenKind::colon, 0, {}};
            case ',':
                ++position_;
                return {TokenKind::comma, 0, {}};
            case '"':
                return string();
            default:
                break;
        }
        // A lone slash that starts no comment is part of an atom.
        ++position_;
        while (position_ < text_.size() && isAtomByte(text_[position_])) ++position_;
        return {TokenKind::atom, 0, {}};
    }

    Token peek() {
        const std::size_t saved = position_;
        Token token = next();
        position_ = saved;
        return token;
    }

private:
    void skipBlanks() {
        while (position_ < text_.size()) {
            const char c = text_[position_];
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
                ++position_;
            } else if (c == '/' && position_ + 1 < text_.size() && text_[position_ + 1] == '/') {
                const auto end = text_.find('\n', position_);
                position_ = end == std::string_view::npos ? text_.size() : end + 1;
            } else if (c == '/' && position_ + 1 < text_.size() && text_[position_ + 1] == '*') {
                const auto end = text_.find("*/", position_ + 2);
                position_ = end == std::string_view::npos ? text_.size() : end + 2;
            } else {
                return;
            }
        }
    }

    // Four hex digits at `at`; nothing when they are not all there.
    std::optional<char32_t> hexQuad(std::size_t at) const {
        if (at + 4 > text_.size()) return std::nullopt;
        char32_t value = 0;
        for (std::size_t i = 0; i < 4; ++i) {
            const int digit = hexValue(text_[at + i]);
            if (digit < 0) return std::nullopt;
            value = value * 16 + static_cast<char32_t>(digit);
        }
        return value;
    }

    Token string() {
        ++position_;  // the opening quote
        std::string text;
        while (position_ < text_.size()) {
            const char c = text_[position_];
            if (c == '"') {
                ++position_;
                return {TokenKind::string, 0, std::move(text)};
            }
            // No line of a settings file holds a line break inside a string: the closing quote is missing,
            // and the next line starts afresh.
            if (c == '\n') {
                ++position_;
                return {TokenKind::brokenString, 0, {}};
            }
            if (c != '\\') {
                text.push_back(c);
                ++position_;
                continue;
            }
            if (position_ + 1 >= text_.size()) break;
            const char escaped = text_[position_ + 1];
            position_ += 2;
            switch (escaped) {
                case 'b':
                    text.push_back('\b');
                    break;
                case 'f':
                    text.push_back('\f');
                    break;
                case 'n':
                    text.push_back('\n');
                    break;
                case 'r':
                    text.push_back('\r');
                    break;
                case 't':
                    text.push_back('\t');
                    break;
                case 'u': {
                    const auto unit = hexQuad(position_);
                    if (!unit) {
                        // Cut inside the escape: the string is broken; otherwise it is no escape at all.
                        if (position_ + 4 > text_.size()) return {TokenKind::brokenString, 0, {}};
                        text.push_back('u');
                        break;
                    }
                    position_ += 4;
                    char32_t codePoint = *unit;
                    if (codePoint >= 0xD800 && codePoint < 0xDC00 && position_ + 1 < text_.size() &&
                        text_[position_] == '\\' && text_[position_ + 1] == 'u') {
                        const auto low = hexQuad(position_ + 2);
                        if (low && *low >= 0xDC00 && *low < 0xE000) {
                            codePoint = 0x10000 + ((codePoint - 0xD800) << 10) + (*low - 0xDC00);
                            position_ += 6;
                        }
                    }
                    if (codePoint == 0) {
                        text.push_back('\0');  // as JSON reads it
                    } else {
                        appendUtf8(text, codePoint);  // a lone surrogate becomes U+FFFD
                    }
                    break;
                }
                default:
                    // '"', '\\', '/', and whatever a hand edit put there, taken as it is.
                    text.push_back(escaped);
                    break;
            }
        }
        position_ = text_.size();
        return {TokenKind::brokenString, 0, {}};
    }

    std::string_view text_;
    std::size_t position_ = 0;
};

class ValueReader {
public:
    explicit ValueReader(Tokenizer& tokens) : tokens_(tokens) {}

    bool complete() const { return complete_; }

    // Reads the value `first` starts to its end into `read`; false for an atom or punctuation.
    bool value(const Token& first, int depth, DefaultsValue& read) {
        switch (first.kind) {
            case TokenKind::string:
                read = DefaultsValue(first.text);
                return true;
            case TokenKind::open:
                if (depth > BrokenSettingsText::maximumDepth) {
                    skipContainer();
                    return false;
                }
                read = first.bracket == '[' ? list(depth) : dictionary(depth);
                return true;
            case TokenKind::brokenString:
            case TokenKind::end:
                complete_ = false;
                return false;
            default:
                return false;
        }
    }

private:
    DefaultsValue list(int depth) {
        DefaultsValue::Array elements;
        for (;;) {
            const Token token = tokens_.next();
            if (token.kind == TokenKind::end) {
                complete_ = false;
                break;
            }
            if (token.kind == TokenKind::close) {
                // A brace where the bracket belongs ends the list, but its end is a guess.
                if (token.bracket != ']') complete_ = false;
                break;
            }
            DefaultsValue element;
            if (value(token, depth + 1, element)) elements.push_back(std::move(element));
        }
        return elements;
    }

    DefaultsValue dictionary(int depth) {
        DefaultsValue::Dictionary entries;
        for (;;) {
            Token token = tokens_.next();
            if (token.kind == TokenKind::end) {
                complete_ = false;
                break;
            }
            if (token.kind == TokenKind::close) {
                if (token.bracket != '}') complete_ = false;
                break;
            }
            // A name, or something in its place (an unquoted word, a list without a name).
            std::string name;
            if (token.kind == TokenKind::string) {
                name = std::move(token.text);
                if (tokens_.peek().kind != TokenKind::colon) {
                    entries.emplace(std::move(name), DefaultsValue(false));
                    continue;
                }
                tokens_.next();
                const Token valueToken = tokens_.peek();
                if (valueToken.kind == TokenKind::close || valueToken.kind == TokenKind::comma) {
                    entries.emplace(std::move(name), DefaultsValue(false));
                    continue;
                }
                token = tokens_.next();
            }
            DefaultsValue element;
            if (value(token, depth + 1, element) || !name.empty())
                entries.emplace(std::move(name), std::move(element));
        }
        return entries;
    }

    // Passes over a container too deep to read, to its closing bracket or the end.
    void skipContainer() {
        int open = 1;
        while (open > 0) {
            const Token token = tokens_.next();
            if (token.kind == TokenKind::end || token.kind == TokenKind::brokenString) complete_ = false;
            if (token.kind == TokenKind::end) return;
            if (token.kind == TokenKind::open) ++open;
            if (token.kind == TokenKind::close) --open;
        }
    }

    Tokenizer& tokens_;
    bool complete_ = true;
};

}  // namespace

std::optional<BrokenSettingsText::ReadBack> BrokenSettingsText::valuesOf(std::string_view text,
                                                                         std::string_view key) {
    Tokenizer tokens(text);
    std::optional<ReadBack> found;
    for (Token token = tokens.next(); token.kind != TokenKind::end; token = tokens.next()) {
        if (token.kind != TokenKind::string || token.text != key) continue;
        if (tokens.peek().kind != TokenKind::colon) continue;
        tokens.next();
        if (!found) found.emplace();
        ValueReader reader(tokens);
        const Token first = tokens.next();
        DefaultsValue value;
        if (reader.value(first, 1, value)) found->values.push_back(std::move(value));
        // A name with nothing after it: whatever it held is lost.
        if (!reader.complete() || first.kind == TokenKind::close || first.kind == TokenKind::comma)
            found->complete = false;
        if (first.kind == TokenKind::end) break;
    }
    return found;
}

bool BrokenSettingsText::isWholeObject(std::string_view text) {
    Tokenizer tokens(text);
    const Token first = tokens.next();
    if (first.kind != TokenKind::open || first.bracket != '{') return false;
    ValueReader reader(tokens);
    DefaultsValue ignored;
    reader.value(first, 1, ignored);
    return reader.complete() && tokens.next().kind == TokenKind::end;
}

}  // namespace quorvane
