/*
 * Compiles URL patterns into eight component matchers and runs URLs against them. Both
 * compile_pattern forms reduce their input to a UrlPatternInit and meet in create, which widens
 * absent components to wildcards and compiles them one by one. Matching funnels into match, fed
 * with eight strings taken from a parsed Url or from a processed init. A match can be undecided as
 * well as yes or no: test reports that third outcome, while the exec overloads fold it into
 * nullopt.
 */
#include "platform/url/url_pattern.hpp"

#include "platform/url/url_pattern_canonicalize.hpp"
#include "platform/url/url_pattern_constructor.hpp"

namespace varnel::url {
namespace {

// Filled by position in match_url and in the init form of exec, so reordering these fields would
// silently feed a component the wrong text.
struct Components {
  std::string protocol, username, password, hostname, port, pathname, search, hash;
};

// Looks only at the opening characters: "[::1]", "{[::1]}" and an escaped "\[" all count. The size
// check comes first because input[1] is read, so a lone "[" is not taken as IPv6.
bool hostname_pattern_is_ipv6(std::string_view input) {
  if (input.size() < 2) return false;
  return input[0] == '[' || ((input[0] == '{' || input[0] == '\\') && input[1] == '[');
}

PatternOrError create(const UrlPatternInit& init, UrlPatternOptions options) {
  auto processed = process_init(init, InitType::pattern, {});
  if (!processed) return PatternError{"invalid base URL"};
  UrlPatternInit& p = *processed;
  // A component still absent here matches anything. The dereferences of p's fields below rely on
  // this loop having given each one a value.
  for (auto* field : {&p.protocol, &p.username, &p.password, &p.hostname, &p.port, &p.pathname,
                      &p.search, &p.hash})
    if (!*field) *field = "*";
  // A parsed URL holds no port when it is the scheme's default, so a pattern naming that port has
  // to expect empty text. Protocol "https" with port "443" is compiled with port "".
  if (is_special_scheme(*p.protocol)) {
    auto port = default_port(*p.protocol);
    if (port && *p.port == std::to_string(*port)) p.port = "";
  }

  UrlPattern pattern;
  // Writes out only on success, so the caller can turn false into an error that names the
  // component.
  auto compile = [](PatternComponent& out, const std::string& input,
                    const EncodingCallback& encode, const PatternOptions& compile_options) {
    auto component = compile_component(input, encode, compile_options);
    if (!component) return false;
    out = std::move(*component);
    return true;
  };
  if (!compile(pattern.protocol, *p.protocol, canonicalize_protocol, DEFAULT_OPTIONS))
    return PatternError{"invalid protocol pattern"};
  if (!compile(pattern.username, *p.username, canonicalize_username, DEFAULT_OPTIONS))
    return PatternError{"invalid username pattern"};
  if (!compile(pattern.password, *p.password, canonicalize_password, DEFAULT_OPTIONS))
    return PatternError{"invalid password pattern"};
  if (!compile(pattern.hostname, *p.hostname,
               hostname_pattern_is_ipv6(*p.hostname) ? canonicalize_ipv6_hostname
                                                     : canonicalize_hostname,
               HOSTNAME_OPTIONS))
    return PatternError{"invalid hostname pattern"};
  // Default arguments are not part of a function's type, so the lambda hides the optional protocol
  // parameter and leaves a callback of one argument.
  auto port_encode = [](std::string_view value) { return canonicalize_port(value); };
  if (!compile(pattern.port, *p.port, port_encode, DEFAULT_OPTIONS))
    return PatternError{"invalid port pattern"};

  // ignore_case reaches only pathname, search and hash. The five components above are compiled
  // without looking at the caller's options.
  PatternOptions compile_options = DEFAULT_OPTIONS;
  compile_options.ignore_case = options.ignore_case;
  // Needs pattern.protocol to be compiled already, since it runs that regex. The answer picks the
  // pathname rules: a protocol that can match a special scheme gets PATHNAME_OPTIONS and the
  // hierarchical encoder, others the opaque one. A protocol of "*" matches special schemes too and
  // so takes the first branch.
  const MatchOutcome special = matches_special_scheme(pattern.protocol);
  if (special == MatchOutcome::undecided) return PatternError{UNDECIDED_PROTOCOL_ERROR};
  bool path_ok;
  if (special == MatchOutcome::match) {
    PatternOptions path_options = PATHNAME_OPTIONS;
    path_options.ignore_case = options.ignore_case;
    path_ok = compile(pattern.pathname, *p.pathname, canonicalize_pathname, path_options);
  } else {
    path_ok = compile(pattern.pathname, *p.pathname, canonicalize_opaque_pathname, compile_options);
  }
  if (!path_ok) return PatternError{"invalid pathname pattern"};
  if (!compile(pattern.search, *p.search, canonicalize_search, compile_options))
    return PatternError{"invalid search pattern"};
  if (!compile(pattern.hash, *p.hash, canonicalize_hash, compile_options))
    return PatternError{"invalid hash pattern"};
  return pattern;
}

// A component that does not match decides, even after one that was undecided.
BoundedMatch<UrlPatternResult> match(const UrlPattern& pattern, const Components& in) {
  UrlPatternResult result;
  // Runs parallel to inputs below: index i must name the same component in both, and the loop
  // bound of 8 must follow any change to either.
  const std::pair<const PatternComponent*, ComponentResult*> steps[] = {
      {&pattern.protocol, &result.protocol}, {&pattern.username, &result.username},
      {&pattern.password, &result.password}, {&pattern.hostname, &result.hostname},
      {&pattern.port, &result.port},         {&pattern.pathname, &result.pathname},
      {&pattern.search, &result.search},     {&pattern.hash, &result.hash},
  };
  const std::string* inputs[] = {&in.protocol, &in.username, &in.password, &in.hostname,
                                 &in.port,     &in.pathname, &in.search,   &in.hash};
  bool undecided = false;
  for (std::size_t i = 0; i < 8; ++i) {
    auto component = match_component(*steps[i].first, *inputs[i]);
    // Undecided is only remembered, so the loop goes on to look for a definite no. With an
    // undecided pathname and a hash that fails, the empty return reports no match.
    if (component.value) *steps[i].second = std::move(*component.value);
    else if (component.undecided) undecided = true;
    else return {};
  }
  if (undecided) return {.value = std::nullopt, .undecided = true};
  return {.value = std::move(result)};
}

} // namespace

PatternOrError compile_pattern(std::string_view pattern, std::optional<std::string_view> base_url,
                               UrlPatternOptions options) {
  auto parsed = parse_constructor_string(pattern);
  if (auto* error = std::get_if<std::string>(&parsed)) return PatternError{std::move(*error)};
  auto* init = std::get_if<UrlPatternInit>(&parsed);
  if (!base_url && !init->protocol) return PatternError{"relative pattern without a base URL"};
  if (base_url) init->base_url = std::string(*base_url);
  return create(*init, options);
}

// Has no check for a missing protocol: if process_init leaves it absent, create compiles it as
// "*".
PatternOrError compile_pattern(const UrlPatternInit& init, UrlPatternOptions options) {
  return create(init, options);
}

bool has_regexp_groups(const UrlPattern& p) {
  for (const PatternComponent* c : {&p.protocol, &p.username, &p.password, &p.hostname, &p.port,
                                    &p.pathname, &p.search, &p.hash})
    if (c->has_regexp_groups) return true;
  return false;
}

namespace {

// Absent parts become empty strings, so a URL with no query and one with an empty query look the
// same to the pattern. The port is compared as decimal text.
BoundedMatch<UrlPatternResult> match_url(const UrlPattern& pattern, const Url& url) {
  return match(pattern, {url.scheme, url.username, url.password, url.host.value_or(""),
                         url.port ? std::to_string(*url.port) : std::string(), url.pathname(),
                         url.query.value_or(""), url.fragment.value_or("")});
}

} // namespace

std::optional<UrlPatternResult> exec(const UrlPattern& pattern, const Url& url) {
  return match_url(pattern, url).value;
}

std::optional<UrlPatternResult> exec(const UrlPattern& pattern, std::string_view input,
                                     std::optional<std::string_view> base_url) {
  std::optional<Url> base;
  // The base is parsed before the input, so a base that fails to parse gives nullopt even when the
  // input is absolute.
  if (base_url) {
    base = parse(*base_url);
    if (!base) return std::nullopt;
  }
  auto url = parse(input, base ? &*base : nullptr);
  if (!url) return std::nullopt;
  return exec(pattern, *url);
}

std::optional<UrlPatternResult> exec(const UrlPattern& pattern, const UrlPatternInit& input) {
  // Starts the eight components as empty strings, where create passes an empty init. The
  // dereferences below need a value in each, and a component the caller leaves out should be
  // matched as empty text, not as a wildcard.
  UrlPatternInit empty{"", "", "", "", "", "", "", "", std::nullopt};
  auto applied = process_init(input, InitType::url, empty);
  if (!applied) return std::nullopt;
  return match(pattern, {*applied->protocol, *applied->username, *applied->password,
                         *applied->hostname, *applied->port, *applied->pathname,
                         *applied->search, *applied->hash})
      .value;
}

MatchOutcome test(const UrlPattern& pattern, const Url& input) {
  auto result = match_url(pattern, input);
  if (result.value) return MatchOutcome::match;
  return result.undecided ? MatchOutcome::undecided : MatchOutcome::no_match;
}

} // namespace varnel::url
