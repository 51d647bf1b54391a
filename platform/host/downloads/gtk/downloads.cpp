#include "platform/host/downloads/gtk/downloads.hpp"

#include "platform/host/downloads/download_admission.hpp"
#include "platform/host/downloads/download_name.hpp"
#include "platform/host/downloads/download_progress.hpp"
#include "platform/host/gtk/gobject_ref.hpp"
#include "platform/os/error_report.hpp"
#include "platform/os/translation.hpp"

#include <fcntl.h>
#include <glib/gstdio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace varnel::host::gtk {

// One download the shell accepted, from its start until it ends.
struct Downloads::Saving {
  Downloads* owner = nullptr;
  GObjectRef<WebKitDownload> download;
  std::string id;      // of its notifications: how it ends replaces that it started
  std::string folder;
  std::string name;    // the safe name asked for; the final one may be numbered
  std::string partial; // where the bytes go until the download is complete
  std::optional<std::string> failure; // as the standard error says it
  std::string shown_failure;          // as the notification says it, in the user's language
  bool quiet = false;    // cancelled by the user, who needs no word of it
  gint64 last_data = 0;  // when bytes last came (monotonic)
  guint stall_timer = 0;
  SignalConnections signals;

  // The first failure holds; the error line keeps its English words.
  void fail(std::string logged, std::string shown) {
    if (failure) return;
    failure = std::move(logged);
    shown_failure = std::move(shown);
  }

  Saving() = default;
  Saving(const Saving&) = delete;
  Saving& operator=(const Saving&) = delete;
  ~Saving() {
    if (stall_timer) g_source_remove(stall_timer);
  }
};

namespace {

std::string printed(const char* format, const std::string& value) {
  char* text = g_strdup_printf(format, value.c_str());
  std::string result = text;
  g_free(text);
  return result;
}

constexpr const char* VIEW_STARTS = "varnel-download-starts";
constexpr const char* CANCEL_ACTION = "cancel-download";
// A launcher redraws its bar for each update; four a second look smooth.
constexpr guint PROGRESS_INTERVAL_MS = 250;
// How long an ending program waits for the engine to stop its downloads.
constexpr guint CANCEL_WAIT_MS = 3000;
// A download that receives nothing for this long has stalled: the engine does
// not notice a connection that dropped, and would wait, and hold the
// application, for good.
constexpr guint STALL_SECONDS = 60;

// What a view's frames lately navigated to. The engine tells whether the user
// started a navigation (a server's redirect keeps the word of the navigation
// it carries on), and whether a response is the top-level frame's, but hands
// the download over with its address alone.
struct ViewStarts {
  const PermissionSet* permissions;
  DownloadAdmission admission;
  RecentNavigations gestures;  // started by the user
  RecentNavigations responses; // the top-level frame's own
};

const char* request_uri(WebKitURIRequest* request) { return request ? webkit_uri_request_get_uri(request) : nullptr; }

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer data) {
  auto& starts = *static_cast<ViewStarts*>(data);
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    if (const char* uri = request_uri(webkit_navigation_action_get_request(action))) {
      starts.gestures.remember(uri, webkit_navigation_action_is_user_gesture(action));
    }
  } else if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
    auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
    if (const char* uri = request_uri(webkit_response_policy_decision_get_request(response))) {
      starts.responses.remember(uri, webkit_response_policy_decision_is_main_frame_main_resource(response));
    }
  }
  return FALSE; // only watching: the other handlers decide
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  if (event != WEBKIT_LOAD_COMMITTED) return;
  auto& starts = *static_cast<ViewStarts*>(data);
  const char* uri = webkit_web_view_get_uri(view);
  starts.admission = DownloadAdmission(*starts.permissions, uri ? uri : "");
}

// Whether the page that started `download` may: its own top-level document
// (a few times), or the user's click. A download that follows no response
// (a link's download attribute) comes with no word on its frame.
bool admitted(WebKitDownload* download) {
  WebKitWebView* view = webkit_download_get_web_view(download);
  auto* starts = view ? static_cast<ViewStarts*>(g_object_get_data(G_OBJECT(view), VIEW_STARTS)) : nullptr;
  if (!starts) return false;
  const char* uri = request_uri(webkit_download_get_request(download));
  if (!uri) return false;
  const std::optional<bool> top_level = starts->responses.recall(uri);
  return starts->admission.admit(
      {.user_gesture = starts->gestures.recall(uri).value_or(false),
       .frame = !top_level ? DownloadFrame::unknown : *top_level ? DownloadFrame::top_level : DownloadFrame::sub_frame,
       .url = uri});
}

std::string download_folder() {
  if (const char* folder = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD)) return folder;
  char* folder = g_build_filename(g_get_home_dir(), "Downloads", nullptr);
  std::string result = folder;
  g_free(folder);
  return result;
}

std::string in_folder(const std::string& folder, const std::string& name) { return folder + "/" + name; }

// Errors by which a file system says it lacks a call, rather than refusing this move.
bool unsupported(int error) {
  return error == EINVAL || error == ENOSYS || error == ENOTSUP || error == EOPNOTSUPP || error == EPERM;
}

// Moves `from` to `to` unless `to` exists, even if it appeared meanwhile; 0 or
// an errno. Some file systems (sshfs, rclone) have neither renameat2's flag nor
// hard links: there the name is claimed first, a new empty file that only
// this call can have made, and the file moves over its own claim.
int move_without_replacing(const std::string& from, const std::string& to) {
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (!unsupported(errno)) return errno;
  if (link(from.c_str(), to.c_str()) == 0) {
    g_unlink(from.c_str());
    return 0;
  }
  if (!unsupported(errno)) return errno;
  const int claim = open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (claim < 0) return errno;
  close(claim);
  if (rename(from.c_str(), to.c_str()) == 0) return 0;
  const int error = errno;
  g_unlink(to.c_str());
  return error;
}

struct Published {
  std::optional<std::string> name;
  std::string problem;
  std::string shown_problem; // in the user's language
};

// Moves the complete file to the first free numbered name.
Published publish(const std::string& folder, const std::string& name, const std::string& partial) {
  for (int n = 0; n < 10000; ++n) {
    const std::string numbered = numbered_download_name(name, n);
    const int error = move_without_replacing(partial, in_folder(folder, numbered));
    if (error == 0) return {numbered, {}, {}};
    if (error != EEXIST) return {std::nullopt, strerrordesc_np(error), g_strerror(error)};
  }
  return {std::nullopt, "every numbered name is taken", _("every numbered name is taken")};
}

std::string engine_file(const std::string& partial) { return partial + ".wkdownload"; }

// The partial file and the engine's own beside it.
void remove_partial(const std::string& partial) {
  if (partial.empty()) return;
  g_unlink(partial.c_str());
  g_unlink(engine_file(partial).c_str());
}

// The length the site said of the file, or 0 when it said none of the file
// itself: a body compressed on the way (Content-Encoding) has the length of
// the compressed bytes, and the engine saves them uncompressed.
guint64 expected_length(WebKitDownload* download) {
  WebKitURIResponse* response = webkit_download_get_response(download);
  if (!response) return 0;
  SoupMessageHeaders* headers = webkit_uri_response_get_http_headers(response);
  if (headers && soup_message_headers_get_one(headers, "Content-Encoding")) return 0;
  return webkit_uri_response_get_content_length(response);
}

// Whether every byte is in the partial file, whatever the engine said last:
// it may finish a download just as that is cancelled. The engine writes into
// a file of its own beside the partial file and moves it over the partial
// file once all is in, so bytes there, and nothing beside them, are complete.
bool bytes_all_there(WebKitDownload* download, const std::string& partial) {
  if (partial.empty() || g_file_test(engine_file(partial).c_str(), G_FILE_TEST_EXISTS)) return false;
  GStatBuf file;
  if (g_stat(partial.c_str(), &file) != 0 || file.st_size == 0) return false;
  const guint64 expected = expected_length(download);
  return expected == 0 || static_cast<guint64>(file.st_size) == expected;
}

// Cancels a download that no handler of ours follows any longer. Until the
// cancel lands, the engine's own handler must not pick a file in the
// download folder.
void cancel_unfollowed(WebKitDownload* download) {
  g_signal_connect(download, "decide-destination",
                   G_CALLBACK(+[](WebKitDownload*, const char*, gpointer) -> gboolean { return TRUE; }), nullptr);
  webkit_download_cancel(download);
}

} // namespace

Downloads::Downloads(const PermissionSet& permissions, DesktopNotifications& notifications)
    : permissions_(permissions), notifications_(notifications) {}

Downloads::~Downloads() {
  if (progress_timer_) g_source_remove(progress_timer_);
  if (cancel_timer_) g_source_remove(cancel_timer_);
  signals_.disconnect_all();
  for (auto& saving : running_) {
    saving->signals.disconnect_all();
    cancel_unfollowed(saving->download.get());
    // Complete: kept under its partial name.
    if (!bytes_all_there(saving->download.get(), saving->partial)) remove_partial(saving->partial);
    g_application_release(application_);
  }
  running_.clear();
}

void Downloads::start(WebKitNetworkSession* session, GApplication* application, const std::string& identifier) {
  application_ = application;
  launcher_uri_ = "application://" + identifier + ".desktop";
  signals_.connect(session, "download-started", G_CALLBACK(on_download_started), this);
  // The "Downloading" notification's button.
  GObjectRef action(g_simple_action_new(CANCEL_ACTION, G_VARIANT_TYPE_STRING));
  signals_.connect(action.get(), "activate", G_CALLBACK(on_cancel), this);
  g_action_map_add_action(G_ACTION_MAP(application), G_ACTION(action.get()));
}

void Downloads::watch(WebKitWebView* view, SignalConnections& owner) {
  auto* starts = new ViewStarts{&permissions_, {}, {}, {}};
  g_object_set_data_full(G_OBJECT(view), VIEW_STARTS, starts, [](gpointer p) { delete static_cast<ViewStarts*>(p); });
  owner.connect(view, "decide-policy", G_CALLBACK(on_decide_policy), starts);
  owner.connect(view, "load-changed", G_CALLBACK(on_load_changed), starts);
}

void Downloads::on_download_started(WebKitNetworkSession*, WebKitDownload* download, gpointer self) {
  auto& downloads = *static_cast<Downloads*>(self);
  if (downloads.after_cancel_ || !admitted(download)) {
    cancel_unfollowed(download); // refused without a word
    return;
  }
  auto saving = std::make_unique<Saving>();
  saving->owner = &downloads;
  saving->download = share(download);
  saving->id = "download-" + std::to_string(++downloads.started_);
  saving->signals.connect(download, "decide-destination", G_CALLBACK(on_decide_destination), saving.get());
  saving->signals.connect(download, "received-data", G_CALLBACK(on_received_data), saving.get());
  saving->signals.connect(download, "failed", G_CALLBACK(on_failed), saving.get());
  saving->signals.connect(download, "finished", G_CALLBACK(on_finished), saving.get());
  saving->last_data = g_get_monotonic_time();
  saving->stall_timer = g_timeout_add_seconds(STALL_SECONDS, on_stall_check, saving.get());
  downloads.running_.push_back(std::move(saving));
  // The application lives on after its last window until this ends.
  g_application_hold(downloads.application_);
  downloads.progress_changed();
}

gboolean Downloads::on_decide_destination(WebKitDownload* download, const char* suggested, gpointer data) {
  auto& saving = *static_cast<Saving*>(data);
  saving.folder = download_folder();
  saving.name = safe_download_name(suggested ? suggested : "");
  if (g_mkdir_with_parents(saving.folder.c_str(), 0755) != 0) {
    saving.fail("cannot create " + saving.folder, printed(_("cannot create %s"), saving.folder));
    webkit_download_cancel(download);
    return TRUE;
  }
  // A partial file of its own, created here so no other download takes it;
  // the engine then writes over this empty file.
  std::string partial = in_folder(saving.folder, saving.name + ".XXXXXX.part");
  const int fd = g_mkstemp_full(partial.data(), O_WRONLY, 0644);
  if (fd < 0) {
    saving.fail("cannot write in " + saving.folder, printed(_("cannot write in %s"), saving.folder));
    webkit_download_cancel(download);
    return TRUE;
  }
  close(fd);
  saving.partial = partial;
  webkit_download_set_allow_overwrite(download, TRUE);
  webkit_download_set_destination(download, saving.partial.c_str());
  notify_desktop(saving.owner->notifications_, saving.id, "transfer", _("Downloading"), saving.name,
                 NotificationButton{_("Cancel"), std::string("app.") + CANCEL_ACTION, saving.id});
  return TRUE;
}

void Downloads::on_received_data(WebKitDownload*, guint64, gpointer data) {
  auto& saving = *static_cast<Saving*>(data);
  saving.last_data = g_get_monotonic_time();
  saving.owner->progress_changed();
}

gboolean Downloads::on_stall_check(gpointer data) {
  auto& saving = *static_cast<Saving*>(data);
  constexpr gint64 bound = gint64{STALL_SECONDS} * G_USEC_PER_SEC;
  const gint64 quiet = g_get_monotonic_time() - saving.last_data;
  if (quiet < bound) {
    const auto left = static_cast<guint>((bound - quiet + G_USEC_PER_SEC - 1) / G_USEC_PER_SEC);
    saving.stall_timer = g_timeout_add_seconds(left, on_stall_check, &saving);
    return G_SOURCE_REMOVE;
  }
  saving.stall_timer = 0;
  saving.fail("nothing was received for a minute", _("nothing was received for a minute"));
  saving.owner->abandon(saving, {});
  return G_SOURCE_REMOVE;
}

void Downloads::on_cancel(GSimpleAction*, GVariant* parameter, gpointer self) {
  auto& downloads = *static_cast<Downloads*>(self);
  const std::string_view id = g_variant_get_string(parameter, nullptr);
  auto found = std::ranges::find(downloads.running_, id, [](const auto& s) { return std::string_view(s->id); });
  if (found == downloads.running_.end()) return; // ended meanwhile
  (*found)->quiet = true;
  downloads.abandon(**found, "cancelled");
}

void Downloads::on_failed(WebKitDownload*, GError* error, gpointer data) {
  auto& saving = *static_cast<Saving*>(data);
  // The engine's message comes in the user's language already.
  if (error && error->message) {
    saving.fail(error->message, error->message);
  } else {
    saving.fail("unknown error", _("unknown error"));
  }
}

void Downloads::on_finished(WebKitDownload*, gpointer data) {
  auto& saving = *static_cast<Saving*>(data);
  saving.owner->finish(saving);
}

// Ends `saving` now, without waiting for the engine to answer its cancel.
void Downloads::abandon(Saving& saving, std::string reason) {
  saving.signals.disconnect_all();
  saving.fail(reason, reason);
  cancel_unfollowed(saving.download.get());
  finish(saving);
}

void Downloads::finish(Saving& saving) {
  const std::string name = saving.name.empty() ? "download" : saving.name;
  const std::string shown_name = saving.name.empty() ? _("download") : saving.name;
  if (!saving.partial.empty() && (!saving.failure || bytes_all_there(saving.download.get(), saving.partial))) {
    const Published published = publish(saving.folder, saving.name, saving.partial);
    if (published.name) {
      notify_desktop(notifications_, saving.id, "transfer.complete", _("Download finished"), *published.name);
    } else {
      // Complete: never thrown away. The user is told where it is.
      write_error_line("download kept under its partial name", saving.partial + ": " + published.problem);
      char* text = g_strdup_printf(_("Saved as %s: it could not be named %s (%s)"), saving.partial.c_str(),
                                   shown_name.c_str(), published.shown_problem.c_str());
      notify_desktop(notifications_, saving.id, "transfer.complete", _("Download finished"), text);
      g_free(text);
    }
  } else if (saving.quiet) {
    remove_partial(saving.partial);
    withdraw_desktop_notification(notifications_, saving.id);
  } else {
    remove_partial(saving.partial);
    // The engine may end a download that never had a destination.
    saving.fail("it was given no destination", _("it was given no destination"));
    write_error_line("download failed", name + ": " + *saving.failure);
    // Translators: the file's name, then why its download failed.
    char* text = g_strdup_printf(_("%s: %s"), shown_name.c_str(), saving.shown_failure.c_str());
    notify_desktop(notifications_, saving.id, "transfer.error", _("Download failed"), text);
    g_free(text);
  }
  std::erase_if(running_, [&saving](const auto& s) { return s.get() == &saving; });
  g_application_release(application_);
  progress_changed();
  if (running_.empty() && after_cancel_) {
    if (cancel_timer_) g_source_remove(std::exchange(cancel_timer_, 0));
    std::exchange(after_cancel_, nullptr)();
  }
}

void Downloads::cancel_all(std::function<void()> done) {
  if (running_.empty()) {
    show_progress();
    done();
    return;
  }
  after_cancel_ = std::move(done);
  std::vector<GObjectRef<WebKitDownload>> cancelled;
  for (auto& saving : running_) {
    // What is complete by the time the engine answers is kept all the same.
    saving->fail("the program ended before it was complete", _("the program ended before it was complete"));
    cancelled.push_back(share(saving->download.get()));
  }
  cancel_timer_ = g_timeout_add(CANCEL_WAIT_MS, [](gpointer self) {
    // The engine did not answer: each ends as the engine would have ended it.
    auto& downloads = *static_cast<Downloads*>(self);
    downloads.cancel_timer_ = 0;
    while (!downloads.running_.empty()) downloads.abandon(*downloads.running_.front(), {});
    return G_SOURCE_REMOVE;
  }, this);
  for (auto& download : cancelled) webkit_download_cancel(download.get());
}

void Downloads::progress_changed() {
  if (running_.empty()) {
    if (progress_timer_) g_source_remove(std::exchange(progress_timer_, 0));
    show_progress();
    return;
  }
  if (progress_timer_) return;
  progress_timer_ = g_timeout_add(PROGRESS_INTERVAL_MS, [](gpointer self) {
    auto& downloads = *static_cast<Downloads*>(self);
    downloads.progress_timer_ = 0;
    downloads.show_progress();
    return G_SOURCE_REMOVE;
  }, this);
}

// The launcher entry's progress (com.canonical.Unity.LauncherEntry), which
// docks and task managers draw on the application's icon.
void Downloads::show_progress() {
  std::vector<DownloadProgress> progress;
  for (const auto& saving : running_) {
    WebKitDownload* download = saving->download.get();
    WebKitURIResponse* response = webkit_download_get_response(download);
    progress.push_back({.received = webkit_download_get_received_data_length(download),
                        .expected = response ? webkit_uri_response_get_content_length(response) : 0,
                        .estimate = webkit_download_get_estimated_progress(download)});
  }
  const std::optional<double> figure = combined_progress(progress);
  const double shown = figure ? std::round(*figure * 1000) / 1000 : 0;
  if (!figure && !progress_shown_) return;
  if (figure && progress_shown_ && shown == last_progress_) return;
  progress_shown_ = figure.has_value();
  last_progress_ = shown;
  GDBusConnection* bus = application_ ? g_application_get_dbus_connection(application_) : nullptr;
  if (!bus) return;
  GVariantBuilder properties;
  g_variant_builder_init(&properties, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&properties, "{sv}", "progress", g_variant_new_double(shown));
  g_variant_builder_add(&properties, "{sv}", "progress-visible", g_variant_new_boolean(figure.has_value()));
  g_dbus_connection_emit_signal(bus, nullptr, "/com/canonical/unity/launcherentry/varnel",
                                "com.canonical.Unity.LauncherEntry", "Update",
                                g_variant_new("(sa{sv})", launcher_uri_.c_str(), &properties), nullptr);
}

} // namespace varnel::host::gtk
