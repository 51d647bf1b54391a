// The engine's floor for the benchmarks: a plain WebKitGTK program that opens
// windows on one page and nothing else. A page's window.open opens a window
// too, as an embedder must allow for the site to open rooms.
//
//   minimal_webkit URL [--windows N] [--related] [--popups related|separate]
//                      [--cairo | --shell-path] [--cache-model viewer|browser]
//                      [--round-trip DIR] [--user-script FILE]...
//
//   --windows N      N windows on URL at start (default 1)
//   --related        those windows share the first one's web process
//   --popups         window.open gets a view related to its opener (default,
//                    the engine's own way) or a view with a process of its own
//   --cairo          GTK's cairo renderer and WebKit's compositing off
//   --shell-path     the shell's own choices, by the shell's code: renderer,
//                    compositing, GL kept out of this process, cache model,
//                    the network process's memory checks
//   --cache-model    the web context's cache model (default: the engine's)
//   --round-trip     load the web process extension in DIR and answer each of
//                    its messages at once
//   --user-script    a script run at document start in top-level documents,
//                    in the order given
#include "platform/host/display/gtk/render_path.hpp"
#include "platform/host/gtk/startup_marks.hpp"
#include "platform/os/startup_marks.hpp"

#include <webkit/webkit.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Options {
  std::string url;
  int windows = 1;
  bool related = false;
  bool separate_popups = false;
  bool cairo = false;
  bool shell_path = false;
  const char* cache_model = nullptr;
  const char* round_trip = nullptr;
  std::vector<std::string> user_scripts;
};

Options options;
GtkApplication* application = nullptr;
WebKitWebContext* context = nullptr;
WebKitUserContentManager* content = nullptr;
WebKitSettings* settings = nullptr;

WebKitWebView* new_view(WebKitWebView* related);

void show_in_window(WebKitWebView* view) {
  GtkWindow* window = GTK_WINDOW(gtk_window_new());
  gtk_window_set_application(window, application);
  gtk_window_set_default_size(window, 1280, 850);
  gtk_window_set_child(window, GTK_WIDGET(view));
  g_signal_connect_swapped(view, "close", G_CALLBACK(gtk_window_destroy), window);
  gtk_window_present(window);
}

GtkWidget* on_create(WebKitWebView* opener, WebKitNavigationAction* action, gpointer) {
  if (options.separate_popups) {
    WebKitWebView* view = new_view(nullptr);
    webkit_web_view_load_request(view, webkit_navigation_action_get_request(action));
    show_in_window(view);
    return nullptr;
  }
  WebKitWebView* view = new_view(opener);
  g_signal_connect(view, "ready-to-show", G_CALLBACK(+[](WebKitWebView* shown, gpointer) { show_in_window(shown); }),
                   nullptr);
  return GTK_WIDGET(view);
}

WebKitWebView* new_view(WebKitWebView* related) {
  auto* view = WEBKIT_WEB_VIEW(related ? g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", related,
                                                      "user-content-manager", content, "settings", settings, nullptr)
                                       : g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                                      "user-content-manager", content, "settings", settings, nullptr));
  g_signal_connect(view, "create", G_CALLBACK(on_create), nullptr);
  if (options.round_trip) {
    g_signal_connect(view, "user-message-received",
                     G_CALLBACK(+[](WebKitWebView*, WebKitUserMessage* message, gpointer) {
                       webkit_user_message_send_reply(message, webkit_user_message_new("round-trip", nullptr));
                       return TRUE;
                     }),
                     nullptr);
  }
  return view;
}

std::string read_file(const char* path) {
  char* text = nullptr;
  if (!g_file_get_contents(path, &text, nullptr, nullptr)) {
    g_printerr("minimal_webkit: cannot read %s\n", path);
    std::exit(2);
  }
  std::string result = text;
  g_free(text);
  return result;
}

void on_activate(GApplication*, gpointer) {
  varnel::os::mark_startup("gtk-ready");
  context = webkit_web_context_new();
  if (options.round_trip) {
    webkit_web_context_set_web_process_extensions_directory(context, options.round_trip);
    webkit_web_context_add_path_to_sandbox(context, options.round_trip, TRUE);
  }
  if (options.shell_path) {
    varnel::host::gtk::bound_network_process_memory();
    webkit_web_context_set_cache_model(context, varnel::host::gtk::cache_model());
  } else if (options.cache_model) {
    webkit_web_context_set_cache_model(context, std::strcmp(options.cache_model, "viewer") == 0
                                                    ? WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER
                                                    : WEBKIT_CACHE_MODEL_WEB_BROWSER);
  }
  content = webkit_user_content_manager_new();
  for (const std::string& path : options.user_scripts) {
    WebKitUserScript* script =
        webkit_user_script_new(read_file(path.c_str()).c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
  }
  varnel::os::mark_startup("web-context");
  settings = webkit_settings_new();
  // The site opens rooms from scripts, without a click.
  webkit_settings_set_javascript_can_open_windows_automatically(settings, TRUE);
  if (options.shell_path) {
    webkit_settings_set_hardware_acceleration_policy(settings, varnel::host::gtk::acceleration_policy());
  } else if (options.cairo) {
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  }

  WebKitWebView* first = nullptr;
  for (int i = 0; i < options.windows; ++i) {
    WebKitWebView* view = new_view(options.related ? first : nullptr);
    if (!first) {
      first = view;
      varnel::host::gtk::mark_first_load(view);
      varnel::os::mark_startup("load-requested");
    }
    webkit_web_view_load_uri(view, options.url.c_str());
    show_in_window(view);
    if (view == first) varnel::os::mark_startup("window-presented");
  }
}

Options parse(int argc, char** argv) {
  Options parsed;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    auto value = [&]() -> const char* {
      if (i + 1 >= argc) {
        g_printerr("minimal_webkit: %s needs a value\n", arg.c_str());
        std::exit(2);
      }
      return argv[++i];
    };
    if (arg == "--windows") {
      parsed.windows = std::max(1, std::atoi(value()));
    } else if (arg == "--related") {
      parsed.related = true;
    } else if (arg == "--popups") {
      parsed.separate_popups = std::strcmp(value(), "separate") == 0;
    } else if (arg == "--cairo") {
      parsed.cairo = true;
    } else if (arg == "--shell-path") {
      parsed.shell_path = true;
    } else if (arg == "--round-trip") {
      parsed.round_trip = value();
    } else if (arg == "--cache-model") {
      parsed.cache_model = value();
    } else if (arg == "--user-script") {
      parsed.user_scripts.emplace_back(value());
    } else if (parsed.url.empty() && !arg.starts_with("--")) {
      parsed.url = arg;
    } else {
      g_printerr("minimal_webkit: unknown argument %s\n", arg.c_str());
      std::exit(2);
    }
  }
  if (parsed.url.empty() || (parsed.cairo && parsed.shell_path)) {
    g_printerr("usage: minimal_webkit URL [--windows N] [--related] [--popups related|separate]"
               " [--cairo | --shell-path] [--cache-model viewer|browser] [--round-trip DIR] [--user-script FILE]...\n");
    std::exit(2);
  }
  return parsed;
}

} // namespace

int main(int argc, char** argv) {
  varnel::os::mark_startup("main");
  options = parse(argc, argv);
  if (options.cairo) g_setenv("GSK_RENDERER", "cairo", TRUE);
  if (options.shell_path) varnel::host::gtk::choose_render_path();
  application = gtk_application_new(nullptr, G_APPLICATION_NON_UNIQUE);
  g_signal_connect(application, "activate", G_CALLBACK(on_activate), nullptr);
  varnel::os::mark_startup("gtk-run");
  return g_application_run(G_APPLICATION(application), 0, nullptr);
}
