// Which navigations of a window's top document the host lets load, and which
// it takes out of the window: a link the user activated, a form the user sent
// or something the user dropped that would put another site's page there
// opens outside the shell instead. Whatever element or frame started it: the
// page's own script cannot be relied on to route every link.
#pragma once

#include "platform/url/url.hpp"

#include <string_view>

namespace varnel::host {

// How the engine says a navigation started.
enum class NavigationCause {
  link,     // a link activated (click, keyboard), a frame's link to the top among them
  form,     // a form submitted
  drop,     // something dropped on the view that the page did not take
  other,    // a script, the history, a reload, a form sent again
};

struct Navigation {
  std::string_view url;
  NavigationCause cause;
  bool user_gesture; // the engine's word that a user's input started it
  bool redirect;     // a server's redirect of an earlier request
};

enum class NavigationRoute {
  load,    // into the window, as the engine would
  outside, // not loaded; the address goes to the desktop's handler, which checks its scheme
  refuse,  // neither: a local file is never shown in a window
};

// An address of the service's own: https on the service domain, its
// subdomains, localhost and 127.0.0.1; http only on the last two (a
// developer's own server).
bool is_own_address(const url::Url& address);
bool is_own_address(std::string_view url);

// Where a navigation of a window's top document goes. Started by the user: a
// link or form with a user's gesture, or a drop. The rest (the service's own
// script, a server's redirect, the history) loads as the engine would: a
// sign-in through another site depends on it. A user's link or form to the
// page's own kinds of address (about:, blob:, data:, javascript:) loads too;
// a dropped one does not.
NavigationRoute route_navigation(const Navigation& navigation);

} // namespace varnel::host
