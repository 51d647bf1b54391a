// The user's answers to capability prompts, per origin, as kept in the
// profile: one line per answer, "<allow|deny> <capability> <origin>".
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace varnel::host {

enum class SiteCapability { notifications, microphone, camera, clipboard_read, screen, other };
enum class SiteAnswer { allow, deny };

// The engine's and the Permissions API's names: "notifications",
// "microphone", "camera", "clipboard-read", "display-capture"; any other name
// is `other`.
SiteCapability capability_from_name(std::string_view name);
std::string_view capability_name(SiteCapability capability);

// Whether an answer for the capability is kept. Screen sharing is asked each
// time, as browsers do: a page must never get the screen later without the
// user seeing it asked.
bool is_remembered(SiteCapability capability);

// What the file was when its answers were last read, cheap to take again:
// any change means that someone (another shell, the user) has written it
// since. A new save is a new file, so it changes the identity as well.
struct FileStamp {
  int missing = 0; // 0, or why there was nothing to look at (no such file, say)
  std::uint64_t device = 0;
  std::uint64_t identity = 0; // the inode
  std::uint64_t size = 0;
  std::int64_t modified = 0; // nanoseconds
  std::int64_t changed = 0;  // of the file's status, which no one can set back
  bool operator==(const FileStamp&) const = default;
};

struct RememberedAnswers {
  using Key = std::pair<std::string, SiteCapability>; // origin and capability
  std::map<Key, SiteAnswer> answers;                  // what decides: the file's, with this shell's over them
  std::map<Key, SiteAnswer> unsaved;                  // given here and not yet in the file
  std::optional<FileStamp> read;                      // the file as `answers` last took it in
};

std::optional<SiteAnswer> find_answer(const RememberedAnswers& remembered, std::string_view origin,
                                      SiteCapability capability);
// Counts at once, and is kept until saved; an answer that is not remembered
// is dropped.
void remember(RememberedAnswers& remembered, std::string origin, SiteCapability capability, SiteAnswer answer);

// Lines that do not read as an answer (a damaged or hand-edited file), or
// answer for a capability that is not remembered, are dropped: the user is
// asked again rather than the shell refusing to start.
// Lines may end in CRLF, and the text may open with a byte order mark.
RememberedAnswers parse_remembered_answers(std::string_view text);
std::string serialise_remembered_answers(const RememberedAnswers& remembered);

// The file's text with `given` set over it: their lines replace the ones
// that answered the same question, and every other line stays as it was,
// also one this version cannot read.
std::string merge_remembered_answers(std::string_view text, const std::map<RememberedAnswers::Key, SiteAnswer>& given);

// The answers file, shared by every shell started on the profile. On failure,
// the system's description of the error.
//
// Load: an absent file holds no answers; one that cannot be read is an error
// and leaves `remembered` as it was.
std::optional<std::string> load_remembered_answers(const std::string& path, RememberedAnswers& remembered);
// Before every decision: loads the file again if it has changed since it was
// last read, so that the latest answer counts, whichever shell gave it.
// Otherwise it costs one stat. A file that cannot be read is reported once,
// not again until it changes; the answers known until then still count.
std::optional<std::string> refresh_remembered_answers(const std::string& path, RememberedAnswers& remembered);
// Save: under a lock on "<path>.lock", reads the file again, sets the unsaved
// answers over what it holds now (another shell may have saved since), and
// replaces it whole through a temporary file. `remembered` then holds the
// file's answers. A file that cannot be read is never saved over: the
// answers stay unsaved, and the next save tries again.
std::optional<std::string> save_remembered_answers(const std::string& path, RememberedAnswers& remembered);

} // namespace varnel::host
