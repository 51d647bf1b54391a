#include "platform/host/notifications/notification_text.hpp"

#include "platform/host/code_points.hpp"

namespace varnel::host {

std::string notification_text(std::string_view text, NotificationText service) {
  std::string out;
  out.reserve(text.size());
  for_each_code_point(text, [&](UChar32 c, std::string_view bytes) {
    // A NUL would cut the rest off. Of the markup characters, only these
    // three: every server's parser knows their entities, while "&apos;"
    // shows as written on servers that read HTML 4.
    if (c == 0) {
      out += REPLACEMENT_CHARACTER;
    } else if (service == NotificationText::markup && c == '&') {
      out += "&amp;";
    } else if (service == NotificationText::markup && c == '<') {
      out += "&lt;";
    } else if (service == NotificationText::markup && c == '>') {
      out += "&gt;";
    } else {
      out += bytes;
    }
  });
  return out;
}

} // namespace varnel::host
