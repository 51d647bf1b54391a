// The small window in which the shell asks the user something: a plain modal
// window over the asking one rather than GtkMessageDialog, which GTK 4.10
// deprecates, or its GtkAlertDialog, which GTK 4.8 lacks and whose window
// takes no title.
#pragma once

#include <gtk/gtk.h>

namespace varnel::host::gtk {

struct QuestionAnswer {
  const char* label; // with its mnemonic
  GCallback clicked; // called with the question's window as data
};

// A window over `parent` that asks `question` in bold above `note`, with
// `safe` (the default, with the focus: Enter alone takes it) before `other`.
// The title repeats the question, so that it names what asks wherever the
// window is listed. Escape closes the window, as its close button does.
GtkWindow* new_question_window(GtkWindow* parent, const char* question, const char* note, QuestionAnswer safe,
                               QuestionAnswer other);

} // namespace varnel::host::gtk
