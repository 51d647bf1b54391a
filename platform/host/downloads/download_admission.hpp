// Which downloads a page may start. A download writes into the user's folder,
// so only the service's own top-level page may start one by itself, and only a
// few per document; anything else needs the user's click. The rest are
// refused without a word: a page that floods must not flood the desktop too.
#pragma once

#include "config/permission_set.hpp"

#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace varnel::host {

// Downloads one top-level document may start without a click. A chat page
// saves a file when the user asks, in the click's handler; the engine forgets
// the click when the page first waits on the network, so a save after a fetch
// (an export, a decrypted attachment) arrives without one. Three covers a
// page that saves a few such files in a row; beyond that a page is looping.
inline constexpr int DOWNLOADS_WITHOUT_CLICK = 3;

// Which frame's navigation became the download. A link's download attribute
// starts one without a word on its frame.
enum class DownloadFrame { top_level, sub_frame, unknown };

// How a download came about, as far as the engine tells.
struct DownloadStart {
  bool user_gesture = false; // a user's click (or key) started it
  DownloadFrame frame = DownloadFrame::unknown;
  std::string_view url; // what is downloaded
};

// The admission of one top-level document's downloads; start a new one when
// the window commits another document.
class DownloadAdmission {
 public:
  DownloadAdmission() = default;
  DownloadAdmission(const PermissionSet& set, std::string_view page_url);

  // Whether to accept the download; counts it if it came without a click.
  bool admit(const DownloadStart& start);

 private:
  std::string origin_; // the top-level page's, if it is the service's
  int without_click_ = 0;
};

// What a view's frames lately asked for, by address: whether the user's click
// started the navigation, or whether the response was the top-level frame's.
// The engine hands a download over with its address alone, so an address that
// came about more than once answers with the least any time was granted: a
// frame that navigates where the user's click goes borrows nothing.
class RecentNavigations {
 public:
  static constexpr std::size_t REMEMBERED = 16;

  void remember(std::string_view url, bool granted);
  // nullopt when `url` is not among the last REMEMBERED.
  std::optional<bool> recall(std::string_view url) const;

 private:
  std::deque<std::pair<std::string, bool>> entries_; // the latest first
};

} // namespace varnel::host
