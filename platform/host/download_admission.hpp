// Which downloads a page may start. A download writes into the user's folder,
// so only the service's own top-level page may start one by itself, and only a
// few per document; anything else needs the user's click. The rest are
// refused without a word: a page that floods must not flood the desktop too.
#pragma once

#include "config/permission_set.hpp"

#include <string>
#include <string_view>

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

} // namespace varnel::host
