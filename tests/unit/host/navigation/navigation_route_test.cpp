#include "platform/host/navigation/navigation_route.hpp"

#include "tests/unit/host/service_origins.hpp"

#include <gtest/gtest.h>

namespace varnel::host {
namespace {

TEST(NavigationRoute, OwnAddresses) {
  const struct {
    std::string url;
    bool own;
  } cases[] = {
      {SITE + "/desktop", true},
      {CHAT + "/room/a", true},
      {"https://localhost:8443/", true},
      {"http://localhost:3000/", true},
      {"http://dev.localhost/", true},
      {"http://127.0.0.1:8080/x", true},
      {"http://" + DOMAIN + "/", false}, // a downgrade anyone on the network can answer
      {"https://" + DOMAIN + ".elsewhere.test/", false},
      {"https://not" + DOMAIN + "/", false},
      {"https://elsewhere.test/", false},
      {"file://127.0.0.1/home/user/page.html", false},
      {"file:///home/user/page.html", false},
      {"data:text/html,hi", false},
      {"not a url", false},
      {"https://a.b." + DOMAIN + "/", true},
      {"https://evil-" + DOMAIN + "/", false},
      {"https://localhost./", false},
      {"https://" + DOMAIN + "./", false},
      {"http://127.0.0.2/", false},
      {"http://[::1]/", false},
      {"http://chat." + DOMAIN + "/", false},
      {"http://localhost." + DOMAIN + "/", false},
      {"http://evillocalhost/", false},
      {"file://localhost/etc/hosts", false},
      {"varnel://localhost/index.html", false}, // the shell's own origin, under a host of the service's
      {"wss://localhost/", false},
      {"ftp://" + DOMAIN + "/", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(is_own_address(c.url), c.own);
  }
}

TEST(NavigationRoute, UserNavigationsElsewhereLeaveTheWindow) {
  using enum NavigationCause;
  using enum NavigationRoute;
  const std::string foreign = "https://elsewhere.test/page";
  const struct {
    const char* name;
    std::string url;
    NavigationCause cause;
    // False for a drop, which is treated as the user's own act all the same; for a link or form it
    // tells a click from a script.
    bool gesture;
    // True when a server sent the navigation on: the redirect of a clicked link loads, though the
    // same foreign address clicked directly goes outside.
    bool redirect;
    // For a user's act on an address that is not own, https, http and mailto go outside, while
    // file, data and unparsable addresses are refused. A blob of the service's own origin loads.
    NavigationRoute route;
  } cases[] = {
      {"a clicked link elsewhere", foreign, link, true, false, outside},
      {"a submitted form elsewhere", foreign, form, true, false, outside},
      {"a dropped link elsewhere", foreign, drop, false, false, outside},
      {"a clicked mail link", "mailto:help@elsewhere.test", link, true, false, outside},
      {"a clicked own link", SITE + "/about", link, true, false, load},
      {"a dropped own link", CHAT + "/room/a", drop, false, false, load},
      {"a clicked link to the own site over http", "http://" + DOMAIN + "/", link, true, false, outside},
      {"the service's script", foreign, other, true, false, load},
      {"a script's click on a link", foreign, link, false, false, load},
      {"a script's form", foreign, form, false, false, load},
      {"a server's redirect of a click", foreign, link, true, true, load},
      {"a clicked link to a local file", "file:///home/user/page.html", link, true, false, refuse},
      {"a dropped local file", "file:///home/user/notes.txt", drop, false, false, refuse},
      {"a clicked link to the page's own data", "blob:" + SITE + "/3f2a", link, true, false, load},
      {"a dropped data address", "data:text/html,hi", drop, false, false, refuse},
      {"an unparsable address", "https://[", link, true, false, refuse},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(route_navigation({.url = c.url, .cause = c.cause, .user_gesture = c.gesture, .redirect = c.redirect}),
              c.route);
  }
}

} // namespace
} // namespace varnel::host
