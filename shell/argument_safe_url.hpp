// The text of a URL as it goes to the system's open action, which on Windows
// ends up in a handler's command line ("...exe" "%1").
#pragma once

#include <string>
#include <string_view>

namespace varnel {

// `url` with every '"', space, C0 control (tab and NUL included) and DEL
// percent-encoded, so that no command-line splitting can cut it into several
// arguments or end it early; every other byte stays as it is. A URL parser
// escapes these bytes itself, so the URL stays the same; only tabs, line
// breaks and trailing controls, which a parser would drop instead, remain as
// escapes (a serialised URL never holds them).
std::string argument_safe_url(std::string_view url);

} // namespace varnel
