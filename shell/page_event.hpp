// The two page events: their names, payload records and payload decoding.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace varnel {

inline constexpr std::string_view EVENT_OPEN_WINDOW = "tesk-open-window";
inline constexpr std::string_view EVENT_OPEN_EXTERNAL = "tesk-open-external";

struct OpenWindowPayload {
  std::string url;
};

struct OpenExternalPayload {
  std::string url;
};

// Reads `text` as one JSON value shaped like a payload record: an object with
// exactly one string member "url" (other members dropped), or a one-element
// array holding a string. nullopt for anything else, and for a number beyond
// a double's range anywhere (the reader refuses those; JSON made from a
// page's values never holds one).
std::optional<std::string> decode_payload_url(std::string_view text);

template <typename Payload>
std::optional<Payload> decode_page_payload(std::string_view text) {
  if (auto url = decode_payload_url(text)) return Payload{std::move(*url)};
  return std::nullopt;
}

} // namespace varnel
