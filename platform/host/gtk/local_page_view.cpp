#include "platform/host/gtk/local_page_view.hpp"

namespace varnel::host::gtk {

void show_local_page(WebKitWebView* view, const std::string& html, const char* address) {
  webkit_web_view_load_alternate_html(view, html.c_str(), address, nullptr);
}

} // namespace varnel::host::gtk
