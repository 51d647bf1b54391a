// Spell checking in text fields, in the desktop's languages.
#pragma once

#include <webkit/webkit.h>

namespace varnel::host::gtk {

// Once `view`'s first load has finished and the UI is idle, for every view of
// its web context (the first view to get there turns it on). The engine loads
// the dictionaries when it is turned on, a few hundred ms (Arabic's most) that
// the start would otherwise wait for, and a page needs them only once it is
// shown. Languages without an installed dictionary are left out by the engine.
void check_spelling_after_first_load(WebKitWebView* view);

} // namespace varnel::host::gtk
