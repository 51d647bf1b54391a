#include "platform/host/downloads/download_admission.hpp"

#include "platform/host/permissions/site_permission.hpp"
#include "platform/url/url.hpp"

namespace varnel::host {
namespace {

// A download attribute is honoured only for an address of the frame's own
// origin (a blob's too): one of the page's origin comes from the page itself
// or from a frame of its origin, which is the page's own code.
bool of_origin(std::string_view url, const std::string& origin) {
  auto parsed = url::parse(url);
  return parsed && parsed->origin() == origin;
}

} // namespace

DownloadAdmission::DownloadAdmission(const PermissionSet& set, std::string_view page_url)
    : origin_(promptable_origin(set, page_url).value_or("")) {}

bool DownloadAdmission::admit(const DownloadStart& start) {
  if (start.user_gesture) return true;
  if (origin_.empty() || without_click_ >= DOWNLOADS_WITHOUT_CLICK) return false;
  const bool by_the_page = start.frame == DownloadFrame::top_level ||
                           (start.frame == DownloadFrame::unknown && of_origin(start.url, origin_));
  if (!by_the_page) return false;
  ++without_click_;
  return true;
}

void RecentNavigations::remember(std::string_view url, bool granted) {
  entries_.emplace_front(url, granted);
  if (entries_.size() > REMEMBERED) entries_.pop_back();
}

std::optional<bool> RecentNavigations::recall(std::string_view url) const {
  std::optional<bool> granted;
  for (const auto& [address, value] : entries_) {
    if (address == url) granted = granted.value_or(true) && value;
  }
  return granted;
}

} // namespace varnel::host
