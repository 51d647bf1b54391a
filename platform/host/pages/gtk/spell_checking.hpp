// Spell checking in text fields, in the desktop's languages.
#pragma once

#include <webkit/webkit.h>

namespace varnel::host::gtk {

// Languages without an installed dictionary are left out by the engine.
void enable_spell_checking(WebKitWebContext* context);

} // namespace varnel::host::gtk
