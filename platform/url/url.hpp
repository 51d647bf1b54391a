// WHATWG URL Standard: the URL record, the basic URL parser and the serialiser.
// Failure is a value (std::nullopt / false), never an exception.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace varnel::url {

// States of the basic URL parser; a caller may start the parser in one of
// them (the standard's "state override"), as the setters and URL patterns do.
enum class State {
  scheme_start, scheme, no_scheme, special_relative_or_authority,
  path_or_authority, relative, relative_slash, special_authority_slashes,
  special_authority_ignore_slashes, authority, host, hostname, port, file,
  file_slash, file_host, path_start, path, opaque_path, query, fragment,
};

struct Url {
  std::string scheme;
  std::string username;
  std::string password;
  std::optional<std::string> host;   // serialised host; nullopt is the null host
  std::optional<std::uint16_t> port; // nullopt when absent or the scheme's default
  std::vector<std::string> path;     // segments of a hierarchical path
  std::optional<std::string> opaque_path; // set instead of `path` for opaque paths
  std::optional<std::string> query;
  std::optional<std::string> fragment;

  bool has_opaque_path() const { return opaque_path.has_value(); }
  bool is_special() const;

  // Serialisation and the URL API's getters.
  std::string href(bool exclude_fragment = false) const;
  std::string origin() const;   // "null" for opaque origins
  std::string protocol() const; // scheme + ":"
  std::string host_port() const; // the `host` getter
  std::string hostname() const;
  std::string port_text() const;
  std::string pathname() const;
  std::string search() const;   // "" or "?" + query (empty query gives "")
  std::string hash() const;     // "" or "#" + fragment (empty fragment gives "")
};

// The API's parse: input against an optional base. nullopt is failure.
std::optional<Url> parse(std::string_view input, const Url* base = nullptr);
std::optional<Url> parse(std::string_view input, std::string_view base);

// The basic URL parser run on an existing record from `state`, as the URL
// API's setters do. Returns false on failure; `url` may then be partly
// changed, so callers work on a copy. Returns true also where the standard
// just returns early without failure.
bool parse_with_state_override(std::string_view input, Url& url, State state);

// The standard's host parser. nullopt is failure. The result is serialised.
std::optional<std::string> parse_host(std::string_view input, bool is_opaque);

// "domain to ASCII" with beStrict false (UTS #46 via ICU).
std::optional<std::string> domain_to_ascii(std::string_view domain);

bool is_special_scheme(std::string_view scheme);
std::optional<std::uint16_t> default_port(std::string_view scheme);

} // namespace varnel::url
