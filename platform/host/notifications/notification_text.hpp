// Text for the desktop's notification service. A notification's title and body
// come from a page (usually another person's message) and must show as written.
#pragma once

#include <string>
#include <string_view>

namespace varnel::host {

// How the notification service reads the text it is given.
enum class NotificationText {
  plain,  // shown as it is
  markup, // a subset of HTML ("body-markup" among its capabilities)
};

// `text` as valid UTF-8 (U+FFFD for each ill-formed sequence and for NUL, which
// would cut the rest off), with "&", "<" and ">" escaped where the service
// reads markup, so that nothing in it becomes a tag, a link or an image.
std::string notification_text(std::string_view text, NotificationText service);

} // namespace varnel::host
