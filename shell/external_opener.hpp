// The listener for "tesk-open-external": foreign URLs go to the system's
// default handler, never into a window of the shell.
#pragma once

#include "platform/host/host.hpp"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace varnel {

// Opens a URL with the system's default handler; the error description on failure.
using DefaultHandlerOpen = std::function<std::optional<std::string>(const std::string& url)>;

// The desktop's default handlers: the name of the program that opens links
// of a scheme (nullopt when none does), and the open action.
struct DefaultHandlers {
  std::function<std::optional<std::string>(const std::string& scheme)> program_for;
  DefaultHandlerOpen open;
};

// The desktop's own, from the operating system's associations.
DefaultHandlers desktop_default_handlers();

// Hands `url` to the default handler of its scheme, as received except for
// the bytes that `argument_safe_url` encodes:
// - web and mail links (http, https, mailto) at once;
// - links of any other scheme that a program handles only once the user
//   agrees, asked through `app` with the scheme and the program's name;
// - never files, script or content made by the page, the engine's own pages,
//   or a scheme no program handles.
// A refused URL or a failed open writes one line to the standard error stream.
void open_external_url(host::App app, const std::string& url, const DefaultHandlers& handlers);

// The event's listener: decodes the payload and opens its `url` as above. A
// payload that does not decode is dropped without a word.
void open_external_payload(host::App app, std::string_view payload, const DefaultHandlers& handlers);

} // namespace varnel
