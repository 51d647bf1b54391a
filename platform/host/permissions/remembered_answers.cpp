/*
 * Holds the user's answers by origin and capability, and converts them to and from text with one
 * answer per line. Parsing and merging both go through for_each_line and read_line, and both
 * writers use line_of, so the reading and writing sides must change together. remember records an
 * answer in `answers`, where find_answer looks, and in `unsaved` as well.
 */
#include "platform/host/permissions/remembered_answers.hpp"

namespace varnel::host {
namespace {

// The names serve permission queries and saved lines alike: after renaming a remembered
// capability, read_line would no longer accept its old lines.
constexpr std::pair<SiteCapability, std::string_view> NAMES[] = {
    {SiteCapability::notifications, "notifications"},
    {SiteCapability::microphone, "microphone"},
    {SiteCapability::camera, "camera"},
    {SiteCapability::clipboard_read, "clipboard-read"},
    {SiteCapability::screen, "display-capture"},
};

bool is_origin_text(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    // A space or line break inside an origin would break the line format. The cast keeps bytes
    // above 0x7F from being negative where char is signed, which would refuse them.
    if (static_cast<unsigned char>(c) <= ' ' || c == 0x7F) return false;
  }
  return true;
}

// Each line without its end, LF or CRLF (a file edited on Windows), after a
// byte order mark at the start.
template <typename Visit>
void for_each_line(std::string_view text, Visit visit) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // A last line without LF needs its own case: npos + 1 wraps to 0, and the loop would read the
    // same text for ever.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    visit(line);
  }
}

std::string line_of(const RememberedAnswers::Key& key, SiteAnswer answer) {
  std::string line = answer == SiteAnswer::allow ? "allow " : "deny ";
  line += capability_name(key.second);
  line += ' ';
  line += key.first;
  line += '\n';
  return line;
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

bool is_remembered(SiteCapability capability) {
  return capability != SiteCapability::screen && capability != SiteCapability::other;
}

namespace {

// "<allow|deny> <capability> <origin>", of a capability and origin that are kept.
std::optional<std::pair<RememberedAnswers::Key, SiteAnswer>> read_line(std::string_view line) {
  std::size_t first = line.find(' ');
  std::size_t second = first == std::string_view::npos ? first : line.find(' ', first + 1);
  if (second == std::string_view::npos) return std::nullopt;
  std::string_view word = line.substr(0, first);
  SiteCapability capability = capability_from_name(line.substr(first + 1, second - first - 1));
  std::string_view origin = line.substr(second + 1);
  if (word != "allow" && word != "deny") return std::nullopt;
  if (!is_remembered(capability) || !is_origin_text(origin)) return std::nullopt;
  return std::pair{RememberedAnswers::Key{std::string(origin), capability},
                   word == "allow" ? SiteAnswer::allow : SiteAnswer::deny};
}

} // namespace

std::optional<SiteAnswer> find_answer(const RememberedAnswers& remembered, std::string_view origin,
                                      SiteCapability capability) {
  auto found = remembered.answers.find({std::string(origin), capability});
  if (found == remembered.answers.end()) return std::nullopt;
  return found->second;
}

void remember(RememberedAnswers& remembered, std::string origin, SiteCapability capability, SiteAnswer answer) {
  if (!is_remembered(capability) || !is_origin_text(origin)) return;
  // This key copies origin, so it must come before the line that moves from it.
  remembered.answers[{origin, capability}] = answer;
  remembered.unsaved[{std::move(origin), capability}] = answer;
}

RememberedAnswers parse_remembered_answers(std::string_view text) {
  RememberedAnswers remembered;
  for_each_line(text, [&](std::string_view line) {
    // When an origin and capability appear twice, the later line wins.
    if (auto read = read_line(line)) remembered.answers[std::move(read->first)] = read->second;
  });
  return remembered;
}

std::string serialise_remembered_answers(const RememberedAnswers& remembered) {
  std::string text;
  for (const auto& [key, answer] : remembered.answers) text += line_of(key, answer);
  return text;
}

std::string merge_remembered_answers(std::string_view text, const std::map<RememberedAnswers::Key, SiteAnswer>& given) {
  std::string merged;
  for_each_line(text, [&](std::string_view line) {
    auto read = read_line(line);
    // Only lines that `given` replaces are dropped here. Lines that read_line cannot parse are
    // carried over, so merging does not lose them, though a CRLF end becomes LF.
    if (read && given.contains(read->first)) return;
    if (line.empty()) return;
    merged += line;
    merged += '\n';
  });
  for (const auto& [key, answer] : given) merged += line_of(key, answer);
  return merged;
}

} // namespace varnel::host
