#include "platform/host/pages/gtk/spell_checking.hpp"

#include "platform/host/pages/spell_languages.hpp"

namespace varnel::host::gtk {

namespace {

gboolean enable_spell_checking(gpointer data) {
  auto* context = static_cast<WebKitWebContext*>(data);
  if (webkit_web_context_get_spell_checking_enabled(context)) return G_SOURCE_REMOVE;
  std::vector<std::string_view> names;
  for (const char* const* name = g_get_language_names(); *name; ++name) names.emplace_back(*name);
  const std::vector<std::string> languages = spell_languages(names);
  std::vector<const char*> list;
  for (const std::string& language : languages) list.push_back(language.c_str());
  list.push_back(nullptr);
  webkit_web_context_set_spell_checking_languages(context, list.data());
  webkit_web_context_set_spell_checking_enabled(context, TRUE);
  return G_SOURCE_REMOVE;
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
  if (event != WEBKIT_LOAD_FINISHED) return;
  g_signal_handlers_disconnect_by_func(view, reinterpret_cast<gpointer>(on_load_changed), nullptr);
  // Below the engine's own work: the page's first frames go first.
  g_idle_add_full(G_PRIORITY_LOW, enable_spell_checking, g_object_ref(webkit_web_view_get_context(view)),
                  g_object_unref);
}

} // namespace

void check_spelling_after_first_load(WebKitWebView* view) {
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), nullptr);
}

} // namespace varnel::host::gtk
