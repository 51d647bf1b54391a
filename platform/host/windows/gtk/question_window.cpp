#include "platform/host/windows/gtk/question_window.hpp"

#include <initializer_list>

namespace varnel::host::gtk {
namespace {

constexpr int WRAP_CHARS = 60;

GtkWidget* answer_button(GtkWindow* window, QuestionAnswer answer) {
  GtkWidget* button = gtk_button_new_with_mnemonic(answer.label);
  // Named by its label alone, as shown: GTK 4.8 puts the label's text with
  // its mnemonic mark before it ("_Allow Allow").
  gtk_accessible_reset_property(GTK_ACCESSIBLE(button), GTK_ACCESSIBLE_PROPERTY_LABEL);
  g_signal_connect(button, "clicked", answer.clicked, window);
  return button;
}

GtkWidget* wrapped_label(const char* markup) {
  GtkWidget* label = gtk_label_new(nullptr);
  gtk_label_set_markup(GTK_LABEL(label), markup);
  gtk_label_set_wrap(GTK_LABEL(label), TRUE);
  gtk_label_set_max_width_chars(GTK_LABEL(label), WRAP_CHARS);
  // At the line's start: the left, or the right in a language written right to left.
  gtk_label_set_xalign(GTK_LABEL(label), 0);
  return label;
}

} // namespace

GtkWindow* new_question_window(GtkWindow* parent, const char* question, const char* note, QuestionAnswer safe,
                               QuestionAnswer other) {
  // A dialog to a screen reader, which reads its name (the question) and
  // description (the note) as it opens.
  auto* window = GTK_WINDOW(g_object_new(GTK_TYPE_WINDOW, "accessible-role", GTK_ACCESSIBLE_ROLE_DIALOG, nullptr));
  gtk_accessible_update_property(GTK_ACCESSIBLE(window), GTK_ACCESSIBLE_PROPERTY_DESCRIPTION, note, -1);
  gtk_window_set_transient_for(window, parent);
  gtk_window_set_modal(window, TRUE);
  gtk_window_set_destroy_with_parent(window, TRUE);
  gtk_window_set_resizable(window, FALSE);
  gtk_window_set_title(window, question);

  char* bold = g_markup_printf_escaped("<b>%s</b>", question);
  GtkWidget* question_label = wrapped_label(bold);
  g_free(bold);
  char* plain = g_markup_escape_text(note, -1);
  GtkWidget* note_label = wrapped_label(plain);
  g_free(plain);
  GtkWidget* safe_button = answer_button(window, safe);
  GtkWidget* buttons = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 12);
  gtk_widget_set_halign(buttons, GTK_ALIGN_END);
  gtk_box_append(GTK_BOX(buttons), safe_button);
  gtk_box_append(GTK_BOX(buttons), answer_button(window, other));
  GtkWidget* content = gtk_box_new(GTK_ORIENTATION_VERTICAL, 12);
  for (auto margin : {gtk_widget_set_margin_top, gtk_widget_set_margin_bottom, gtk_widget_set_margin_start,
                      gtk_widget_set_margin_end}) {
    margin(content, 18);
  }
  gtk_box_append(GTK_BOX(content), question_label);
  gtk_box_append(GTK_BOX(content), note_label);
  gtk_box_append(GTK_BOX(content), buttons);
  gtk_window_set_child(window, content);

  gtk_window_set_default_widget(window, safe_button);
  GtkEventController* keys = gtk_shortcut_controller_new();
  gtk_shortcut_controller_add_shortcut(GTK_SHORTCUT_CONTROLLER(keys),
                                       gtk_shortcut_new(gtk_keyval_trigger_new(GDK_KEY_Escape, GdkModifierType(0)),
                                                        gtk_named_action_new("window.close")));
  gtk_widget_add_controller(GTK_WIDGET(window), keys);
  gtk_window_set_focus(window, safe_button);
  return window;
}

} // namespace varnel::host::gtk
