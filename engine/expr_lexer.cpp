/*
 * Cuts an expression text into tokens in one pass from left to right. A lexer made for a single
 * call holds the text and a read position; its loop skips blanks, picks a reader from the next one
 * or two characters, and stamps the returned token with its starting offset. A reader that
 * succeeds leaves the position just past its token, which is what moves the loop forward. A reader
 * that fails ends the pass with no tokens at all. A finished pass closes with an End token, so
 * even a blank text gives one token.
 */
#include "engine/expr_lexer.h"

#include <cstdlib>

#include "engine/nation_upper.h"

namespace cf::expr {
namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
// Plain ASCII ranges keep the answer independent of the C locale. Bytes above 127 are not letters,
// so outside a string literal they fail the text.
bool isLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool isNameChar(char c) {
    return isLetter(c) || isDigit(c) || c == '_';
}

class Lexer {
public:
    explicit Lexer(std::string_view text) : text_(text) {}

    std::optional<std::vector<Token>> run(size_t* failedAt) {
        std::vector<Token> tokens;
        while (true) {
            while (pos_ < text_.size() && isBlank(text_[pos_]))
                ++pos_;
            if (pos_ == text_.size()) break;
            const size_t start = pos_;
            std::optional<Token> token = next();
            if (!token) {
                // The saved start is reported rather than pos_, because dotWord() has already
                // moved pos_ past an unknown word such as .XYZ. when it fails.
                if (failedAt) *failedAt = start;
                return std::nullopt;
            }
            token->offset = start;
            tokens.push_back(std::move(*token));
        }
        Token end;
        end.offset = text_.size();
        tokens.push_back(std::move(end));
        return tokens;
    }

private:
    static bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

    // Past the end this answers NUL, which is no digit, letter or name character, so loops built
    // on it stop there without a bounds check of their own.
    char peek(size_t ahead = 0) const {
        return pos_ + ahead < text_.size() ? text_[pos_ + ahead] : '\0';
    }

    static Token simple(TokenKind kind) {
        Token t;
        t.kind = kind;
        return t;
    }

    std::optional<Token> next() {
        const char c = peek();
        // The digit behind the point tells .5, a number, from .T., a logical, so this test has to
        // come before the plain point case.
        if (isDigit(c) || (c == '.' && isDigit(peek(1)))) return number();
        if (c == '.') return dotWord();
        if (isLetter(c) || c == '_') return name();
        if (c == '"' || c == '\'') return string(c);
        if (c == '[') return string(']');
        return symbol();
    }

    // A literal keeps its number of decimals; a whole number too large for an integer
    // becomes a floating one.
    Token number() {
        const size_t start = pos_;
        while (isDigit(peek()))
            ++pos_;
        uint16_t decimals = 0;
        bool point = false;
        // A point is taken only with a digit behind it: 1.AND.2 reads as 1, .AND. and 2.
        if (peek() == '.' && isDigit(peek(1))) {
            point = true;
            ++pos_;
            while (isDigit(peek())) {
                ++pos_;
                ++decimals;
            }
        }
        const std::string digits(text_.substr(start, pos_ - start));
        Token t = simple(TokenKind::Number);
        // Eighteen digits always fit an int64_t, whose limit is about 9.22e18. The test counts
        // characters, so leading zeros count too. 12.50 takes the other branch and keeps two
        // decimals.
        if (!point && digits.size() <= 18) {
            t.literal = Value::integer(std::strtoll(digits.c_str(), nullptr, 10));
        } else {
            t.literal = Value::number(std::strtod(digits.c_str(), nullptr), 0, decimals);
        }
        return t;
    }

    // .T. .F. .Y. .N. .AND. .OR. .NOT., in any case.
    std::optional<Token> dotWord() {
        size_t end = pos_ + 1;
        while (end < text_.size() && isLetter(text_[end]))
            ++end;
        if (end >= text_.size() || text_[end] != '.') return std::nullopt;
        const std::string word = asciiUpper(text_.substr(pos_ + 1, end - pos_ - 1));
        pos_ = end + 1;
        if (word == "T" || word == "Y" || word == "F" || word == "N") {
            Token t = simple(TokenKind::Logical);
            t.literal = Value::logical(word == "T" || word == "Y");
            return t;
        }
        if (word == "AND") return simple(TokenKind::And);
        if (word == "OR") return simple(TokenKind::Or);
        if (word == "NOT") return simple(TokenKind::Not);
        return std::nullopt;
    }

    Token name() {
        const size_t start = pos_;
        while (isNameChar(peek()))
            ++pos_;
        Token t = simple(TokenKind::Name);
        t.name = std::string(text_.substr(start, pos_ - start));
        return t;
    }

    // Every byte up to the closing delimiter belongs to the string; there are no escapes.
    std::optional<Token> string(char close) {
        // The search starts behind the opening delimiter, so two quotes in a row give an empty
        // string, and one kind of quote may stand inside the other.
        const size_t end = text_.find(close, pos_ + 1);
        if (end == std::string_view::npos) return std::nullopt;
        Token t = simple(TokenKind::String);
        t.literal = Value::string(text_.substr(pos_ + 1, end - pos_ - 1));
        pos_ = end + 1;
        return t;
    }

    std::optional<Token> symbol() {
        struct Spelling {
            std::string_view text;
            TokenKind kind;
        };
        // Longer spellings first, so that "<=" is not read as "<" and "=".
        static constexpr Spelling spellings[] = {
            {"->", TokenKind::Arrow},     {"==", TokenKind::ExactEqual},
            {"!=", TokenKind::NotEqual},  {"<>", TokenKind::NotEqual},
            {"<=", TokenKind::LessEqual}, {">=", TokenKind::GreaterEqual},
            {"#", TokenKind::NotEqual},   {"=", TokenKind::Equal},
            {"<", TokenKind::Less},       {">", TokenKind::Greater},
            {"+", TokenKind::Plus},       {"-", TokenKind::Minus},
            {"*", TokenKind::Star},       {"/", TokenKind::Slash},
            {"%", TokenKind::Percent},    {"$", TokenKind::Dollar},
            {"!", TokenKind::Not},        {"(", TokenKind::LeftParen},
            {")", TokenKind::RightParen}, {",", TokenKind::Comma},
        };
        for (const Spelling& s : spellings) {
            // substr shortens itself at the end of the text, so a final "<" fails against "<=" and
            // goes on to match "<".
            if (text_.substr(pos_, s.text.size()) == s.text) {
                pos_ += s.text.size();
                return simple(s.kind);
            }
        }
        return std::nullopt;
    }

    std::string_view text_;
    size_t pos_ = 0;
};

}  // namespace

std::optional<std::vector<Token>> tokenize(std::string_view text, size_t* failedAt) {
    return Lexer(text).run(failedAt);
}

}  // namespace cf::expr
