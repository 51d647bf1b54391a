// The listener for "tesk-open-external": foreign URLs go to the system's
// default handler, never into a window of the shell.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace varnel {

// Opens a URL with the system's default handler; the error description on failure.
using DefaultHandlerOpen = std::function<std::optional<std::string>(const std::string& url)>;

// Hands `url` to `open`, provided it parses as an http, https or mailto URL:
// as received, except for the bytes that `argument_safe_url` encodes. A
// refused URL or a failed open writes one line to the standard error stream.
void open_external_url(const std::string& url, const DefaultHandlerOpen& open);

// The event's listener: decodes the payload and opens its `url` as above. A
// payload that does not decode is dropped without a word.
void open_external_payload(std::string_view payload, const DefaultHandlerOpen& open);

} // namespace varnel
