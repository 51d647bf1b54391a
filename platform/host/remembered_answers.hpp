// The user's answers to capability prompts, per origin, as kept in the
// profile: one line per answer, "<allow|deny> <capability> <origin>".
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace varnel::host {

enum class SiteCapability { notifications, microphone, camera, clipboard_read, other };
enum class SiteAnswer { allow, deny };

// The engine's and the Permissions API's names: "notifications",
// "microphone", "camera", "clipboard-read"; any other name is `other`.
SiteCapability capability_from_name(std::string_view name);
std::string_view capability_name(SiteCapability capability);

struct RememberedAnswers {
  std::map<std::pair<std::string, SiteCapability>, SiteAnswer> answers; // by origin and capability
};

std::optional<SiteAnswer> find_answer(const RememberedAnswers& remembered, std::string_view origin,
                                      SiteCapability capability);
void remember(RememberedAnswers& remembered, std::string origin, SiteCapability capability, SiteAnswer answer);

// Lines that do not read as an answer (a damaged or hand-edited file) are
// dropped: the user is asked again rather than the shell refusing to start.
RememberedAnswers parse_remembered_answers(std::string_view text);
std::string serialise_remembered_answers(const RememberedAnswers& remembered);

} // namespace varnel::host
