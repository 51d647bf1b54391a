// Opens the host's local origin in one window of the real GTK host and prints
// what the packaged page reports about itself once loaded, then closes. The
// shell itself never opens this page, so the e2e test needs this stand-in.
#include "config/packaged_context.hpp"
#include "platform/host/gtk/gtk_host.hpp"

#include <cstdio>
#include <string>

namespace {

using namespace varnel;

// Local content may call the host, so the page reports through the IPC object.
constexpr const char* REPORT = R"js(
addEventListener('load', function () {
  var html = document.documentElement, body = document.body, style = getComputedStyle(body);
  var corners = [[0, 0], [innerWidth - 1, 0], [0, innerHeight - 1], [innerWidth - 1, innerHeight - 1]];
  window.__VARNEL_IPC__.invoke('event.emit', { event: 'local-page', payload: {
    contentType: document.contentType,
    title: document.title,
    background: [getComputedStyle(html).backgroundColor, style.backgroundColor],
    margin: style.margin,
    fills: body.getBoundingClientRect().height === innerHeight,
    scrolls: html.scrollHeight > html.clientHeight || html.scrollWidth > html.clientWidth,
    atCorners: corners.map(function (c) { var e = document.elementFromPoint(c[0], c[1]); return e && e.tagName; }),
    scripts: document.scripts.length,
    csp: document.querySelectorAll('meta[http-equiv]').length
  } });
});
)js";

void setup(host::App app) {
  app->listen("local-page", [app](std::string_view payload) {
    std::printf("%.*s\n", static_cast<int>(payload.size()), payload.data());
    std::fflush(stdout);
    app->close(host::Window{"main"});
  });
  host::WindowRequest request{.label = "main", .url = "varnel://localhost/index.html", .options = {},
                              .init_scripts = {{.source = REPORT, .top_level_only = true}}};
  request.options.inner_size = host::Size{640, 400};
  auto built = app->build_window(request);
  if (const auto* error = std::get_if<host::Error>(&built)) {
    std::fprintf(stderr, "%s\n", error->text.c_str());
  }
}

} // namespace

int main() {
  const PackagedContext context = build_packaged_context();
  host::gtk::GtkHost gtk_host(context, {.open_foreign_link = [](const std::string&) {}});
  auto error = gtk_host.run(host::ManagedState{}, setup);
  if (error) std::fprintf(stderr, "%s\n", error->text.c_str());
  return error ? 1 : 0;
}
