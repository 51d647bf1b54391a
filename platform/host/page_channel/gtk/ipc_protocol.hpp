// Messages between the shell's web-process extension and the UI process.
#pragma once

namespace varnel::host::gtk {

// Page → UI: one command call, parameters (ssss): command, the engine's URL of
// the calling document, event name, payload as JSON text (the last two only
// for event commands). The reply's parameters are (bs): done, error text.
inline constexpr const char* INVOKE_MESSAGE = "varnel.invoke";

// UI → page: an emitted event for a page that listened, parameters (ss):
// event name, payload as JSON text.
inline constexpr const char* EVENT_MESSAGE = "varnel.event";

// UI → page: the view committed a load (a new document, or one restored from
// the back/forward cache) and forgot what the window listened for; no
// parameters. The document shown listens again for what it kept.
inline constexpr const char* COMMITTED_MESSAGE = "varnel.committed";

// Extension → UI context, only while the start-up is timed (the shell's
// VARNEL_STARTUP_MARKS, which the web process inherits): the extension has
// been loaded; parameter (d), the time then in ms since the epoch.
inline constexpr const char* STARTED_MESSAGE = "varnel.started";

// The file name of the extension, found in the extension folder.
inline constexpr const char* EXTENSION_FILE = "libvarnel-ipc.so";

} // namespace varnel::host::gtk
