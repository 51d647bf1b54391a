#include "shell/room_window.hpp"

#include "platform/host/navigation/navigation_route.hpp"
#include "platform/host/page_channel/host_names.hpp"
#include "platform/os/error_report.hpp"
#include "shell/page_event.hpp"
#include "shell/shell_constants.hpp"
#include "shell/shell_window.hpp"
#include "shell/win_registry.hpp"

#include <algorithm>
#include <mutex>
#include <optional>
#include <set>

namespace varnel {

namespace {

constexpr std::string_view ROOM_LABEL_PREFIX = "room-";
constexpr std::string_view DEFAULT_ROOM_ID = "page";
constexpr std::string_view ROOM_PATH_KEYWORD = "room";

} // namespace

std::string room_id_from_path(const url::Url& address) {
  if (address.has_opaque_path()) return std::string(DEFAULT_ROOM_ID);
  const auto& segments = address.path;
  if (segments.size() >= 2 && segments[0] == ROOM_PATH_KEYWORD && !segments[1].empty()) return segments[1];
  return std::string(DEFAULT_ROOM_ID);
}

namespace {

struct Room {
  std::string label;
  url::Url address;
};

// What a request asks for, or nullopt when it is dropped. A room id that
// makes no valid label is reported here, before any window is touched: the
// host would refuse it at the build, after the oldest room had given way.
std::optional<Room> requested_room(std::string_view payload, bool report) {
  auto request = decode_page_payload<OpenWindowPayload>(payload);
  if (!request) return std::nullopt;

  // Plain concatenation whatever the URL already holds: with a fragment and
  // no "?", the keys end up inside the fragment.
  std::string text = std::move(request->url);
  text += text.find('?') != std::string::npos ? '&' : '?';
  text += DESKTOP_QUERY;

  auto address = url::parse(text);
  if (!address) return std::nullopt;
  // A room is a page of the service over TLS: a local file or the shell's
  // own origin with an own host's name, or a page anyone on the network can
  // replace, never shows as one.
  if (!host::is_own_address(*address)) return std::nullopt;

  std::string label = std::string(ROOM_LABEL_PREFIX) + room_id_from_path(*address);
  if (!host::is_valid_host_name(label)) {
    if (report) write_error_line("failed to open room window", "invalid window label \"" + label + "\"");
    return std::nullopt;
  }
  return Room{std::move(label), std::move(*address)};
}

// Whether the requests queued behind this one, handled in turn with no
// window closing otherwise, would close `label` as the oldest room. `listed`
// and `open` are the registry's list and the windows open (or counted as
// open) now. Stops at the first request that closes it.
bool closed_by_queue(host::App app, std::vector<std::string> listed, std::set<std::string> open,
                     const std::string& label) {
  bool closed = false;
  app->for_each_queued(EVENT_OPEN_WINDOW, [&](std::string_view payload) {
    auto room = requested_room(payload, false);
    if (!room || open.contains(room->label)) return true; // dropped, or only focused
    if (listed.size() >= MAX_ROOM_WINDOWS) {
      const std::string oldest = listed.front();
      std::erase(listed, oldest);
      open.erase(oldest);
      if (oldest == label) {
        closed = true;
        return false;
      }
    }
    listed.push_back(room->label);
    open.insert(room->label);
    return true;
  });
  return closed;
}

void build_room(host::App app, const std::string& label, const url::Url& address) {
  auto built = build_shell_window(app, label, address);
  if (const auto* error = std::get_if<host::Error>(&built)) {
    write_error_line("failed to open room window", error->text);
  }
}

} // namespace

void open_room_window(host::App app, std::string_view payload) {
  auto room = requested_room(payload, true);
  if (!room) return;
  const std::string& label = room->label;
  if (auto window = app->find_window(label)) {
    // Its page stays as it is; the registry order is the order of opening.
    app->focus(*window);
    return;
  }

  auto& registry = app.state<WinRegistry>();
  std::lock_guard lock(registry.mutex);
  // Counted as open, and closed again before anyone sees it.
  if (registry.unbuilt.contains(label)) return;

  auto listed = app->window_labels();
  std::set<std::string> open(listed.begin(), listed.end());
  for (const auto& [unbuilt, address] : registry.unbuilt) open.insert(unbuilt);
  // A window that closed by other means than the opener (the user, a failed
  // build) leaves more room than the queued requests were weighed with.
  const bool closed_elsewhere =
      std::erase_if(registry.room_labels, [&](const std::string& l) { return !open.contains(l); }) > 0;

  if (registry.room_labels.size() >= MAX_ROOM_WINDOWS) {
    std::string oldest = registry.room_labels.front();
    std::erase(registry.room_labels, oldest);
    open.erase(oldest);
    if (registry.unbuilt.erase(oldest) == 0) {
      if (auto window = app->find_window(oldest)) app->close(*window);
    }
  }

  // Listed before the build and kept if it fails: the next pruning drops it.
  registry.room_labels.push_back(label);
  open.insert(label);
  // In a burst, most requests are closed again by later ones: building those
  // would only keep the UI busy for nothing.
  if (closed_by_queue(app, registry.room_labels, open, label)) {
    registry.unbuilt.emplace(label, std::move(room->address));
  } else {
    build_room(app, label, room->address);
  }

  if (!closed_elsewhere) return;
  // Rooms left unbuilt on a guess that no longer holds are built after all,
  // in the order of opening.
  for (const std::string& listed : std::vector(registry.room_labels)) {
    auto unbuilt = registry.unbuilt.find(listed);
    if (unbuilt == registry.unbuilt.end() || closed_by_queue(app, registry.room_labels, open, listed)) continue;
    build_room(app, listed, unbuilt->second);
    registry.unbuilt.erase(unbuilt);
  }
}

} // namespace varnel
