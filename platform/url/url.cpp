// The URL record: scheme table, serialiser, origin and the API's getters.
#include "platform/url/url.hpp"

#include <charconv>

namespace varnel::url {
namespace {

struct SpecialScheme {
  std::string_view name;
  std::optional<std::uint16_t> port;
};

constexpr SpecialScheme SPECIAL_SCHEMES[] = {
    {"ftp", 21}, {"file", std::nullopt}, {"http", 80}, {"https", 443}, {"ws", 80}, {"wss", 443},
};

// The comparison is case-sensitive, so callers pass a lower-case scheme. The pointer refers to the
// static table and stays valid.
const SpecialScheme* find_special(std::string_view scheme) {
  for (const auto& entry : SPECIAL_SCHEMES) {
    if (entry.name == scheme) return &entry;
  }
  return nullptr;
}

void append_port(std::string& out, std::uint16_t port) {
  char digits[8];
  // A 16-bit port has at most five digits, so the buffer cannot be too small and the error code
  // needs no check. to_chars writes no NUL, hence the append by end pointer.
  const auto result = std::to_chars(digits, digits + sizeof digits, port);
  out.append(digits, result.ptr);
}

// Each hierarchical segment brings its own leading slash: {"a", ""} gives "/a/" and an empty
// vector gives nothing.
void append_path(std::string& out, const Url& url) {
  if (url.opaque_path) {
    out += *url.opaque_path;
    return;
  }
  for (const auto& segment : url.path) {
    out += '/';
    out += segment;
  }
}

} // namespace

bool is_special_scheme(std::string_view scheme) { return find_special(scheme) != nullptr; }

// An empty result means either that the scheme is not special or that it is "file", which is
// special but has no port.
std::optional<std::uint16_t> default_port(std::string_view scheme) {
  const SpecialScheme* entry = find_special(scheme);
  return entry != nullptr ? entry->port : std::nullopt;
}

bool Url::is_special() const { return is_special_scheme(scheme); }

std::string Url::href(bool exclude_fragment) const {
  // The 16 spare bytes cover the separators and port: ":", "//", ":", "@", ":" with five digits,
  // "?" and "#" come to 13. The sum only sizes the reservation, so a wrong count would cost a
  // reallocation, not correctness.
  std::size_t size = scheme.size() + 16 + username.size() + password.size() +
                     (host ? host->size() : 0) + (query ? query->size() : 0) +
                     (fragment && !exclude_fragment ? fragment->size() : 0);
  if (opaque_path) {
    size += opaque_path->size();
  } else {
    for (const auto& segment : path) size += segment.size() + 1;
  }
  std::string out;
  out.reserve(size);
  out += scheme;
  out += ':';
  if (host) {
    out += "//";
    // A password without a username still needs the "@" and gives ":pw@", while a username alone
    // is written without a colon.
    if (!username.empty() || !password.empty()) {
      out += username;
      if (!password.empty()) {
        out += ':';
        out += password;
      }
      out += '@';
    }
    out += *host;
    if (port) {
      out += ':';
      append_port(out, *port);
    }
  } else if (!opaque_path && path.size() > 1 && path[0].empty()) {
    // Keeps "web+demo:/.//not-a-host/" from reading back as a host.
    out += "/.";
  }
  append_path(out, *this);
  if (query) {
    out += '?';
    out += *query;
  }
  if (!exclude_fragment && fragment) {
    out += '#';
    out += *fragment;
  }
  return out;
}

std::string Url::origin() const {
  if (scheme == "blob") {
    const auto inner = parse(pathname());
    if (inner && (inner->scheme == "http" || inner->scheme == "https" || inner->scheme == "file")) {
      return inner->origin();
    }
    return "null";
  }
  // File origins are left to implementations; an opaque one is the safe choice.
  if (!is_special() || scheme == "file") return "null";
  std::string out = scheme;
  out += "://";
  out += host.value_or(std::string());
  if (port) {
    out += ':';
    append_port(out, *port);
  }
  return out;
}

std::string Url::protocol() const { return scheme + ':'; }

std::string Url::host_port() const {
  // A null host and an empty host both read as the empty string here, and href() is where they
  // differ: only the empty host gets "//".
  if (!host) return {};
  std::string out = *host;
  if (port) {
    out += ':';
    append_port(out, *port);
  }
  return out;
}

std::string Url::hostname() const { return host.value_or(std::string()); }

std::string Url::port_text() const {
  std::string out;
  if (port) append_port(out, *port);
  return out;
}

std::string Url::pathname() const {
  std::string out;
  append_path(out, *this);
  return out;
}

std::string Url::search() const {
  if (!query || query->empty()) return {};
  return '?' + *query;
}

std::string Url::hash() const {
  if (!fragment || fragment->empty()) return {};
  return '#' + *fragment;
}

} // namespace varnel::url
