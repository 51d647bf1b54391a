#include "shell/external_opener.hpp"

#include "platform/url/url.hpp"
#include "shell/argument_safe_url.hpp"
#include "platform/os/error_report.hpp"
#include "shell/page_event.hpp"

#include <algorithm>
#include <array>
#include <cctype>

namespace varnel {

namespace {

constexpr std::string_view FAILURE = "failed to open external url";

// Anything else handed to the system's open action could start a local
// program or reach a network share (file: URLs, UNC paths).
constexpr std::array<std::string_view, 3> ALLOWED_SCHEMES = {"http", "https", "mailto"};

// The parser skips leading blanks and control characters and drops tabs and
// line breaks; the system sees the raw text, so its scheme must be written
// plainly at the very start.
bool starts_with_scheme(std::string_view text, std::string_view scheme) {
  if (text.size() <= scheme.size() || text[scheme.size()] != ':') return false;
  return std::ranges::equal(text.substr(0, scheme.size()), scheme, [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) == b;
  });
}

// Why `text` may not go to the system, or nullopt when it may.
std::optional<std::string> refusal(const std::string& text) {
  auto parsed = url::parse(text);
  if (!parsed) return "not an absolute URL";
  if (std::ranges::find(ALLOWED_SCHEMES, parsed->scheme) == ALLOWED_SCHEMES.end()) {
    return "scheme \"" + parsed->scheme + "\" is not allowed";
  }
  if (!starts_with_scheme(text, parsed->scheme)) return "the scheme is not at the start of the text";
  return std::nullopt;
}

} // namespace

void open_external_url(const std::string& url, const DefaultHandlerOpen& open) {
  if (auto reason = refusal(url)) {
    write_error_line(FAILURE, *reason);
    return;
  }
  // Encoded after the checks, which must see the text the page sent. A NUL is
  // among the encoded bytes, so the system's C strings cannot end early either.
  if (auto error = open(argument_safe_url(url))) write_error_line(FAILURE, *error);
}

void open_external_payload(std::string_view payload, const DefaultHandlerOpen& open) {
  if (auto request = decode_page_payload<OpenExternalPayload>(payload)) open_external_url(request->url, open);
}

} // namespace varnel
