#include "platform/host/permissions/gtk/permission_prompts.hpp"

#include "platform/host/permissions/site_permission.hpp"
#include "platform/host/windows/gtk/question_window.hpp"
#include "platform/host/windows/gtk/window_raise.hpp"
#include "platform/os/error_report.hpp"
#include "platform/os/translation.hpp"

#include <gtk/gtk.h>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace varnel::host::gtk {
namespace {

using enum SiteCapability;

std::vector<SiteCapability> capabilities_of(WebKitPermissionRequest* request) {
  if (WEBKIT_IS_NOTIFICATION_PERMISSION_REQUEST(request)) return {notifications};
  if (WEBKIT_IS_CLIPBOARD_PERMISSION_REQUEST(request)) return {clipboard_read};
  if (WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) {
    auto* media = WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request);
    if (webkit_user_media_permission_is_for_display_device(media)) return {screen};
    std::vector<SiteCapability> asked;
    if (webkit_user_media_permission_is_for_audio_device(media)) asked.push_back(microphone);
    if (webkit_user_media_permission_is_for_video_device(media)) asked.push_back(camera);
    return asked;
  }
  return {other}; // geolocation, pointer lock, device info, media keys, storage access...
}

std::string question(const std::string& origin, const std::vector<SiteCapability>& asked) {
  const bool mic = std::ranges::find(asked, microphone) != asked.end();
  const bool cam = std::ranges::find(asked, camera) != asked.end();
  // Translators: %s is the asking origin, as "https://example.com". In a
  // language written right to left, set it apart with U+2068 before and
  // U+2069 after, so that it reads as in the address bar.
  const char* format = mic && cam ? _("Allow %s to use your microphone and camera?")
                       : mic      ? _("Allow %s to use your microphone?")
                       : cam      ? _("Allow %s to use your camera?")
                       : asked.front() == screen        ? _("Allow %s to share your screen?")
                       : asked.front() == notifications ? _("Allow %s to show notifications?")
                                                        : _("Allow %s to read your clipboard?");
  char* text = g_strdup_printf(format, origin.c_str());
  std::string result = text;
  g_free(text);
  return result;
}

void save(PermissionPrompts& prompts) {
  char* folder = g_path_get_dirname(prompts.file.c_str());
  g_mkdir_with_parents(folder, 0700);
  g_free(folder);
  // Unsaved answers still count in this run, and go with the next save.
  if (auto error = save_remembered_answers(prompts.file, prompts.remembered)) {
    write_error_line("failed to save permission answers", *error);
  }
}

// Every decision follows the latest answer in the file: another shell on the
// profile may have given one since this shell last looked.
const RememberedAnswers& latest(PermissionPrompts& prompts) {
  if (auto error = refresh_remembered_answers(prompts.file, prompts.remembered)) {
    write_error_line("failed to read permission answers", *error);
  }
  return prompts.remembered;
}

// Input to a prompt counts only once it has had the focus this long: a key
// meant for another window, or a click already on its way, must not answer a
// question that nobody has read. Browsers wait about as long.
constexpr guint READING_MS = 500;

struct Pending {
  PermissionPrompts* prompts = nullptr;
  WebKitPermissionRequest* request = nullptr; // held until answered
  std::string origin;
  std::vector<SiteCapability> asked;
  bool answered = false;
  bool readable = false; // the prompt has had the focus for READING_MS
  guint reading = 0;
  SignalConnections signals; // on the prompt's parent
};

// Also when the prompt goes with its window unanswered: the page gets a "no".
void drop(gpointer data) {
  std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
  if (pending->reading) g_source_remove(pending->reading);
  if (!pending->answered) webkit_permission_request_deny(pending->request);
  g_object_unref(pending->request);
}

Pending& pending_of(GtkWindow* prompt) {
  return *static_cast<Pending*>(g_object_get_data(G_OBJECT(prompt), "varnel-pending"));
}

void on_prompt_active(GtkWindow* prompt, GParamSpec*, gpointer) {
  Pending& pending = pending_of(prompt);
  if (!gtk_window_is_active(prompt) || pending.readable || pending.reading) return;
  pending.reading = g_timeout_add(
      READING_MS,
      [](gpointer data) -> gboolean {
        Pending& pending = pending_of(GTK_WINDOW(data));
        pending.reading = 0;
        pending.readable = true;
        return G_SOURCE_REMOVE;
      },
      prompt);
}

// The user comes to the window that asks: the prompt shows, and takes the focus.
void on_parent_active(GtkWindow* parent, GParamSpec*, gpointer prompt) {
  if (!gtk_window_is_active(parent) || gtk_widget_get_visible(GTK_WIDGET(prompt))) return;
  gtk_window_present(GTK_WINDOW(prompt));
}

// Keys, clicks and Escape count only once the prompt is readable.
void answer(GtkWindow* prompt, SiteAnswer given) {
  auto* pending = &pending_of(prompt);
  if (!pending->readable) return;
  for (SiteCapability capability : pending->asked) {
    remember(pending->prompts->remembered, pending->origin, capability, given);
  }
  // A question asked each time leaves the file alone.
  if (!pending->prompts->remembered.unsaved.empty()) save(*pending->prompts);
  if (given == SiteAnswer::allow) {
    webkit_permission_request_allow(pending->request);
  } else {
    webkit_permission_request_deny(pending->request);
  }
  pending->answered = true;
  gtk_window_destroy(prompt);
}

void on_allow(GtkButton*, gpointer prompt) { answer(GTK_WINDOW(prompt), SiteAnswer::allow); }
void on_deny(GtkButton*, gpointer prompt) { answer(GTK_WINDOW(prompt), SiteAnswer::deny); }

// Closed without an answer (Escape, the window manager, its parent going),
// it denies this once and asks again next time.
void ask(WebKitWebView* view, std::unique_ptr<Pending> pending) {
  auto* parent = GTK_WINDOW(gtk_widget_get_root(GTK_WIDGET(view)));
  const std::string text = question(pending->origin, pending->asked);
  const bool kept = std::ranges::all_of(pending->asked, is_remembered);
  GtkWindow* prompt = new_question_window(
      parent, text.c_str(), kept ? _("Your answer is remembered for this site.") : _("You will be asked again each time."),
      {_("_Deny"), G_CALLBACK(on_deny)}, {_("_Allow"), G_CALLBACK(on_allow)});
  g_object_set_data_full(G_OBJECT(prompt), "varnel-pending", pending.release(), drop);
  g_signal_connect(prompt, "notify::is-active", G_CALLBACK(on_prompt_active), nullptr);
  g_signal_connect(prompt, "destroy", G_CALLBACK(+[](GtkWidget* prompt, gpointer) {
                     pending_of(GTK_WINDOW(prompt)).signals.disconnect_all();
                   }),
                   nullptr);
  g_signal_connect(prompt, "close-request", G_CALLBACK(+[](GtkWindow* prompt, gpointer) -> gboolean {
                     return !pending_of(prompt).readable;
                   }),
                   nullptr);

  // Asked while the user works in another program, the prompt waits for them
  // to come to the shell, and its window asks for their attention meanwhile
  // where it can (X11): it must not take the keys they are typing elsewhere.
  if (parent && !gtk_window_is_active(parent)) {
    pending_of(prompt).signals.connect(parent, "notify::is-active", G_CALLBACK(on_parent_active), prompt);
    raise_window(parent);
    return;
  }
  gtk_window_present(prompt);
}

gboolean on_permission_request(WebKitWebView* view, WebKitPermissionRequest* request, gpointer data) {
  auto& prompts = *static_cast<PermissionPrompts*>(data);
  const char* uri = webkit_web_view_get_uri(view);
  const std::string page = uri ? uri : "";
  const std::vector<SiteCapability> asked = capabilities_of(request);
  // The request does not say which frame asked. WebKitGTK 2.50 refuses
  // notifications to cross-origin frames itself, and capture too without the
  // frame's "allow" attribute (see the sub-frame tests); what arrives is
  // judged as the top-level page, whose principal a same-origin frame shares.
  switch (decide_site_permission(*prompts.permissions, page, asked, true, latest(prompts))) {
    case SiteDecision::allow: webkit_permission_request_allow(request); return TRUE;
    case SiteDecision::deny: webkit_permission_request_deny(request); return TRUE;
    case SiteDecision::prompt: break;
  }
  auto origin = promptable_origin(*prompts.permissions, page);
  auto pending = std::make_unique<Pending>();
  pending->prompts = &prompts;
  pending->request = WEBKIT_PERMISSION_REQUEST(g_object_ref(request));
  pending->origin = *origin;
  pending->asked = asked;
  ask(view, std::move(pending));
  return TRUE;
}

std::string origin_text(WebKitSecurityOrigin* origin) {
  char* text = webkit_security_origin_to_string(origin);
  std::string result = text ? text : "";
  g_free(text);
  return result;
}

gboolean on_query_permission_state(WebKitWebView* view, WebKitPermissionStateQuery* query, gpointer data) {
  auto& prompts = *static_cast<PermissionPrompts*>(data);
  const char* uri = webkit_web_view_get_uri(view);
  const std::string page = uri ? uri : "";
  const std::string asking = origin_text(webkit_permission_state_query_get_security_origin(query));
  const auto top = promptable_origin(*prompts.permissions, page);
  const SiteCapability capability[] = {capability_from_name(webkit_permission_state_query_get_name(query))};
  // Asked by another origin than the top-level page's: a sub-frame.
  const bool main_frame = top && *top == asking;
  WebKitPermissionState state = WEBKIT_PERMISSION_STATE_DENIED;
  switch (decide_site_permission(*prompts.permissions, page, capability, main_frame, latest(prompts))) {
    case SiteDecision::allow: state = WEBKIT_PERMISSION_STATE_GRANTED; break;
    case SiteDecision::deny: state = WEBKIT_PERMISSION_STATE_DENIED; break;
    case SiteDecision::prompt: state = WEBKIT_PERMISSION_STATE_PROMPT; break;
  }
  webkit_permission_state_query_finish(query, state);
  return TRUE;
}

GList* security_origins(PermissionPrompts& prompts, SiteAnswer wanted) {
  GList* origins = nullptr;
  for (const auto& [key, answer] : latest(prompts).answers) {
    if (key.second != notifications || answer != wanted) continue;
    if (!promptable_origin(*prompts.permissions, key.first)) continue;
    if (WebKitSecurityOrigin* origin = webkit_security_origin_new_for_uri(key.first.c_str())) {
      origins = g_list_prepend(origins, origin);
    }
  }
  return origins;
}

// For each new web process; one already running keeps what it was given.
void on_initialize_notification_permissions(WebKitWebContext* context, gpointer data) {
  auto& prompts = *static_cast<PermissionPrompts*>(data);
  GList* allowed = security_origins(prompts, SiteAnswer::allow);
  GList* denied = security_origins(prompts, SiteAnswer::deny);
  webkit_web_context_initialize_notification_permissions(context, allowed, denied);
  g_list_free_full(allowed, reinterpret_cast<GDestroyNotify>(webkit_security_origin_unref));
  g_list_free_full(denied, reinterpret_cast<GDestroyNotify>(webkit_security_origin_unref));
}

} // namespace

void start_permission_prompts(PermissionPrompts& prompts, WebKitWebContext* context, SignalConnections& owner) {
  if (auto error = load_remembered_answers(prompts.file, prompts.remembered)) {
    write_error_line("failed to read permission answers", *error);
  }
  owner.connect(context, "initialize-notification-permissions", G_CALLBACK(on_initialize_notification_permissions),
                &prompts);
}

bool may_notify(PermissionPrompts& prompts, WebKitWebView* view) {
  const char* uri = webkit_web_view_get_uri(view);
  WebKitSecurityOrigin* origin = uri ? webkit_security_origin_new_for_uri(uri) : nullptr;
  if (!origin) return false;
  const std::string name = origin_text(origin);
  webkit_security_origin_unref(origin);
  return find_answer(latest(prompts), name, SiteCapability::notifications) == SiteAnswer::allow;
}

void watch_permission_requests(PermissionPrompts& prompts, WebKitWebView* view, SignalConnections& owner) {
  owner.connect(view, "permission-request", G_CALLBACK(on_permission_request), &prompts);
  owner.connect(view, "query-permission-state", G_CALLBACK(on_query_permission_state), &prompts);
}

} // namespace varnel::host::gtk
