/*
 * Copies a URL byte by byte, writing blanks, controls and double quotes as uppercase percent
 * escapes.
 */
#include "shell/argument_safe_url.hpp"

namespace varnel {

namespace {

bool splits_command_lines(unsigned char c) { return c <= 0x20 || c == '"' || c == 0x7F; }

} // namespace

std::string argument_safe_url(std::string_view url) {
  constexpr char HEX[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(url.size());
  for (char ch : url) {
    // Unsigned, since a negative char from 0x80 up would pass the c <= 0x20 test.
    auto c = static_cast<unsigned char>(ch);
    if (!splits_command_lines(c)) {
      out.push_back(ch);
      continue;
    }
    out.push_back('%');
    out.push_back(HEX[c >> 4]);
    out.push_back(HEX[c & 0x0F]);
  }
  return out;
}

} // namespace varnel
