/*
 * Builds the host's own pages as complete HTML strings, for a failed load, for repeated crashes
 * and for a page that stopped answering. The public functions choose the wording, fill() puts the
 * host into it, and page() wraps the result in the shared layout with an optional button. Escaping
 * is divided between them: fill() returns finished HTML that page() inserts as it is, while page()
 * escapes the title, the button text and the address itself.
 */
#include "platform/host/pages/local_pages.hpp"

#include "platform/os/translation.hpp"
#include "platform/url/url.hpp"

#include <optional>

namespace varnel::host {

namespace {

// Both are views, so the strings behind them must outlive the building of the page.
struct Wording {
  std::string_view title;
  std::string_view text; // "%s" stands for the host
};

Wording wording(LoadFailure failure) {
  switch (failure) {
    case LoadFailure::no_network:
      return {_("You are offline"), _("%s cannot be reached without a network connection. The page loads again by "
                                      "itself when the connection is back.")};
    case LoadFailure::name_not_resolved:
      return {_("Server not found"), _("The name %s could not be looked up. Check the network connection; the page "
                                       "loads again by itself when the connection changes.")};
    case LoadFailure::server_unreachable:
      return {_("Cannot reach the server"), _("%s did not answer. It may be down for a moment.")};
    case LoadFailure::certificate:
      return {_("Not a secure connection"), _("The certificate that %s presented is not trusted by this computer, "
                                              "so someone may be posing as it. The page is not shown, and it cannot "
                                              "be opened past this warning.")};
  }
  // A value that no case names ends up with an empty title and text.
  return {};
}

// Quotes are replaced too, because the result also goes into double-quoted attributes. Working
// byte by byte is sound for UTF-8, where no byte of a longer sequence equals one of these
// characters.
std::string escape_html(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

// The host a person recognises, or the whole address when it has none.
std::string shown_host(std::string_view address) {
  auto parsed = url::parse(address);
  if (parsed && !parsed->hostname().empty()) return parsed->hostname();
  return std::string(address);
}

// Only the first "%s" is replaced. In "The name %s could" it is found at 9, so the text before it
// is taken up to 9 and the rest from 11. Without one, the whole text is used and the host is left
// out. The parts are escaped separately so that the bold tags remain markup.
std::string fill(std::string_view text, std::string_view host) {
  std::string out;
  const auto at = text.find("%s");
  out.append(escape_html(text.substr(0, at)));
  if (at != std::string_view::npos) {
    out.append("<b>").append(escape_html(host)).append("</b>").append(escape_html(text.substr(at + 2)));
  }
  return out;
}

// The address travels in an attribute, never inside the script: no text of
// the address can become code. The page is in the shell's language, laid out
// in its direction; the host in bold is set apart from the sentence around it.
std::string page(std::string_view title, std::string_view body, bool warning,
                 std::optional<std::string_view> button, std::string_view address) {
  const os::UiLanguage language = os::ui_language();
  std::string html = R"(<!doctype html>
<html lang=")";
  html.append(escape_html(language.code)).append(language.right_to_left ? R"(" dir="rtl">)" : R"(" dir="ltr">)");
  html.append(R"(
<head>
<meta charset="utf-8">
<meta name="color-scheme" content="dark">
<title>)");
  html.append(escape_html(title)).append(R"(</title>
<style>
  html, body { height: 100%; margin: 0; }
  body { display: flex; align-items: center; justify-content: center; background: #020617; color: #e2e8f0;
         font: 15px/1.5 system-ui, sans-serif; }
  main { max-width: 30em; padding: 2em 2.5em; border: 1px solid #1e293b; border-radius: 12px; background: #0f172a; }
  h1 { margin: 0 0 .5em; font-size: 1.4em; color: #93c5fd; }
  h1.warning { color: #fca5a5; }
  p { margin: 0 0 1.2em; color: #cbd5e1; }
  b { color: #f8fafc; word-break: break-all; unicode-bidi: isolate; }
  button { font: inherit; padding: .5em 1.4em; border: 0; border-radius: 8px; background: #2563eb; color: #fff;
           cursor: pointer; }
  button:hover, button:focus-visible { background: #1d4ed8; outline: 2px solid #93c5fd; outline-offset: 2px; }
</style>
</head>
<body>
<main>
<h1)");
  html.append(warning ? R"( class="warning">)" : ">").append(escape_html(title)).append("</h1>\n<p>");
  // `body` must already be escaped; escaping it again would show the bold tags as text.
  html.append(body).append("</p>\n");
  if (button) {
    // The browser undoes the escaping when it reads the attribute, so the script gets the address
    // as it was passed in. replace() loads it without leaving this page in the history.
    html.append(R"(<button id="again" autofocus data-address=")").append(escape_html(address)).append(R"(">)");
    html.append(escape_html(*button)).append(R"(</button>
<script>
  document.getElementById('again').addEventListener('click', function () {
    location.replace(this.dataset.address);
  });
</script>
)");
  }
  html.append("</main>\n</body>\n</html>\n");
  return html;
}

} // namespace

bool can_retry(LoadFailure failure) { return failure != LoadFailure::certificate; }

std::string load_failure_page(LoadFailure failure, std::string_view url) {
  const Wording words = wording(failure);
  const bool retry = can_retry(failure);
  // One decision sets both the style and the button: a certificate failure gets the warning title
  // and no button, the others a plain title and Retry.
  return page(words.title, fill(words.text, shown_host(url)), !retry,
              retry ? std::optional<std::string_view>(_("Retry")) : std::nullopt, url);
}

// The full address goes to the button, while the sentence shows only its host. Reload is the
// user's own choice here, so the button is always present.
std::string recovery_page(std::string_view url) {
  return page(_("This page stopped working"),
              fill(_("The page from %s stopped twice within a minute, so it was not reloaded again by itself."),
                   shown_host(url)),
              false, _("Reload"), url);
}

// Laid out like the recovery page, but the text gives another reason: the process was ended for
// not answering, not after crashing twice.
std::string stopped_answering_page(std::string_view url) {
  return page(_("This page stopped answering"),
              fill(_("The page from %s stopped answering for several seconds, so it was ended to keep the windows "
                     "working."),
                   shown_host(url)),
              false, _("Reload"), url);
}

} // namespace varnel::host
