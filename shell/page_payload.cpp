/*
 * Answers nullopt for every payload, so decode_page_payload yields no record.
 */
#include "shell/page_event.hpp"

namespace varnel {

std::optional<std::string> decode_payload_url(std::string_view) { return std::nullopt; }

} // namespace varnel
