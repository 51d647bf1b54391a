// Room windows: the listener for "tesk-open-window". One window per room,
// found again by its label, and at most MAX_ROOM_WINDOWS of them.
#pragma once

#include "platform/host/host.hpp"
#include "platform/url/url.hpp"

#include <string>
#include <string_view>

namespace varnel {

// True when `host` is an entry of ROOM_HOSTS or ends with "." and an entry,
// compared byte for byte with the host as the URL parser serialises it.
bool is_room_host(std::string_view host);

// True for "https", and for "http" only on "localhost", "127.0.0.1" and
// their subdomains. Checked before the host: a room window shows no other
// scheme, whatever the host.
bool is_room_scheme(std::string_view scheme, std::string_view host);

// The second path segment when the first is exactly "room" and the second is
// not empty, as spelled in the parsed path; "page" otherwise.
std::string room_id_from_path(const url::Url& address);

// Opens (or focuses) the room window that a page asks for. Payloads that do
// not decode, addresses that do not parse, other schemes and foreign hosts are dropped
// without a word. A room id that makes no valid window label writes one line
// to the standard error stream before any window is touched; so does a failed
// build.
void open_room_window(host::App app, std::string_view payload);

} // namespace varnel
