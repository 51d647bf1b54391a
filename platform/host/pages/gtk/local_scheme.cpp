/*
 * Answers requests for the host's own scheme out of the packaged asset table. A request passes
 * only if its address and that of the view asking both count as local content; its path is then
 * looked up and the bytes go out with a type chosen by extension. Registration hands the engine a
 * heap copy of the table, which each request receives as `data`.
 */
#include "platform/host/pages/gtk/local_scheme.hpp"

#include "platform/host/permissions/permission_check.hpp"
#include "platform/url/url.hpp"

#include <array>
#include <optional>
#include <string>
#include <utility>

namespace varnel::host::gtk {
namespace {

constexpr std::array<std::pair<std::string_view, std::string_view>, 9> CONTENT_TYPES = {{
    {".html", "text/html"},
    {".js", "text/javascript"},
    {".css", "text/css"},
    {".json", "application/json"},
    {".svg", "image/svg+xml"},
    {".png", "image/png"},
    {".ico", "image/x-icon"},
    {".woff2", "font/woff2"},
    {".txt", "text/plain"},
}};

// One answer for every refusal: a page that may not read the assets learns
// nothing of which ones exist.
void fail(WebKitURISchemeRequest* request) {
  GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "no such asset");
  webkit_uri_scheme_request_finish_error(request, error);
  // The engine keeps its own copy of the error, so this one is freed here.
  g_error_free(error);
}

bool parses_as_local(const char* address) {
  // A view that has loaded nothing has a null address, which counts as not local.
  auto parsed = address ? url::parse(address) : std::nullopt;
  return parsed && is_local_content(*parsed);
}

// The engine keeps remote pages from loading the scheme with fetch or in a
// frame, not with a synchronous XMLHttpRequest: only a view that shows local
// content itself is answered.
bool asked_by_local_content(WebKitURISchemeRequest* request) {
  WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
  return view && parses_as_local(webkit_web_view_get_uri(view));
}

void answer(WebKitURISchemeRequest* request, gpointer data) {
  const AssetTable& assets = *static_cast<const AssetTable*>(data);
  auto address = url::parse(webkit_uri_scheme_request_get_uri(request));
  if (!address || !is_local_content(*address) || !asked_by_local_content(request)) return fail(request);
  std::string path = address->pathname();
  // Replaced before the lookup, so that content_type() below sees ".html" as well.
  if (path == "/") path = "/index.html";
  auto bytes = read_asset(assets, path);
  if (!bytes) return fail(request);

  // g_bytes_new copies the asset, and the stream and response hold their own references, so the
  // three unrefs at the end drop only this function's.
  GBytes* body = g_bytes_new(bytes->data(), bytes->size());
  GInputStream* stream = g_memory_input_stream_new_from_bytes(body);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(bytes->size()));
  webkit_uri_scheme_response_set_content_type(response, std::string(content_type(path)).c_str());
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(body);
}

} // namespace

std::string_view content_type(std::string_view path) {
  // The comparison minds case: "/app.js" gives text/javascript, while "/APP.JS" matches nothing
  // and gets the generic type.
  for (const auto& [extension, type] : CONTENT_TYPES) {
    if (path.ends_with(extension)) return type;
  }
  return "application/octet-stream";
}

void serve_packaged_assets(WebKitWebContext* context, AssetTable assets) {
  const std::string scheme(LOCAL_SCHEME);
  webkit_web_context_register_uri_scheme(context, scheme.c_str(), answer, new AssetTable(assets),
                                         [](gpointer data) { delete static_cast<AssetTable*>(data); });
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_local(security, scheme.c_str());
}

} // namespace varnel::host::gtk
