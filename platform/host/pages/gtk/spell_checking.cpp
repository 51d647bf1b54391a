/*
 * Turns the desktop's language names into the list the engine checks spelling in, then switches
 * checking on.
 */
#include "platform/host/pages/gtk/spell_checking.hpp"

#include "platform/host/pages/spell_languages.hpp"

namespace varnel::host::gtk {

void enable_spell_checking(WebKitWebContext* context) {
  std::vector<std::string_view> names;
  for (const char* const* name = g_get_language_names(); *name; ++name) names.emplace_back(*name);
  const std::vector<std::string> languages = spell_languages(names);
  std::vector<const char*> list;
  // These pointers borrow from `languages`, which must stay unchanged until the engine has read
  // the list up to its closing null.
  for (const std::string& language : languages) list.push_back(language.c_str());
  list.push_back(nullptr);
  webkit_web_context_set_spell_checking_languages(context, list.data());
  webkit_web_context_set_spell_checking_enabled(context, TRUE);
}

} // namespace varnel::host::gtk
