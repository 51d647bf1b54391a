#include "shell/external_opener.hpp"

#include "platform/os/default_handler.hpp"
#include "platform/os/error_report.hpp"
#include "platform/url/url.hpp"
#include "shell/argument_safe_url.hpp"
#include "shell/page_event.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <variant>

namespace varnel {

namespace {

constexpr std::string_view FAILURE = "failed to open external url";

// Links a chat message carries every day, which the user's browser and mail
// program open without a question.
constexpr std::array<std::string_view, 3> WEB_SCHEMES = {"http", "https", "mailto"};

// Never handed out, whatever the desktop has for them: a file: URL can start
// a local program or reach a network share; script, data and blob URLs are
// made by the page itself; the rest are the engine's own pages.
constexpr std::array<std::string_view, 7> NEVER_OPENED = {"file",  "javascript",  "data",      "blob",
                                                          "about", "view-source", "filesystem"};

// The parser skips leading blanks and control characters and drops tabs and
// line breaks; the system sees the raw text, so its scheme must be written
// plainly at the very start.
bool starts_with_scheme(std::string_view text, std::string_view scheme) {
  if (text.size() <= scheme.size() || text[scheme.size()] != ':') return false;
  return std::ranges::equal(text.substr(0, scheme.size()), scheme, [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) == b;
  });
}

struct Refused {
  std::string reason;
};
struct OpenAtOnce {};

// What becomes of `text`: refused, opened at once, or asked about first.
std::variant<Refused, OpenAtOnce, host::OpenQuestion> route(const std::string& text,
                                                            const DefaultHandlers& handlers) {
  auto parsed = url::parse(text);
  if (!parsed) return Refused{"not an absolute URL"};
  const std::string& scheme = parsed->scheme;
  if (std::ranges::find(NEVER_OPENED, scheme) != NEVER_OPENED.end()) {
    return Refused{"scheme \"" + scheme + "\" is not allowed"};
  }
  if (!starts_with_scheme(text, scheme)) return Refused{"the scheme is not at the start of the text"};
  if (std::ranges::find(WEB_SCHEMES, scheme) != WEB_SCHEMES.end()) return OpenAtOnce{};
  auto program = handlers.program_for(scheme);
  if (!program) return Refused{"no program opens \"" + scheme + "\" links"};
  return host::OpenQuestion{scheme, std::move(*program)};
}

} // namespace

DefaultHandlers desktop_default_handlers() {
  return {os::default_program_for_scheme, os::open_with_default_handler};
}

void open_external_url(host::App app, const std::string& url, const DefaultHandlers& handlers) {
  auto decided = route(url, handlers);
  if (auto* refused = std::get_if<Refused>(&decided)) {
    write_error_line(FAILURE, refused->reason);
    return;
  }
  // Encoded after the checks, which must see the text the page sent. A NUL is
  // among the encoded bytes, so the system's C strings cannot end early either.
  auto open = [url = argument_safe_url(url), open = handlers.open] {
    if (auto error = open(url)) write_error_line(FAILURE, *error);
  };
  if (auto* question = std::get_if<host::OpenQuestion>(&decided)) {
    app->ask_to_open(std::move(*question), std::move(open));
  } else {
    open();
  }
}

void open_external_payload(host::App app, std::string_view payload, const DefaultHandlers& handlers) {
  if (auto request = decode_page_payload<OpenExternalPayload>(payload)) open_external_url(app, request->url, handlers);
}

} // namespace varnel
