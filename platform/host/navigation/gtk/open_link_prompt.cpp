#include "platform/host/navigation/gtk/open_link_prompt.hpp"

#include "platform/host/windows/gtk/question_window.hpp"
#include "platform/os/error_report.hpp"
#include "platform/os/translation.hpp"

#include <memory>

namespace varnel::host::gtk {
namespace {

constexpr std::string_view NOT_OPENED = "failed to open external url";
constexpr char OPEN_KEY[] = "varnel-open";

using OpenAction = std::function<void()>;

void drop_action(gpointer action) { delete static_cast<OpenAction*>(action); }

// Taken off the dialog first, so a second activation finds nothing to run.
void on_open(GtkButton*, gpointer dialog) {
  std::unique_ptr<OpenAction> open(static_cast<OpenAction*>(g_object_steal_data(G_OBJECT(dialog), OPEN_KEY)));
  gtk_window_destroy(GTK_WINDOW(dialog));
  if (open) (*open)();
}

void on_cancel(GtkButton*, gpointer dialog) { gtk_window_destroy(GTK_WINDOW(dialog)); }

// Cancel is the safe answer, so Enter alone never hands a link out.
GtkWindow* build_dialog(GtkWindow* parent, const OpenQuestion& question) {
  // Translators: the link's scheme ("xmpp") and the program's name; in a
  // language written right to left, set each apart with U+2068 and U+2069.
  char* text = g_strdup_printf(_("Open this %s link with %s?"), question.scheme.c_str(), question.program.c_str());
  GtkWindow* dialog = new_question_window(
      parent, text, _("The program may act on the link at once. Open it only if you trust where it came from."),
      {_("_Cancel"), G_CALLBACK(on_cancel)}, {_("_Open"), G_CALLBACK(on_open)});
  g_free(text);
  return dialog;
}

} // namespace

OpenLinkPrompt::~OpenLinkPrompt() {
  if (showing_ == nullptr) return;
  g_object_remove_weak_pointer(G_OBJECT(showing_), reinterpret_cast<gpointer*>(&showing_));
  gtk_window_destroy(showing_);
}

void OpenLinkPrompt::ask(GtkWindow* parent, const OpenQuestion& question, std::function<void()> open) {
  if (parent == nullptr) {
    write_error_line(NOT_OPENED, "no window to ask in");
    return;
  }
  if (showing_ != nullptr) {
    write_error_line(NOT_OPENED, "another link is waiting for an answer");
    return;
  }
  showing_ = build_dialog(parent, question);
  g_object_add_weak_pointer(G_OBJECT(showing_), reinterpret_cast<gpointer*>(&showing_));
  g_object_set_data_full(G_OBJECT(showing_), OPEN_KEY, new OpenAction(std::move(open)), drop_action);
  gtk_window_present(showing_);
}

} // namespace varnel::host::gtk
