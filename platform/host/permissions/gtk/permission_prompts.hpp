// Capability requests from pages: notifications, microphone, camera and
// clipboard reading. site_permission decides; this asks the user in a small
// dialog naming the origin, and keeps the answer in the profile.
#pragma once

#include "config/permission_set.hpp"
#include "platform/host/gtk/signal_connections.hpp"
#include "platform/host/permissions/remembered_answers.hpp"

#include <webkit/webkit.h>

#include <string>

namespace varnel::host::gtk {

struct PermissionPrompts {
  const PermissionSet* permissions;
  std::string file; // the remembered answers, in the profile's data folder
  RememberedAnswers remembered;
};

// Reads the remembered answers and tells the engine which origins already
// have notifications.
// The handlers go with `owner`, which must not outlive `prompts`.
void start_permission_prompts(PermissionPrompts& prompts, WebKitWebContext* context, SignalConnections& owner);

// Whether the page in `view` may show notifications now. A web process is
// told which origins may once, when it starts; the user may have said no in
// another shell on the profile since.
bool may_notify(PermissionPrompts& prompts, WebKitWebView* view);

// Answers every request and permission query of `view`'s pages.
void watch_permission_requests(PermissionPrompts& prompts, WebKitWebView* view, SignalConnections& owner);

} // namespace varnel::host::gtk
