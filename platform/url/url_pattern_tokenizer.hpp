// URL Pattern: the pattern-string tokenizer.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace varnel::url {

enum class TokenType {
  open,           // {
  close,          // }
  regexp,         // (...)
  name,           // :name
  character,      // any other code point
  escaped_char,   // \c
  other_modifier, // ? or +
  asterisk,       // *
  end,
  invalid_char,   // only under the lenient policy
};

enum class TokenizePolicy { strict, lenient };

struct Token {
  TokenType type = TokenType::invalid_char;
  std::size_t index = 0; // byte offset of the token in the input
  std::string value;     // the name, regexp body, or code point(s) it stands for
};

// nullopt when the strict policy meets a tokenizing error.
std::optional<std::vector<Token>> tokenize(std::string_view input, TokenizePolicy policy);

// IdentifierStart (first) or IdentifierPart of ECMAScript.
bool is_valid_name_code_point(char32_t code_point, bool first);

// The first code point of UTF-8 text (U+FFFD for a bad sequence), or 0 when empty.
char32_t first_code_point(std::string_view text);

} // namespace varnel::url
