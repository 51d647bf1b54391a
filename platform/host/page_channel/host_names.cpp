/*
 * Checks a name one code point at a time with ICU and stops at the first one outside the allowed
 * set.
 */
#include "platform/host/page_channel/host_names.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cstdint>

namespace varnel::host {

bool is_valid_host_name(std::string_view name) {
  if (name.empty()) return false;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(name.data());
  const auto length = static_cast<std::int32_t>(name.size());
  std::int32_t i = 0;
  while (i < length) {
    UChar32 c;
    // Moves `i` past the whole sequence, which is why the loop has no step of its own.
    U8_NEXT(bytes, i, length, c);
    if (c < 0) return false; // malformed UTF-8
    if (u_isalpha(c) || u_isdigit(c)) continue;
    if (c == '-' || c == '/' || c == ':' || c == '_') continue;
    return false;
  }
  return true;
}

} // namespace varnel::host
