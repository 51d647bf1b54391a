// Walking text from outside (a page, a server) as UTF-8, whatever its bytes.
#pragma once

#include <unicode/utf8.h>

#include <algorithm>
#include <cstdint>
#include <string_view>

namespace varnel::host {

inline constexpr std::string_view REPLACEMENT_CHARACTER = "\xEF\xBF\xBD";

// Calls `visit(c, bytes)` for each code point of `text` with its bytes. Each
// ill-formed sequence comes as one U+FFFD, so that what was there still shows.
template <typename Visit>
void for_each_code_point(std::string_view text, Visit&& visit) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  const auto length = static_cast<int32_t>(std::min<std::size_t>(text.size(), INT32_MAX));
  for (int32_t i = 0; i < length;) {
    const int32_t start = i;
    UChar32 c;
    U8_NEXT(bytes, i, length, c);
    if (c < 0) {
      visit(UChar32{0xFFFD}, REPLACEMENT_CHARACTER);
    } else {
      visit(c, text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(i - start)));
    }
  }
}

} // namespace varnel::host
