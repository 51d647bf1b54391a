#include "platform/host/permissions/gtk/calls.hpp"

#include "platform/os/error_report.hpp"

namespace varnel::host::gtk {
namespace {

bool probed = false; // once per process: the engine is the same for every view

void on_probed(GObject* view, GAsyncResult* result, gpointer) {
  JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, nullptr);
  if (!value) return;
  if (!jsc_value_to_boolean(value)) {
    write_error_line("calls unavailable", "this WebKitGTK was built without WebRTC; voice and video calls need a "
                                          "WebKitGTK built with WebRTC");
  }
  g_object_unref(value);
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
  if (event != WEBKIT_LOAD_FINISHED || probed) return;
  probed = true;
  g_signal_handlers_disconnect_by_func(view, reinterpret_cast<gpointer>(on_load_changed), nullptr);
  // The setting reads back as on even where the engine lacks WebRTC; only a
  // page can tell. An isolated world sees the engine's own globals, whatever
  // the page defined.
  static constexpr char PROBE[] = "typeof RTCPeerConnection === 'function'";
  webkit_web_view_evaluate_javascript(view, PROBE, -1, "varnel-probe", nullptr, nullptr, on_probed, nullptr);
}

} // namespace

void enable_calls(WebKitWebView* view) {
  WebKitSettings* settings = webkit_web_view_get_settings(view);
  webkit_settings_set_enable_media_stream(settings, TRUE);
  webkit_settings_set_enable_webrtc(settings, TRUE);
  // For tests only: the engine's fake microphone and camera, where a test
  // machine has neither.
  if (g_strcmp0(g_getenv("VARNEL_MOCK_CAPTURE_DEVICES"), "1") == 0) {
    webkit_settings_set_enable_mock_capture_devices(settings, TRUE);
  }
  if (!probed) g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), nullptr);
}

} // namespace varnel::host::gtk
