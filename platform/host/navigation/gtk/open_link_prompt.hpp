// The question before a link goes to another program of the desktop: a small
// dialog in the permission prompt's style that names the scheme and the
// program, with Cancel and Open.
#pragma once

#include "platform/host/host.hpp"

#include <gtk/gtk.h>

#include <functional>

namespace varnel::host::gtk {

// One question at a time: a page that asks again and again while the user
// reads gets one dialog, not a stack of them. UI thread only.
class OpenLinkPrompt {
 public:
  OpenLinkPrompt() = default;
  ~OpenLinkPrompt(); // closes a dialog still waiting, unanswered
  OpenLinkPrompt(const OpenLinkPrompt&) = delete;
  OpenLinkPrompt& operator=(const OpenLinkPrompt&) = delete;

  // Asks over `parent` and runs `open` once the user picks Open. Cancel,
  // Escape, closing the dialog and `parent` going all answer no; so does a
  // question asked while another waits, or with no window to ask over.
  void ask(GtkWindow* parent, const OpenQuestion& question, std::function<void()> open);

 private:
  GtkWindow* showing_ = nullptr; // the waiting dialog; cleared by GTK when it goes
};

} // namespace varnel::host::gtk
