/*
 * Builds a full set of components in three layers: the defaults, then what the base URL supplies,
 * then the fields given in init. For a pattern, given values are kept as written apart from a
 * stripped delimiter or a pathname joined to the base, and text taken from the base is escaped to
 * stay literal. For a URL, given values are canonicalised, and the first one refused fails the
 * whole call. Protocol has to be settled before port and pathname, which depend on it.
 */
#include "platform/url/url_pattern_init.hpp"

#include "platform/url/url.hpp"
#include "platform/url/url_pattern_canonicalize.hpp"
#include "platform/url/url_pattern_generate.hpp"

namespace varnel::url {
namespace {

// A base URL is plain text, so its pattern syntax is escaped for a pattern: the path "/a+b"
// becomes "/a\+b".
std::string from_base(std::string_view value, InitType type) {
  return type == InitType::pattern ? escape_pattern_string(value) : std::string(value);
}

// In a pattern the leading slash may also be escaped or open a group, so "\/a" and "{/a}?" count
// as absolute too; for a URL only a literal "/" does.
bool is_absolute_pathname(std::string_view input, InitType type) {
  if (input.empty()) return false;
  if (input[0] == '/') return true;
  if (type == InitType::url || input.size() < 2) return false;
  return (input[0] == '\\' || input[0] == '{') && input[1] == '/';
}

} // namespace

std::optional<UrlPatternInit> process_init(const UrlPatternInit& init, InitType type,
                                           const UrlPatternInit& defaults) {
  UrlPatternInit result = defaults;
  result.base_url.reset();
  const bool pattern = type == InitType::pattern;

  std::optional<Url> base;
  // With only search given, protocol, hostname, port and pathname come from the base, while hash
  // keeps its default.
  if (init.base_url) {
    base = parse(*init.base_url);
    if (!base) return std::nullopt;
    // A component is inherited only when init names nothing at least as specific.
    if (!init.protocol) result.protocol = from_base(base->scheme, type);
    // Credentials are inherited only for a URL; a pattern keeps the default, so a base does not
    // narrow which users it matches.
    if (!pattern && !init.protocol && !init.hostname && !init.port && !init.username)
      result.username = from_base(base->username, type);
    if (!pattern && !init.protocol && !init.hostname && !init.port && !init.username &&
        !init.password)
      result.password = from_base(base->password, type);
    if (!init.protocol && !init.hostname)
      result.hostname = from_base(base->host.value_or(""), type);
    // A base without a port gives an empty string, which replaces the default rather than leaving
    // it in place.
    if (!init.protocol && !init.hostname && !init.port)
      result.port = base->port ? std::to_string(*base->port) : std::string();
    if (!init.protocol && !init.hostname && !init.port && !init.pathname)
      result.pathname = from_base(base->pathname(), type);
    if (!init.protocol && !init.hostname && !init.port && !init.pathname && !init.search)
      result.search = from_base(base->query.value_or(""), type);
    if (!init.protocol && !init.hostname && !init.port && !init.pathname && !init.search &&
        !init.hash)
      result.hash = from_base(base->fragment.value_or(""), type);
  }

  // An empty optional means the canonicaliser refused the value. In pattern mode a string is
  // always present, so these calls cannot fail there.
  auto set = [&](std::optional<std::string>& field, std::optional<std::string> value) {
    if (!value) return false;
    field = std::move(value);
    return true;
  };

  // Must come first: the port and pathname steps read result.protocol, which may also hold a value
  // from the base or the defaults.
  if (init.protocol) {
    std::string_view stripped = *init.protocol;
    if (!stripped.empty() && stripped.back() == ':') stripped.remove_suffix(1);
    if (!set(result.protocol, pattern ? std::string(stripped) : canonicalize_protocol(stripped)))
      return std::nullopt;
  }
  if (init.username &&
      !set(result.username, pattern ? *init.username : canonicalize_username(*init.username)))
    return std::nullopt;
  if (init.password &&
      !set(result.password, pattern ? *init.password : canonicalize_password(*init.password)))
    return std::nullopt;
  if (init.hostname &&
      !set(result.hostname, pattern ? *init.hostname : canonicalize_hostname(*init.hostname)))
    return std::nullopt;
  if (init.port &&
      !set(result.port, pattern ? *init.port
                                : canonicalize_port(*init.port, result.protocol.value_or(""))))
    return std::nullopt;
  if (init.pathname) {
    std::string pathname = *init.pathname;
    // A relative pathname resolves against the base's directory.
    if (base && !base->has_opaque_path() && !is_absolute_pathname(pathname, type)) {
      // Keeps the base path up to its last slash: base "/a/b" with pathname "c" gives "/a/c".
      // Escaping adds no slashes, so the search finds the same one in either mode.
      std::string base_path = from_base(base->pathname(), type);
      std::size_t slash = base_path.rfind('/');
      if (slash != std::string::npos) pathname = base_path.substr(0, slash + 1) + pathname;
    }
    if (pattern) {
      result.pathname = std::move(pathname);
    } else {
      // An unknown protocol is handled like a special scheme, so only a known non-special one gets
      // the opaque treatment.
      const std::string protocol = result.protocol.value_or("");
      if (!set(result.pathname, protocol.empty() || is_special_scheme(protocol)
                                    ? canonicalize_pathname(pathname)
                                    : canonicalize_opaque_pathname(pathname)))
        return std::nullopt;
    }
  }
  if (init.search) {
    std::string_view stripped = *init.search;
    if (!stripped.empty() && stripped.front() == '?') stripped.remove_prefix(1);
    if (!set(result.search, pattern ? std::string(stripped) : canonicalize_search(stripped)))
      return std::nullopt;
  }
  if (init.hash) {
    std::string_view stripped = *init.hash;
    if (!stripped.empty() && stripped.front() == '#') stripped.remove_prefix(1);
    if (!set(result.hash, pattern ? std::string(stripped) : canonicalize_hash(stripped)))
      return std::nullopt;
  }
  return result;
}

} // namespace varnel::url
