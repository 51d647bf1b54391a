// URL Pattern regex: the ECMAScript source being read, one code point at a
// time, by the translator and by the class-set reader.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace varnel::url::regex {

// What `peek` gives past the end of the source.
inline constexpr char32_t END = 0xFFFFFFFF;

struct RegexReader {
  std::u32string source;
  bool ignore_case = false;
  std::size_t pos = 0;

  char32_t peek(std::size_t ahead = 0) const {
    return pos + ahead < source.size() ? source[pos + ahead] : END;
  }
  bool accept(char32_t c) {
    if (peek() != c) return false;
    ++pos;
    return true;
  }
  bool accept(std::u32string_view text) {
    if (source.compare(pos, text.size(), text) != 0) return false;
    pos += text.size();
    return true;
  }
};

inline bool is_digit(char32_t c) { return c >= U'0' && c <= U'9'; }
inline bool is_hex(char32_t c) { return is_digit(c) || (c >= U'a' && c <= U'f') || (c >= U'A' && c <= U'F'); }
inline int hex_value(char32_t c) {
  if (is_digit(c)) return static_cast<int>(c - U'0');
  return static_cast<int>((c | 0x20) - U'a' + 10);
}
// Whether `c` is one of the ASCII characters of `set`.
inline bool in(std::string_view set, char32_t c) {
  return c < 0x80 && set.find(static_cast<char>(c)) != std::string_view::npos;
}
inline bool is_syntax_character(char32_t c) { return in("^$\\.*+?()[]{}|", c); }

} // namespace varnel::url::regex
