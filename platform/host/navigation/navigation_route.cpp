/*
 * Sorts a navigation by tests that end at the first match. One the user did not start, or one to
 * an own address, loads; next, an unparsable or file address is refused; next, page content loads
 * unless it was dropped; what remains goes outside. No state is kept between calls, so the order
 * of the tests alone decides.
 */
#include "platform/host/navigation/navigation_route.hpp"

#include "build_config.hpp"
#include "platform/url/url.hpp"

#include <algorithm>
#include <array>

namespace varnel::host {

namespace {

// Hosts served by the developer's own machine, where plain http is expected.
constexpr std::array<std::string_view, 2> LOCAL_HOSTS = {"localhost", "127.0.0.1"};

// `host` is `name` or one of its subdomains.
bool is_within(std::string_view host, std::string_view name) {
  // With the name "localhost", "app.localhost" passes on the dot at index 3 (13 - 9 - 1), while
  // "mylocalhost" has a "y" at index 1 and fails.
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
  // Text that does not parse is no own address either, so a user's broken link goes on to be
  // refused, while a script's loads here.
  if (!started_by_user(navigation) || is_own_address(navigation.url)) return NavigationRoute::load;
  auto address = url::parse(navigation.url);
  if (!address || address->scheme == "file") return NavigationRoute::refuse;
  if (is_page_content(address->scheme)) {
    return navigation.cause == NavigationCause::drop ? NavigationRoute::refuse : NavigationRoute::load;
  }
  return NavigationRoute::outside;
}

} // namespace varnel::host
