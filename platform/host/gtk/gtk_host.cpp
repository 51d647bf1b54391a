#include "platform/host/gtk/gtk_host.hpp"

#include "platform/host/display/gtk/fractional_view.hpp"
#include "platform/host/display/gtk/light_theme.hpp"
#include "platform/host/display/gtk/render_path.hpp"
#include "platform/host/display/gtk/scale_repaint.hpp"
#include "platform/host/display/gtk/seatless_keyboard.hpp"
#include "platform/host/gtk/startup_marks.hpp"
#include "platform/host/navigation/gtk/navigation_policy.hpp"
#include "platform/host/navigation/gtk/new_window_requests.hpp"
#include "platform/host/navigation/gtk/unparsable_links.hpp"
#include "platform/host/page_channel/gtk/extension_folder.hpp"
#include "platform/host/page_channel/gtk/window_channel.hpp"
#include "platform/host/pages/gtk/crash_recovery.hpp"
#include "platform/host/pages/gtk/local_page_view.hpp"
#include "platform/host/pages/gtk/local_scheme.hpp"
#include "platform/host/pages/gtk/offline_page.hpp"
#include "platform/host/pages/gtk/spell_checking.hpp"
#include "platform/host/permissions/gtk/calls.hpp"
#include "platform/host/windows/gtk/pointer_press.hpp"
#include "platform/host/windows/gtk/view_focus.hpp"
#include "platform/host/windows/gtk/window_commands.hpp"
#include "platform/host/windows/gtk/window_keys.hpp"
#include "platform/host/windows/gtk/window_placement.hpp"
#include "platform/host/windows/gtk/window_raise.hpp"
#include "platform/os/startup_marks.hpp"
#include "platform/os/translation.hpp"

#include <gdk/x11/gdkx.h>
#include <glib-unix.h>

#include <algorithm>
#include <csignal>
#include <utility>

namespace varnel::host::gtk {

// A window of the host's: GTK holds it until it is destroyed, and this entry
// goes then, its handlers with it.
struct GtkHost::HostWindow {
  GtkWindow* window;
  WebKitWebView* view;
  WindowChannel channel;     // its label is the window's
  SignalConnections signals; // handlers whose data is the host's or this entry's
};

namespace {

std::string profile_folder(const char* base, std::string_view identifier) {
  char* path = g_build_filename(base, std::string(identifier).c_str(), nullptr);
  std::string folder = path;
  g_free(path);
  return folder;
}

} // namespace

template <int Signal>
guint GtkHost::end_on(GtkHost* host) {
  return g_unix_signal_add(
      Signal,
      [](gpointer self) -> gboolean {
        static_cast<GtkHost*>(self)->end_by_signal(Signal);
        return G_SOURCE_CONTINUE;
      },
      host);
}

GtkHost::GtkHost(const PackagedContext& context, GtkHostHooks hooks)
    : Host(context.permissions), context_(context), hooks_(std::move(hooks)) {}

GtkHost::~GtkHost() {
  stop_ui_thread();
  events().stop();
  signals_.disconnect_all();
  windows_.clear();
}

std::optional<Error> GtkHost::run(ManagedState state, SetupHook setup) {
  take_state(std::move(state));
  setup_ = setup;
  ui_thread_ = std::this_thread::get_id();
  const std::string identifier(context_.settings.identifier);
  if (!g_application_id_is_valid(identifier.c_str())) {
    return Error{"\"" + identifier + "\" is not a valid application identifier"};
  }
  g_set_prgname(identifier.c_str());
  g_set_application_name(std::string(context_.settings.product_name).c_str());
  // Not unique: a second start runs a second, independent shell.
  application_ = GObjectRef(gtk_application_new(identifier.c_str(), G_APPLICATION_NON_UNIQUE));
  signals_.connect(application_.get(), "activate", G_CALLBACK(on_activate), this);
  // Told to end (a logout, a kill, Ctrl+C): no download is left half-written.
  signal_sources_ = {end_on<SIGTERM>(this), end_on<SIGINT>(this), end_on<SIGHUP>(this)};
  os::mark_startup("gtk-run");
  int status = g_application_run(G_APPLICATION(application_.get()), 0, nullptr);
  for (guint source : std::exchange(signal_sources_, {})) g_source_remove(source);
  stop_ui_thread();
  events().stop();
  if (start_error_) return start_error_;
  if (status != 0) return Error{"the application ended with status " + std::to_string(status)};
  return std::nullopt;
}

std::optional<Error> GtkHost::start_engine() {
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return Error{"cannot open a display"};
  const std::string identifier(context_.settings.identifier);
  if (GDK_IS_X11_DISPLAY(display)) {
    // The desktop groups every window of the shell under its entry. GTK 4.18
    // deprecates the call, with no other way to set the class.
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    gdk_x11_display_set_program_class(display, identifier.c_str());
    G_GNUC_END_IGNORE_DEPRECATIONS
  }
  gtk_window_set_default_icon_name(identifier.c_str());
  // GTK 4.8 takes the windows' direction from its own catalogue (Debian's
  // libgtk-4-common), GTK 4.18 from the locale's script: where neither tells
  // it, the shell's catalogue still lays its windows out right to left.
  if (os::ui_language().right_to_left) gtk_widget_set_default_direction(GTK_TEXT_DIR_RTL);
  start_window_raising(display);

  auto folder = extension_folder();
  if (!folder) return Error{"the web-process extension is missing"};
  web_context_ = GObjectRef(webkit_web_context_new());
  WebKitWebContext* web_context = web_context_.get();
  mark_web_process_ready(web_context);
  webkit_web_context_set_cache_model(web_context, cache_model());
  webkit_web_context_set_web_process_extensions_directory(web_context, folder->c_str());
  // Without this, before the first load, the sandboxed web process cannot
  // read the extension and pages silently get no IPC object.
  webkit_web_context_add_path_to_sandbox(web_context, folder->c_str(), TRUE);
  serve_packaged_assets(web_context, context_.assets);
  os::mark_startup("web-context");

  bound_network_process_memory();
  // One profile for all windows: a login in one holds in every other.
  const std::string data = profile_folder(g_get_user_data_dir(), identifier);
  const std::string cache = profile_folder(g_get_user_cache_dir(), identifier);
  session_ = GObjectRef(webkit_network_session_new(data.c_str(), cache.c_str()));
  const std::string cookies = data + "/cookies.sqlite";
  webkit_cookie_manager_set_persistent_storage(webkit_network_session_get_cookie_manager(session_.get()),
                                               cookies.c_str(), WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
  os::mark_startup("network-session");

  prompts_ = {&context_.permissions, data + "/site-permissions", {}};
  start_permission_prompts(prompts_, web_context, signals_);
  notifications_.application = application_.get();
  notifications_.icon_name = identifier;
  notifications_.worker_window = [this]() { return worker_window(); };
  notifications_.may_notify = [this](WebKitWebView* view) { return may_notify(prompts_, view); };
  start_desktop_notifications(notifications_, signals_);
  downloads_.start(session_.get(), G_APPLICATION(application_.get()), identifier);
  os::mark_startup("engine-ready");
  return std::nullopt;
}

// Ends the process by `signal` as it would have ended without a handler, once
// the downloads are cancelled, their partial files gone and the desktop told.
// A second signal while the downloads are cancelled ends it at once.
void GtkHost::end_by_signal(int signal) {
  auto end = [this, signal] {
    if (GDBusConnection* bus = g_application_get_dbus_connection(G_APPLICATION(application_.get()))) {
      g_dbus_connection_flush_sync(bus, nullptr, nullptr);
    }
    std::signal(signal, SIG_DFL);
    std::raise(signal);
  };
  if (std::exchange(ending_, true)) return end();
  downloads_.cancel_all(end);
}

void GtkHost::on_activate(GApplication*, gpointer self) {
  auto* host = static_cast<GtkHost*>(self);
  if (!host->setup_) return; // activated once only
  os::mark_startup("gtk-ready");
  if (auto error = host->start_engine()) {
    host->start_error_ = std::move(error);
    g_application_quit(G_APPLICATION(host->application_.get()));
    return;
  }
  SetupHook setup = std::exchange(host->setup_, nullptr);
  setup(App(*host));
}

// A worker serves every page of its origin, and the engine does not say which
// one a notification is for. The notification is the app's rather than a
// room's: the oldest window whose site may notify, the main window as a rule.
GtkWindow* GtkHost::worker_window() {
  for (const auto& entry : windows_) {
    if (may_notify(prompts_, entry->view)) return entry->window;
  }
  return nullptr;
}

bool GtkHost::is_ui_thread() const { return std::this_thread::get_id() == ui_thread_; }

bool GtkHost::post_to_ui_thread(std::function<void()> work) {
  g_main_context_invoke_full(
      nullptr, G_PRIORITY_DEFAULT,
      [](gpointer data) {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      new std::function<void()>(std::move(work)),
      [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
  return true;
}

std::optional<Error> GtkHost::do_build_window(WindowRequest request) {
  if (!web_context_) return Error{"the engine has not started"};
  if (request.options.theme == Theme::light) use_light_theme(std::exchange(made_light_, true));

  GObjectRef content(webkit_user_content_manager_new());
  auto add_script = [&content](std::string_view source, WebKitUserContentInjectedFrames frames) {
    WebKitUserScript* script = webkit_user_script_new(std::string(source).c_str(), frames,
                                                      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content.get(), script);
    webkit_user_script_unref(script);
  };
  for (std::string_view source : context_.global_api_scripts) add_script(source, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME);
  for (const InitScript& script : request.init_scripts) {
    add_script(script.source,
               script.top_level_only ? WEBKIT_USER_CONTENT_INJECT_TOP_FRAME : WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES);
  }

  GObjectRef settings(webkit_settings_new());
  webkit_settings_set_hardware_acceleration_policy(settings.get(), acceleration_policy());
#ifndef NDEBUG
  webkit_settings_set_enable_developer_extras(settings.get(), TRUE);
#endif
  // Related views share one web process: every window shows the same site,
  // and each further process would cost tens of megabytes. A related view
  // takes its context and session from the view it is related to; naming
  // them as well makes the engine log a critical warning per window.
  WebKitWebView* related = windows_.empty() ? nullptr : windows_.front()->view;
  auto* view = WEBKIT_WEB_VIEW(
      related ? g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", related, "user-content-manager", content.get(),
                             "settings", settings.get(), nullptr)
              : g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context_.get(), "network-session",
                             session_.get(), "user-content-manager", content.get(), "settings", settings.get(),
                             nullptr));
  auto entry = std::make_unique<HostWindow>();
  entry->view = view;
  watch_permission_requests(prompts_, view, entry->signals);
  show_page_notifications(notifications_, view, entry->signals);
  downloads_.watch(view, entry->signals);
  enable_calls(view);
  if (acceleration_policy() == WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER) repaint_on_scale_change(view);

  GtkWindow* window = GTK_WINDOW(gtk_window_new());
  entry->window = window;
  gtk_window_set_application(window, application_.get());
  const WindowOptions& options = request.options;
  if (options.title) gtk_window_set_title(window, options.title->c_str());
  if (options.inner_size) gtk_window_set_default_size(window, options.inner_size->width, options.inner_size->height);
  GtkWidget* frame = fractional_frame(view);
  if (options.min_inner_size) {
    gtk_widget_set_size_request(frame, options.min_inner_size->width, options.min_inner_size->height);
  }
  gtk_window_set_resizable(window, options.resizable);
  gtk_window_set_decorated(window, options.decorations);
  gtk_window_set_child(window, frame);

  watch_pointer_presses(window, !options.decorations && options.resizable);
  if (options.centred && options.inner_size) centre_on_primary_work_area(window, *options.inner_size);

  entry->signals.connect(window, "destroy", G_CALLBACK(on_destroy), this);
  entry->channel.label = request.label;
  entry->channel.call = [this](const PageCall& call) { return page_call(call); };
  entry->channel.shows_own_page = shows_local_page;
  open_window_channel(entry->channel, view, entry->signals);
  refuse_new_windows(view, hooks_.open_foreign_link, entry->signals);
  route_user_navigations(view, hooks_.open_foreign_link, entry->signals);
  drop_unparsable_navigations(view);
  bind_window_keys(window, view);
  keep_focus_in_view(window, view);
  recover_from_crashes(view, request.label, request.url);
  show_load_failures(view, request.label);
  windows_.push_back(std::move(entry));

  if (!related) {
    mark_first_load(view);
    os::mark_startup("load-requested");
  }
  webkit_web_view_load_uri(view, request.url.c_str());
  drop_seatless_keyboard_criticals(gtk_widget_get_display(GTK_WIDGET(window)));
  gtk_window_present(window);
  if (!related) os::mark_startup("window-presented");
  // The dictionaries take a few hundred ms to load (Arabic's most): loaded
  // once the first load is asked for, they overlap the web process's start
  // and are in before the page can take a key.
  if (!webkit_web_context_get_spell_checking_enabled(web_context_.get())) {
    enable_spell_checking(web_context_.get());
    os::mark_startup("spelling");
  }
  return std::nullopt;
}

// Over the window the user used last: the link was theirs.
void GtkHost::do_ask_to_open(OpenQuestion question, std::function<void()> open) {
  GtkWindow* parent = application_ ? gtk_application_get_active_window(application_.get()) : nullptr;
  open_link_prompt_.ask(parent, question, std::move(open));
}

GtkHost::HostWindow* GtkHost::window_by_label(std::string_view label) {
  auto found = std::ranges::find(windows_, label, [](const auto& w) { return std::string_view(w->channel.label); });
  return found == windows_.end() ? nullptr : found->get();
}

void GtkHost::forget(GtkWindow* window) {
  std::erase_if(windows_, [window](const auto& w) { return w->window == window; });
}

bool GtkHost::do_has_window(std::string_view label) { return window_by_label(label) != nullptr; }

std::vector<std::string> GtkHost::do_window_labels() {
  std::vector<std::string> labels;
  for (const auto& w : windows_) labels.push_back(w->channel.label);
  return labels;
}

void GtkHost::do_window_command(std::string_view label, WindowCommand command) {
  if (HostWindow* w = window_by_label(label)) window_command(w->window, command);
}

void GtkHost::do_listen_page(std::string_view label, std::string_view event) {
  if (HostWindow* w = window_by_label(label)) w->channel.listened.emplace(event);
}

void GtkHost::do_emit_to_pages(std::string_view event, std::string_view payload) {
  for (const auto& w : windows_) send_page_event(w->channel, w->view, event, payload);
}

void GtkHost::on_destroy(GtkWidget* window, gpointer self) {
  static_cast<GtkHost*>(self)->forget(GTK_WINDOW(window));
}

} // namespace varnel::host::gtk
