#include "shell/room_window.hpp"

#include "platform/host/host_names.hpp"
#include "platform/os/error_report.hpp"
#include "shell/page_event.hpp"
#include "shell/shell_constants.hpp"
#include "shell/shell_window.hpp"
#include "shell/win_registry.hpp"

#include <algorithm>
#include <mutex>
#include <set>

namespace varnel {

namespace {

constexpr std::string_view ROOM_LABEL_PREFIX = "room-";
constexpr std::string_view DEFAULT_ROOM_ID = "page";
constexpr std::string_view ROOM_PATH_KEYWORD = "room";

} // namespace

bool is_room_host(std::string_view host) {
  return std::ranges::any_of(ROOM_HOSTS, [host](std::string_view entry) {
    if (host == entry) return true;
    return host.size() > entry.size() && host.ends_with(entry) && host[host.size() - entry.size() - 1] == '.';
  });
}

std::string room_id_from_path(const url::Url& address) {
  if (address.has_opaque_path()) return std::string(DEFAULT_ROOM_ID);
  const auto& segments = address.path;
  if (segments.size() >= 2 && segments[0] == ROOM_PATH_KEYWORD && !segments[1].empty()) return segments[1];
  return std::string(DEFAULT_ROOM_ID);
}

void open_room_window(host::App app, std::string_view payload) {
  auto request = decode_page_payload<OpenWindowPayload>(payload);
  if (!request) return;

  // Plain concatenation whatever the URL already holds: with a fragment and
  // no "?", the keys end up inside the fragment.
  std::string text = std::move(request->url);
  text += text.find('?') != std::string::npos ? '&' : '?';
  text += DESKTOP_QUERY;

  auto address = url::parse(text);
  if (!address) return;
  if (!is_room_host(address->host.value_or(""))) return;

  std::string label = std::string(ROOM_LABEL_PREFIX) + room_id_from_path(*address);
  // The host would refuse it at the build, after the oldest room had already
  // given way for it.
  if (!host::is_valid_host_name(label)) {
    write_error_line("failed to open room window", "invalid window label \"" + label + "\"");
    return;
  }
  if (auto window = app->find_window(label)) {
    // Its page stays as it is; the registry order is the order of opening.
    app->focus(*window);
    return;
  }

  auto& registry = app.state<WinRegistry>();
  std::lock_guard lock(registry.mutex);

  auto listed = app->window_labels();
  std::set<std::string> open(listed.begin(), listed.end());
  std::erase_if(registry.room_labels, [&](const std::string& l) { return !open.contains(l); });

  if (registry.room_labels.size() >= MAX_ROOM_WINDOWS) {
    std::string oldest = registry.room_labels.front();
    std::erase(registry.room_labels, oldest);
    if (auto window = app->find_window(oldest)) app->close(*window);
  }

  // Listed before the build and kept if it fails: the next pruning drops it.
  registry.room_labels.push_back(label);
  auto built = build_shell_window(app, label, *address);
  if (const auto* error = std::get_if<host::Error>(&built)) {
    write_error_line("failed to open room window", error->text);
  }
}

} // namespace varnel
