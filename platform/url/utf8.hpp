// The parser works on scalar value strings held as UTF-8; input that is not
// well-formed UTF-8 is read as the Encoding Standard's UTF-8 decoder reads it.
#pragma once

#include <string>
#include <string_view>

namespace varnel::url {

bool is_valid_utf8(std::string_view bytes);
// Each maximal ill-formed subsequence becomes U+FFFD.
std::string to_scalar_values(std::string_view bytes);

} // namespace varnel::url
