#include "platform/host/display/gtk/render_path.hpp"

#include "platform/os/own_environment.hpp"

#include <EGL/egl.h>
#include <glib.h>
#include <gtk/gtk.h>
#include <malloc.h>

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

namespace varnel::host::gtk {
namespace {

bool has_render_node() {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", error)) {
    if (entry.path().filename().string().starts_with("renderD")) return true;
  }
  return false;
}

struct GlSwitch {
  const char* variable;
  const char* flag;
};

// GTK 4.16 moved the switch to GDK_DISABLE and dropped it from GDK_DEBUG,
// where it only warns. Asked at run time: the package built on one release may
// meet another GTK.
GlSwitch gl_switch() {
  if (gtk_get_major_version() > 4 || gtk_get_minor_version() >= 16) return {"GDK_DISABLE", "gl"};
  return {"GDK_DEBUG", "gl-disable"};
}

// The user's own flags stay.
std::string with_flag(const char* user_flags, const char* flag) {
  if (user_flags == nullptr || *user_flags == '\0') return flag;
  return std::string(user_flags) + ":" + flag;
}

// WebKit's UI side asks EGL for a display even when nothing is composited,
// which loads Mesa's software driver and LLVM with it. glvnd reads its vendor
// list once, at the first EGL call: made here with an empty list, it leaves
// this process without GL for good, and the variable is back to the user's
// value before any other process could inherit it. The web process keeps its
// GL: WebKit aborts it when it gets no EGL display.
void keep_gl_driver_out_of_this_process() {
  constexpr const char* vendors = "__EGL_VENDOR_LIBRARY_FILENAMES";
  const char* inherited = g_getenv(vendors);
  const std::optional<std::string> user = inherited ? std::optional<std::string>(inherited) : std::nullopt;
  g_setenv(vendors, "", TRUE);
  eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
  if (user) {
    g_setenv(vendors, user->c_str(), TRUE);
  } else {
    g_unsetenv(vendors);
  }
}

void draw_with_cairo() {
  if (os::set_own_environment_variable("GSK_RENDERER", "cairo")) return;
  // GTK would otherwise set up GL at display start, renderer or not.
  const auto gl = gl_switch();
  if (os::set_own_environment_variable(gl.variable, with_flag(g_getenv(gl.variable), gl.flag))) return;
  keep_gl_driver_out_of_this_process();
}

// On the cairo path each repaint draws the window whole through a few
// buffers of its size (4 MB each at 1280 x 850). glibc maps every one afresh
// and unmaps it after, and trims the heap when several are freed at once, so
// each repaint paid the kernel's page faults and zeroing again: about 40 % of
// this process's CPU while a chat page takes its messages. Kept in the heap,
// the next repaint reuses them; up to 16 MB freed stays in it.
void keep_frame_buffers_in_heap() {
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 16 << 20);
}

} // namespace

void choose_render_path() {
  if (g_getenv("GSK_RENDERER") == nullptr && !has_render_node()) draw_with_cairo();
  if (acceleration_policy() == WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER) keep_frame_buffers_in_heap();
}

WebKitHardwareAccelerationPolicy acceleration_policy() {
  return g_strcmp0(g_getenv("GSK_RENDERER"), "cairo") == 0 ? WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER
                                                           : WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS;
}

// The site's pages and resources come back all day; the document-viewer model
// saved nothing measurable at start-up or with seven windows.
WebKitCacheModel cache_model() { return WEBKIT_CACHE_MODEL_WEB_BROWSER; }

// What the network process frees stays in its heap until trimmed, which only
// its memory checks do. At 40 MB of its 100, under its own footprint once the
// first pages have loaded, every check (each 30 seconds) gives back what was
// freed since; past 90 MB it drops its caches too. No kill threshold: ending
// it would cut every download and connection.
void bound_network_process_memory() {
  WebKitMemoryPressureSettings* settings = webkit_memory_pressure_settings_new();
  webkit_memory_pressure_settings_set_memory_limit(settings, 100);
  webkit_memory_pressure_settings_set_conservative_threshold(settings, 0.4);
  webkit_memory_pressure_settings_set_strict_threshold(settings, 0.9);
  webkit_network_session_set_memory_pressure_settings(settings);
  webkit_memory_pressure_settings_free(settings);
}

} // namespace varnel::host::gtk
