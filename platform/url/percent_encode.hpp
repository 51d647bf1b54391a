// Percent-encoding with the URL Standard's encode sets.
#pragma once

#include <string>
#include <string_view>

namespace varnel::url {

enum class EncodeSet {
  c0_control, fragment, query, special_query, path, userinfo, component,
};

bool in_encode_set(unsigned char byte, EncodeSet set);
// UTF-8 percent-encode every byte of `input` that is in `set`.
std::string percent_encode(std::string_view input, EncodeSet set);
void append_percent_encoded(std::string& out, std::string_view input, EncodeSet set);
std::string percent_decode(std::string_view input);

} // namespace varnel::url
