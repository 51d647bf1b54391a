#include "platform/host/notification_text.hpp"

#include <unicode/utf8.h>

#include <algorithm>
#include <cstdint>

namespace varnel::host {

std::string notification_text(std::string_view text, NotificationText service) {
  constexpr std::string_view REPLACEMENT = "\xEF\xBF\xBD";
  std::string out;
  out.reserve(text.size());
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  const auto length = static_cast<int32_t>(std::min<std::size_t>(text.size(), INT32_MAX));
  for (int32_t i = 0; i < length;) {
    const int32_t start = i;
    UChar32 c;
    U8_NEXT(bytes, i, length, c);
    if (c <= 0) {
      out += REPLACEMENT;
      continue;
    }
    // Only these three: every server's markup parser knows their entities,
    // while "&apos;" shows as written on servers that read HTML 4.
    if (service == NotificationText::markup) {
      if (c == '&') { out += "&amp;"; continue; }
      if (c == '<') { out += "&lt;"; continue; }
      if (c == '>') { out += "&gt;"; continue; }
    }
    out.append(text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(i - start)));
  }
  return out;
}

} // namespace varnel::host
