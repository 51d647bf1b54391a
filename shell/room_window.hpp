// Room windows: the listener for "tesk-open-window". One window per room,
// found again by its label, and at most MAX_ROOM_WINDOWS of them.
#pragma once

#include "platform/host/host.hpp"
#include "platform/url/url.hpp"

#include <string>
#include <string_view>

namespace varnel {

// The second path segment when the first is exactly "room" and the second is
// not empty, as spelled in the parsed path; "page" otherwise.
std::string room_id_from_path(const url::Url& address);

// Opens (or focuses) the room window that a page asks for: an address of the
// service's own (see host::is_own_address). Payloads that do not decode,
// addresses that do not parse, other schemes and foreign hosts are dropped
// without a word. A room id that makes no valid window label writes one line
// to the standard error stream before any window is touched; so does a failed
// build.
void open_room_window(host::App app, std::string_view payload);

} // namespace varnel
