// URL Pattern: the encoding callbacks that canonicalise each component's
// fixed text through the URL parser. nullopt rejects the text.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace varnel::url {

std::optional<std::string> canonicalize_protocol(std::string_view value);
std::optional<std::string> canonicalize_username(std::string_view value);
std::optional<std::string> canonicalize_password(std::string_view value);
std::optional<std::string> canonicalize_hostname(std::string_view value);
std::optional<std::string> canonicalize_ipv6_hostname(std::string_view value);
std::optional<std::string> canonicalize_port(std::string_view value,
                                             std::optional<std::string_view> protocol = {});
std::optional<std::string> canonicalize_pathname(std::string_view value);
std::optional<std::string> canonicalize_opaque_pathname(std::string_view value);
std::optional<std::string> canonicalize_search(std::string_view value);
std::optional<std::string> canonicalize_hash(std::string_view value);

} // namespace varnel::url
