// The payload decoder on any text: no crash, both records decode alike, and a
// decoded url round-trips through a payload that the bridge would send.
#include "shell/page_event.hpp"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace varnel;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto window = decode_page_payload<OpenWindowPayload>(text);
  auto external = decode_page_payload<OpenExternalPayload>(text);
  if (window.has_value() != external.has_value()) std::abort();
  if (!window) return 0;
  if (window->url != external->url) std::abort();

  // What was decoded is valid UTF-8 (the reader refuses anything else), so it
  // serialises, and the bridge's own shapes decode back to it.
  const auto object = nlohmann::json{{"url", window->url}}.dump();
  const auto array = nlohmann::json::array({window->url}).dump();
  for (const auto& again : {object, array}) {
    auto decoded = decode_page_payload<OpenWindowPayload>(again);
    if (!decoded || decoded->url != window->url) std::abort();
  }
  return 0;
}
