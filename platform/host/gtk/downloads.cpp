/*
 * Steers each download of a network session through a partial file in the target folder to a free
 * final name. The handlers of one download share a Saving: the destination step fills in its
 * paths, a failure leaves its reason there, and the finishing step reads both to publish or clean
 * up, then notifies the desktop. The engine emits "finished" after "failed" too, so cleanup and
 * reporting sit in one place.
 */
#include "platform/host/gtk/downloads.hpp"

#include "platform/host/download_name.hpp"
#include "platform/os/error_report.hpp"

#include <fcntl.h>
#include <glib/gstdio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <optional>
#include <string>

namespace varnel::host::gtk {
namespace {

struct Saving {
  DesktopNotifications* notifications;
  std::string folder;
  std::string name;    // the safe name asked for; the final one may be numbered
  std::string partial; // where the bytes go until the download is complete
  // Set once, by the first thing that goes wrong; while empty, the bytes may be published.
  std::optional<std::string> failure;
};

std::string download_folder() {
  // GLib owns this string, so it is not freed; it is null when no download folder is configured,
  // and the built path below is ours to free.
  if (const char* folder = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD)) return folder;
  char* folder = g_build_filename(g_get_home_dir(), "Downloads", nullptr);
  std::string result = folder;
  g_free(folder);
  return result;
}

std::string in_folder(const std::string& folder, const std::string& name) { return folder + "/" + name; }

// Moves the complete file to the first free numbered name. Both ways refuse
// to replace an existing file, even one that appeared meanwhile.
std::optional<std::string> publish(const Saving& saving) {
  for (int n = 0; n < 10000; ++n) {
    const std::string name = numbered_download_name(saving.name, n);
    const std::string path = in_folder(saving.folder, name);
    if (renameat2(AT_FDCWD, saving.partial.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0) return name;
    if (errno == EINVAL || errno == ENOSYS) { // a file system without the flag
      // A hard link also fails with EEXIST when the name is taken, so the partial name is dropped
      // only once the final one exists.
      if (link(saving.partial.c_str(), path.c_str()) == 0) {
        g_unlink(saving.partial.c_str());
        return name;
      }
    }
    // errno comes from whichever call failed last. A taken name moves on to the next number, from
    // 0 up to 9999; any other error would recur, so it ends the search.
    if (errno != EEXIST) return std::nullopt;
  }
  return std::nullopt;
}

gboolean on_decide_destination(WebKitDownload* download, const char* suggested, gpointer data) {
  auto* saving = static_cast<Saving*>(data);
  saving->folder = download_folder();
  saving->name = safe_download_name(suggested ? suggested : "");
  if (g_mkdir_with_parents(saving->folder.c_str(), 0755) != 0) {
    // Recorded before cancelling, so that on_failed keeps this reason rather than the engine's
    // cancellation error.
    saving->failure = "cannot create " + saving->folder;
    webkit_download_cancel(download);
    return TRUE;
  }
  // A partial file of its own, created here so no other download takes it;
  // the engine then writes over this empty file.
  std::string partial = in_folder(saving->folder, saving->name + ".XXXXXX.part");
  // Replaces the XXXXXX in place, so the string then holds the real path. Being in the target
  // folder lets publish rename the file instead of copying it.
  int fd = g_mkstemp_full(partial.data(), O_WRONLY, 0644);
  if (fd < 0) {
    saving->failure = "cannot write in " + saving->folder;
    webkit_download_cancel(download);
    return TRUE;
  }
  close(fd);
  saving->partial = partial;
  // The file just created already exists, and the engine would otherwise refuse to write to it.
  webkit_download_set_allow_overwrite(download, TRUE);
  webkit_download_set_destination(download, saving->partial.c_str());
  return TRUE;
}

void on_failed(WebKitDownload*, GError* error, gpointer data) {
  auto* saving = static_cast<Saving*>(data);
  if (!saving->failure) saving->failure = error ? error->message : "unknown error";
}

void on_finished(WebKitDownload* download, gpointer data) {
  auto* saving = static_cast<Saving*>(data);
  std::optional<std::string> name;
  if (!saving->failure && !saving->partial.empty()) {
    name = publish(*saving);
    if (!name) saving->failure = "cannot move it into " + saving->folder;
  }
  // Without a published name the partial file is still there; with one, publish has already moved
  // it away.
  if (!saving->partial.empty() && !name) g_unlink(saving->partial.c_str());
  const std::string id = "download-" + std::to_string(reinterpret_cast<std::uintptr_t>(download));
  if (name) {
    notify_desktop(*saving->notifications, id, "transfer.complete", "Download finished", *name);
  } else {
    write_error_line("download failed", saving->name + ": " + *saving->failure);
    notify_desktop(*saving->notifications, id, "transfer.error", "Download failed", saving->name + ": " + *saving->failure);
  }
}

void on_download_started(WebKitNetworkSession*, WebKitDownload* download, gpointer data) {
  auto* saving = new Saving{static_cast<DesktopNotifications*>(data), {}, {}, {}, {}};
  // The download owns its Saving, so the handlers' data lives as long as the object that emits
  // their signals.
  g_object_set_data_full(G_OBJECT(download), "varnel-saving", saving,
                         [](gpointer p) { delete static_cast<Saving*>(p); });
  g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), saving);
  g_signal_connect(download, "failed", G_CALLBACK(on_failed), saving);
  g_signal_connect(download, "finished", G_CALLBACK(on_finished), saving);
}

} // namespace

void save_downloads(WebKitNetworkSession* session, DesktopNotifications& notifications, SignalConnections& owner) {
  owner.connect(session, "download-started", G_CALLBACK(on_download_started), &notifications);
}

} // namespace varnel::host::gtk
