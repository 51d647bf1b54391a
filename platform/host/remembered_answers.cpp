/*
 * Turns answer lines into a map keyed by origin and capability, and the map back into lines.
 * Parsing stores through the same function that takes a new answer, so both pass the same checks.
 * Those checks keep out whatever would not survive being written and read again.
 */
#include "platform/host/remembered_answers.hpp"

namespace varnel::host {
namespace {

constexpr std::pair<SiteCapability, std::string_view> NAMES[] = {
    {SiteCapability::notifications, "notifications"},
    {SiteCapability::microphone, "microphone"},
    {SiteCapability::camera, "camera"},
    {SiteCapability::clipboard_read, "clipboard-read"},
};

// Spaces and line breaks separate the fields and lines of the text, so an origin holding one could
// not be read back. The cast matters where char is signed: bytes above 0x7F would otherwise
// compare as negative and be refused.
bool is_origin_text(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (static_cast<unsigned char>(c) <= ' ' || c == 0x7F) return false;
  }
  return true;
}

} // namespace

SiteCapability capability_from_name(std::string_view name) {
  for (const auto& [capability, text] : NAMES) {
    if (text == name) return capability;
  }
  return SiteCapability::other;
}

std::string_view capability_name(SiteCapability capability) {
  for (const auto& [known, text] : NAMES) {
    if (known == capability) return text;
  }
  return "other";
}

std::optional<SiteAnswer> find_answer(const RememberedAnswers& remembered, std::string_view origin,
                                      SiteCapability capability) {
  auto found = remembered.answers.find({std::string(origin), capability});
  if (found == remembered.answers.end()) return std::nullopt;
  return found->second;
}

// A later answer to the same question replaces the earlier one, so of two lines for one origin and
// capability the last counts.
void remember(RememberedAnswers& remembered, std::string origin, SiteCapability capability, SiteAnswer answer) {
  if (capability == SiteCapability::other || !is_origin_text(origin)) return;
  remembered.answers[{std::move(origin), capability}] = answer;
}

RememberedAnswers parse_remembered_answers(std::string_view text) {
  RememberedAnswers remembered;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);

    std::size_t first = line.find(' ');
    // A missing first space carries over into `second`, so one test covers both. In "allow camera
    // X" the spaces are at 5 and 12, which makes the capability the 6 characters from 6.
    std::size_t second = first == std::string_view::npos ? first : line.find(' ', first + 1);
    if (second == std::string_view::npos) continue;
    std::string_view word = line.substr(0, first);
    SiteCapability capability = capability_from_name(line.substr(first + 1, second - first - 1));
    std::string_view origin = line.substr(second + 1);
    if (word != "allow" && word != "deny") continue;
    remember(remembered, std::string(origin), capability, word == "allow" ? SiteAnswer::allow : SiteAnswer::deny);
  }
  return remembered;
}

std::string serialise_remembered_answers(const RememberedAnswers& remembered) {
  std::string text;
  // The map's order makes the text depend on the answers alone, not on the order they were given
  // in.
  for (const auto& [key, answer] : remembered.answers) {
    text += answer == SiteAnswer::allow ? "allow " : "deny ";
    text += capability_name(key.second);
    text += ' ';
    text += key.first;
    text += '\n';
  }
  return text;
}

} // namespace varnel::host
