// The URL parser on any input, alone and against a base: no crash, and the
// serialisation parses again, without a base, to the same URL.
#include "platform/url/url.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

namespace url = varnel::url;

bool same(const url::Url& a, const url::Url& b) {
  return a.scheme == b.scheme && a.username == b.username && a.password == b.password && a.host == b.host &&
         a.port == b.port && a.path == b.path && a.opaque_path == b.opaque_path && a.query == b.query &&
         a.fragment == b.fragment;
}

void check_round_trip(const url::Url& parsed) {
  const std::string href = parsed.href();
  auto again = url::parse(href);
  if (!again || again->href() != href || !same(*again, parsed)) std::abort();
  // The getters come from the same record; exercise them for the sanitizers.
  (void)parsed.origin();
  (void)parsed.host_port();
  (void)parsed.pathname();
  (void)parsed.search();
  (void)parsed.hash();
}

} // namespace

// Input: the URL, then optionally a NUL byte and a base URL.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string_view input = text;
  std::optional<std::string_view> base_text;
  if (auto nul = text.find('\0'); nul != std::string_view::npos) {
    input = text.substr(0, nul);
    base_text = text.substr(nul + 1);
  }

  if (auto parsed = url::parse(input)) check_round_trip(*parsed);
  if (base_text) {
    auto base = url::parse(*base_text);
    if (!base) return 0;
    check_round_trip(*base);
    if (auto parsed = url::parse(input, &*base)) check_round_trip(*parsed);
  }
  return 0;
}
