/*
 * Asks in a modal window whether a link may be handed to another program, and runs the supplied
 * action only when Open is activated. The action is stored on the dialog: Open takes it off,
 * destroys the dialog and then runs it, while any other way of closing leaves it to be freed
 * unused with the dialog. A weak pointer resets showing_ when the dialog goes, so there is one
 * question at a time and another can follow.
 */
#include "platform/host/gtk/open_link_prompt.hpp"

#include "platform/os/error_report.hpp"

#include <memory>

namespace varnel::host::gtk {
namespace {

constexpr std::string_view NOT_OPENED = "failed to open external url";
constexpr char OPEN_KEY[] = "varnel-open";

using OpenAction = std::function<void()>;

void drop_action(gpointer action) { delete static_cast<OpenAction*>(action); }

// Taken off the dialog first, so a second activation finds nothing to run.
void on_open(GtkButton*, gpointer dialog) {
  // Stealing the data does not call drop_action, so the unique_ptr becomes the owner and the
  // action outlives the dialog destroyed next.
  std::unique_ptr<OpenAction> open(static_cast<OpenAction*>(g_object_steal_data(G_OBJECT(dialog), OPEN_KEY)));
  gtk_window_destroy(GTK_WINDOW(dialog));
  if (open) (*open)();
}

void on_cancel(GtkButton*, gpointer dialog) { gtk_window_destroy(GTK_WINDOW(dialog)); }

GtkWidget* answer_button(GtkWindow* dialog, const char* label, GCallback clicked) {
  GtkWidget* button = gtk_button_new_with_mnemonic(label);
  g_signal_connect(button, "clicked", clicked, dialog);
  return button;
}

// Built as the permission prompt is: a plain modal window, since
// GtkMessageDialog is deprecated in GTK 4.10 and GtkAlertDialog is missing
// from GTK 4.8. Cancel is the default and has the focus, so Enter alone never
// hands a link out.
GtkWindow* build_dialog(GtkWindow* parent, const OpenQuestion& question) {
  auto* dialog = GTK_WINDOW(gtk_window_new());
  gtk_window_set_transient_for(dialog, parent);
  gtk_window_set_modal(dialog, TRUE);
  // If the parent closes first, the question goes with it and the link stays unopened.
  gtk_window_set_destroy_with_parent(dialog, TRUE);
  gtk_window_set_resizable(dialog, FALSE);
  // The title repeats the question: it names the program wherever the dialog is listed.
  char* text = g_strdup_printf("Open this %s link with %s?", question.scheme.c_str(), question.program.c_str());
  gtk_window_set_title(dialog, text);
  GtkWidget* question_label = gtk_label_new(nullptr);
  // Escapes the inserted text, since a program name such as A&B would otherwise be invalid Pango
  // markup and the label would not show it.
  char* markup = g_markup_printf_escaped("<b>%s</b>", text);
  gtk_label_set_markup(GTK_LABEL(question_label), markup);
  g_free(markup);
  g_free(text);
  gtk_label_set_wrap(GTK_LABEL(question_label), TRUE);
  gtk_label_set_max_width_chars(GTK_LABEL(question_label), 60);
  GtkWidget* note =
      gtk_label_new("The program may act on the link at once. Open it only if you trust where it came from.");
  gtk_label_set_wrap(GTK_LABEL(note), TRUE);
  gtk_label_set_max_width_chars(GTK_LABEL(note), 60);
  GtkWidget* cancel = answer_button(dialog, "_Cancel", G_CALLBACK(on_cancel));
  GtkWidget* open = answer_button(dialog, "_Open", G_CALLBACK(on_open));
  GtkWidget* buttons = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 12);
  gtk_widget_set_halign(buttons, GTK_ALIGN_END);
  gtk_box_append(GTK_BOX(buttons), cancel);
  gtk_box_append(GTK_BOX(buttons), open);
  GtkWidget* content = gtk_box_new(GTK_ORIENTATION_VERTICAL, 12);
  for (auto margin : {gtk_widget_set_margin_top, gtk_widget_set_margin_bottom, gtk_widget_set_margin_start,
                      gtk_widget_set_margin_end}) {
    margin(content, 18);
  }
  gtk_box_append(GTK_BOX(content), question_label);
  gtk_box_append(GTK_BOX(content), note);
  gtk_box_append(GTK_BOX(content), buttons);
  gtk_window_set_child(dialog, content);

  gtk_window_set_default_widget(dialog, cancel);
  // Escape activates the window's own close action, which ends the question without running the
  // stored action, as Cancel does.
  GtkEventController* keys = gtk_shortcut_controller_new();
  gtk_shortcut_controller_add_shortcut(GTK_SHORTCUT_CONTROLLER(keys),
                                       gtk_shortcut_new(gtk_keyval_trigger_new(GDK_KEY_Escape, GdkModifierType(0)),
                                                        gtk_named_action_new("window.close")));
  gtk_widget_add_controller(GTK_WIDGET(dialog), keys);
  gtk_window_set_focus(dialog, cancel);
  return dialog;
}

} // namespace

OpenLinkPrompt::~OpenLinkPrompt() {
  if (showing_ == nullptr) return;
  // The weak pointer is registered with the address of a member of this object, so it is removed
  // first; a dialog kept alive by another reference would later write through that address.
  g_object_remove_weak_pointer(G_OBJECT(showing_), reinterpret_cast<gpointer*>(&showing_));
  gtk_window_destroy(showing_);
}

void OpenLinkPrompt::ask(GtkWindow* parent, const OpenQuestion& question, std::function<void()> open) {
  if (parent == nullptr) {
    write_error_line(NOT_OPENED, "no window to ask in");
    return;
  }
  // A second question is refused, not queued: its action is dropped without running and the first
  // dialog stays up.
  if (showing_ != nullptr) {
    write_error_line(NOT_OPENED, "another link is waiting for an answer");
    return;
  }
  showing_ = build_dialog(parent, question);
  // Clears showing_ however the dialog is closed; without it, ask would refuse every later link
  // and the destructor would use a dangling pointer.
  g_object_add_weak_pointer(G_OBJECT(showing_), reinterpret_cast<gpointer*>(&showing_));
  g_object_set_data_full(G_OBJECT(showing_), OPEN_KEY, new OpenAction(std::move(open)), drop_action);
  gtk_window_present(showing_);
}

} // namespace varnel::host::gtk
