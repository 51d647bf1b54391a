// URL Pattern regex: the ECMAScript source being read, one code point at a
// time, by the translator and by the class-set reader.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace varnel::url::regex {

// What `peek` gives past the end of the source.
inline constexpr char32_t END = 0xFFFFFFFF;

// Groups and classes are read by recursion, so their nesting is bounded well
// before a worker thread's stack could run out: at this depth an optimised
// build reads in under 160 KB of it. No URL pattern comes near it, and ICU
// refuses groups nested about a hundred deep anyway.
inline constexpr std::size_t MAX_NESTING = 128;

struct RegexReader {
  std::u32string source;
  bool ignore_case = false;
  std::size_t pos = 0;
  std::size_t depth = 0; // groups and classes open at `pos`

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

// Runs `read` one level of nesting deeper; false, without running it, past MAX_NESTING.
template <typename Read>
bool read_nested(RegexReader& reader, Read read) {
  if (reader.depth == MAX_NESTING) return false;
  ++reader.depth;
  const bool read_well = read();
  --reader.depth;
  return read_well;
}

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
