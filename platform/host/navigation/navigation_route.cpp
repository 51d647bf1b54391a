#include "platform/host/navigation/navigation_route.hpp"

#include "build_config.hpp"
#include "platform/url/url.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

namespace varnel::host {

namespace {

// Hosts served by the developer's own machine, where plain http is expected.
constexpr std::array<std::string_view, 2> LOCAL_HOSTS = {"localhost", "127.0.0.1"};

// `host` is `name` or one of its subdomains.
bool is_within(std::string_view host, std::string_view name) {
  return host == name ||
         (host.size() > name.size() && host.ends_with(name) && host[host.size() - name.size() - 1] == '.');
}

bool is_local_host(std::string_view host) {
  return std::ranges::any_of(LOCAL_HOSTS, [host](std::string_view name) { return is_within(host, name); });
}

// Addresses that show what the page itself made or holds: never another site.
bool is_page_content(std::string_view scheme) {
  return scheme == "about" || scheme == "blob" || scheme == "data" || scheme == "javascript";
}

bool started_by_user(const Navigation& navigation) {
  if (navigation.redirect) return false;
  switch (navigation.cause) {
    case NavigationCause::link:
    case NavigationCause::form: return navigation.user_gesture;
    case NavigationCause::drop: return true;
    case NavigationCause::other: return false;
  }
  return false;
}

} // namespace

bool is_own_address(const url::Url& address) {
  if (!address.host) return false;
  const std::string& host = *address.host;
  if (address.scheme == "https") return is_within(host, SERVICE_DOMAIN) || is_local_host(host);
  return address.scheme == "http" && is_local_host(host);
}

bool is_own_address(std::string_view text) {
  auto address = url::parse(text);
  return address && is_own_address(*address);
}

NavigationRoute route_navigation(const Navigation& navigation) {
  if (!started_by_user(navigation) || is_own_address(navigation.url)) return NavigationRoute::load;
  auto address = url::parse(navigation.url);
  if (!address || address->scheme == "file") return NavigationRoute::refuse;
  if (is_page_content(address->scheme)) {
    return navigation.cause == NavigationCause::drop ? NavigationRoute::refuse : NavigationRoute::load;
  }
  return NavigationRoute::outside;
}

namespace {

std::string normalised(std::string_view text) {
  auto address = url::parse(text);
  return address ? address->href() : std::string(text);
}

} // namespace

std::vector<std::string> listed_addresses(std::string_view list) {
  std::vector<std::string> addresses;
  while (!list.empty()) {
    const size_t end = std::min(list.find('\n'), list.size());
    std::string_view line = list.substr(0, end);
    list.remove_prefix(std::min(end + 1, list.size()));
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (!line.empty() && !line.starts_with('#')) addresses.push_back(normalised(line));
  }
  return addresses;
}

bool is_drop_navigation(std::string_view text, const std::optional<std::vector<std::string>>& dropped) {
  if (!dropped) return true;
  auto address = url::parse(text);
  if (address && address->scheme == "file") return true;
  return std::ranges::find(*dropped, address ? address->href() : std::string(text)) != dropped->end();
}

} // namespace varnel::host
