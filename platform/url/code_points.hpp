// Code point classes shared by the URL parser's parts. Inputs are bytes of
// UTF-8; every byte of a non-ASCII code point falls outside these ASCII classes.
#pragma once

#include <array>
#include <string_view>

namespace varnel::url {

// Setting bit 0x20 folds upper case onto lower: 'A' (0x41) becomes 0x61. The neighbours '@' and
// '[' become 0x60 and 0x7B, just outside the range.
inline bool is_ascii_alpha(int c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }
inline bool is_ascii_digit(int c) { return c >= '0' && c <= '9'; }
inline bool is_ascii_alphanumeric(int c) { return is_ascii_alpha(c) || is_ascii_digit(c); }
inline bool is_ascii_hex_digit(int c) {
  return is_ascii_digit(c) || ((c | 0x20) >= 'a' && (c | 0x20) <= 'f');
}
// Requires a hex digit, as other input gives a meaningless number. 'F' folds to 'f', and 'f' - 'a'
// + 10 is 15.
inline int hex_value(int c) { return is_ascii_digit(c) ? c - '0' : (c | 0x20) - 'a' + 10; }
inline char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

namespace detail {
enum : unsigned char { FORBIDDEN_HOST = 1, FORBIDDEN_DOMAIN = 2 };

// Gives each byte a set of flags. Every forbidden host byte is also a forbidden domain byte; '%',
// 0x7F and most control characters are forbidden in domains only. The list must come after the
// loop, which would otherwise strip the host flag from NUL, tab, line feed and carriage return.
constexpr std::array<unsigned char, 256> make_host_code_point_table() {
  std::array<unsigned char, 256> table{};
  for (unsigned c = 0; c <= 0x1F; ++c) table[c] = FORBIDDEN_DOMAIN;
  table['%'] = table[0x7F] = FORBIDDEN_DOMAIN;
  for (unsigned char c : {'\0', '\t', '\n', '\r', ' ', '#', '/', ':', '<', '>', '?', '@', '[', '\\',
                          ']', '^', '|'}) {
    table[c] = FORBIDDEN_HOST | FORBIDDEN_DOMAIN;
  }
  return table;
}

// Built at compile time, so a check costs one lookup; 256 entries cover every unsigned char
// without a bounds test.
inline constexpr std::array<unsigned char, 256> HOST_CODE_POINTS = make_host_code_point_table();
} // namespace detail

inline bool is_forbidden_host_code_point(unsigned char c) {
  return (detail::HOST_CODE_POINTS[c] & detail::FORBIDDEN_HOST) != 0;
}

inline bool is_forbidden_domain_code_point(unsigned char c) {
  return (detail::HOST_CODE_POINTS[c] & detail::FORBIDDEN_DOMAIN) != 0;
}

inline bool is_windows_drive_letter(std::string_view s) {
  return s.size() == 2 && is_ascii_alpha(static_cast<unsigned char>(s[0])) &&
         (s[1] == ':' || s[1] == '|');
}

inline bool is_normalized_windows_drive_letter(std::string_view s) {
  return is_windows_drive_letter(s) && s[1] == ':';
}

// The letter must end the text or be followed by a delimiter: "C|/x" and "C:" match, "C:x" does
// not.
inline bool starts_with_windows_drive_letter(std::string_view s) {
  if (s.size() < 2 || !is_windows_drive_letter(s.substr(0, 2))) return false;
  if (s.size() == 2) return true;
  const char third = s[2];
  return third == '/' || third == '\\' || third == '?' || third == '#';
}

} // namespace varnel::url
