// Host parsing that writes into a caller's string, so the URL parser can fill
// its record without a temporary per host.
#pragma once

#include <string>
#include <string_view>

namespace varnel::url {

// `input` must be well-formed UTF-8. On success `out` holds the serialised
// host; on failure its contents are unspecified.
bool parse_host_into(std::string_view input, bool is_opaque, std::string& out);

// "domain to ASCII" with beStrict false, including the empty-result and
// forbidden domain code point checks. Same contract as parse_host_into.
bool domain_to_ascii_into(std::string_view domain, std::string& out);

} // namespace varnel::url
