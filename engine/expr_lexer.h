// Splitting an expression text into tokens. Any byte that cannot begin a token (outside a
// string literal) makes the whole text fail, so stray bytes never reach the parser.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/value.h"

namespace cf::expr {

enum class TokenKind {
    Number,
    String,
    Logical,
    Name,
    Plus,
    Minus,
    Star,
    Slash,
    Percent,
    Equal,         // =
    ExactEqual,    // ==
    NotEqual,      // != <> #
    Less,          // <
    LessEqual,     // <=
    Greater,       // >
    GreaterEqual,  // >=
    Dollar,        // $
    And,           // .AND.
    Or,            // .OR.
    Not,           // .NOT. !
    LeftParen,
    RightParen,
    Comma,
    Arrow,  // ->
    End,
};

struct Token {
    TokenKind kind = TokenKind::End;
    size_t offset = 0;  // where the token starts in the text (End: the text's length)
    std::string name;   // a Name as written
    Value literal;      // a Number, String or Logical
};

// The tokens of the text, the last one End; nullopt when some byte cannot be read (then
// *failedAt, when given, receives the offset of the token that could not be read).
std::optional<std::vector<Token>> tokenize(std::string_view text, size_t* failedAt = nullptr);

}  // namespace cf::expr
