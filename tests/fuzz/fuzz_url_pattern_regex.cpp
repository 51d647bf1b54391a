// The regular expressions of URL Pattern components on their own, much
// faster than through whole patterns: any source, any subject, no crash.
#include "platform/url/url_pattern_regex.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace {

// As in the pattern target: group nesting recurses in the translator.
constexpr std::size_t MAX_REGEX_INPUT = 4096;
// Nested quantifiers backtrack exponentially, as the standard's regexps may
// ("^(?:a+?)*t$"); a short subject keeps each match to a fraction of a second.
constexpr std::size_t MAX_SUBJECT = 12;

} // namespace

// Input: source, then NUL and a subject; a second NUL turns on ignore-case.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > MAX_REGEX_INPUT) return 0;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string_view source = text.substr(0, text.find('\0'));
  std::string_view subject = source.size() < text.size() ? text.substr(source.size() + 1) : std::string_view();
  const bool ignore_case = subject.find('\0') != std::string_view::npos;
  subject = subject.substr(0, std::min(subject.find('\0'), MAX_SUBJECT));

  if (auto regex = varnel::url::compile_regex(source, ignore_case)) (void)varnel::url::regex_exec(*regex, subject);
  return 0;
}
