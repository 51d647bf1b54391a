// Voice and video calls: capture goes through the permission prompts, and
// WebRTC is on wherever this WebKitGTK was built with it.
#pragma once

#include <webkit/webkit.h>

namespace varnel::host::gtk {

// Sets `view` up for calls. The first page to load also tells whether the
// engine has WebRTC: without it, one line on stderr says calls cannot work.
void enable_calls(WebKitWebView* view);

} // namespace varnel::host::gtk
