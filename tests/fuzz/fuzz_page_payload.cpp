// The payload decoder on any text: no crash, both records decode alike, and
// the result agrees with the JSON reader's own document of the text.
#include "shell/page_event.hpp"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

using json = nlohmann::json;

void check(bool holds) {
  if (!holds) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace varnel;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto window = decode_page_payload<OpenWindowPayload>(text);
  auto external = decode_page_payload<OpenExternalPayload>(text);
  check(window.has_value() == external.has_value());
  if (window) check(window->url == external->url);

  // The document keeps the last of duplicate keys, so only these directions
  // hold: what decodes is valid JSON of the record's shape, and an array of
  // one string always decodes.
  const json document = json::parse(text.begin(), text.end(), nullptr, false);
  if (window) {
    check(!document.is_discarded());
    if (document.is_array()) {
      check(document.size() == 1 && document[0] == window->url);
    } else {
      check(document.is_object() && document.contains("url") && document["url"] == window->url);
    }
  } else if (!document.is_discarded() && document.is_array() && document.size() == 1 && document[0].is_string()) {
    // The reader skips a byte-order mark and stops at a NUL; the decoder refuses both.
    check(text.starts_with("\xEF\xBB\xBF") || text.find('\0') != std::string_view::npos);
  }
  return 0;
}
