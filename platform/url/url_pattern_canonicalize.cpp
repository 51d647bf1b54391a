/*
 * Rewrites the fixed text of a pattern component into the spelling the URL parser would give it,
 * so that patterns and parsed URLs can be compared as text. Most functions run the parser from a
 * chosen state over a throwaway Url and read the resulting field back. Username and password are
 * percent-encoded directly, and IPv6 hosts are filtered by character.
 */
#include "platform/url/url_pattern_canonicalize.hpp"

#include "platform/url/percent_encode.hpp"
#include "platform/url/url.hpp"

namespace varnel::url {

std::optional<std::string> canonicalize_protocol(std::string_view value) {
  if (value.empty()) return std::string();
  // The added authority makes a complete URL, so the ordinary parser judges the scheme and
  // normalises it: "HTTPS" comes back as "https".
  auto parsed = parse(std::string(value) + "://dummy.test");
  if (!parsed) return std::nullopt;
  return parsed->scheme;
}

std::optional<std::string> canonicalize_username(std::string_view value) {
  return percent_encode(value, EncodeSet::userinfo);
}

std::optional<std::string> canonicalize_password(std::string_view value) {
  return percent_encode(value, EncodeSet::userinfo);
}

std::optional<std::string> canonicalize_hostname(std::string_view value) {
  if (value.empty()) return std::string();
  // A special dummy URL whatever the pattern's protocol, as the standard's
  // dummy URL is: the host is read as a domain (lower-cased, IDNA, ends at
  // "\"), never as an opaque host.
  Url dummy;
  dummy.scheme = "https";
  if (!parse_with_state_override(value, dummy, State::hostname)) return std::nullopt;
  return dummy.host.value_or("");
}

// Checks characters, not whether they form an address, so ":::" passes. "[FE80::1]" becomes
// "[fe80::1]", and a "." or "%" is rejected.
std::optional<std::string> canonicalize_ipv6_hostname(std::string_view value) {
  std::string result;
  for (char c : value) {
    bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if (!hex && c != '[' && c != ']' && c != ':') return std::nullopt;
    result += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  return result;
}

std::optional<std::string> canonicalize_port(std::string_view value,
                                             std::optional<std::string_view> protocol) {
  if (value.empty()) return std::string();
  Url dummy;
  // The scheme lets the parser recognise a default port and leave it unset: "443" with "https"
  // returns empty text.
  if (protocol) dummy.scheme = std::string(*protocol);
  if (!parse_with_state_override(value, dummy, State::port)) return std::nullopt;
  return dummy.port ? std::to_string(*dummy.port) : std::string();
}

std::optional<std::string> canonicalize_pathname(std::string_view value) {
  if (value.empty()) return std::string();
  // "/-" keeps the parser from adding a slash of its own or eating a leading dot.
  bool leading_slash = value[0] == '/';
  std::string modified = leading_slash ? std::string() : std::string("/-");
  modified += value;
  Url dummy;
  if (!parse_with_state_override(modified, dummy, State::path_start)) return std::nullopt;
  std::string result = dummy.pathname();
  // Takes off the two characters added above: "books" is parsed as "/-books" and comes back as
  // "books".
  if (!leading_slash) result.erase(0, 2);
  return result;
}

std::optional<std::string> canonicalize_opaque_pathname(std::string_view value) {
  if (value.empty()) return std::string();
  Url dummy;
  // Makes the path opaque before parsing, so that the text is collected as one string and not
  // split into segments.
  dummy.opaque_path = std::string();
  if (!parse_with_state_override(value, dummy, State::opaque_path)) return std::nullopt;
  return dummy.pathname();
}

std::optional<std::string> canonicalize_search(std::string_view value) {
  if (value.empty()) return std::string();
  Url dummy;
  // The query must be present but empty before the parser enters the query state; the fragment
  // below is prepared in the same way.
  dummy.query = std::string();
  if (!parse_with_state_override(value, dummy, State::query)) return std::nullopt;
  return dummy.query.value_or("");
}

std::optional<std::string> canonicalize_hash(std::string_view value) {
  if (value.empty()) return std::string();
  Url dummy;
  dummy.fragment = std::string();
  if (!parse_with_state_override(value, dummy, State::fragment)) return std::nullopt;
  return dummy.fragment.value_or("");
}

} // namespace varnel::url
