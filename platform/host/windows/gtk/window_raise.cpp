#include "platform/host/windows/gtk/window_raise.hpp"

#include "xdg-activation-v1-client-protocol.h"

#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <gdk/wayland/gdkwayland.h>
#include <gdk/x11/gdkx.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <utility>

namespace varnel::host::gtk {
namespace {

// Works around GTK 4.8 under Wayland: gtk_window_present asks for its token
// naming the surface it is about to raise, which has no keyboard focus, and
// sway 1.7 refuses it ("surface doesn't have keyboard focus"; seen through
// WAYLAND_DEBUG with GTK 4.8.3). GDK tells an application neither the serial
// of a press nor its activation object, so the shell asks for tokens itself:
// naming its window that the compositor says is focused and the serial of the
// user's latest button or key press, seen on a pointer and keyboard of its own
// on a queue of its own. It can go once gtk_window_present names the focused
// surface.
struct Raising {
  wl_display* display = nullptr;
  wl_event_queue* queue = nullptr;
  xdg_activation_v1* activation = nullptr;
  wl_seat* seat = nullptr;
  wl_pointer* pointer = nullptr;
  wl_keyboard* keyboard = nullptr;
  std::optional<std::uint32_t> press_serial; // of the latest button or key press
  GSource* drain = nullptr;
};

constexpr const char* RAISING_KEY = "varnel-window-raising";

template <typename... Args>
void ignore(void*, Args...) {}

void on_button(void* data, wl_pointer*, std::uint32_t serial, std::uint32_t, std::uint32_t, std::uint32_t state) {
  if (state == WL_POINTER_BUTTON_STATE_PRESSED) static_cast<Raising*>(data)->press_serial = serial;
}

const wl_pointer_listener pointer_listener = {
    .enter = ignore<wl_pointer*, std::uint32_t, wl_surface*, wl_fixed_t, wl_fixed_t>,
    .leave = ignore<wl_pointer*, std::uint32_t, wl_surface*>,
    .motion = ignore<wl_pointer*, std::uint32_t, wl_fixed_t, wl_fixed_t>,
    .button = on_button,
    .axis = ignore<wl_pointer*, std::uint32_t, std::uint32_t, wl_fixed_t>,
    // Later versions' events; the seat is bound at version 1.
    .frame = nullptr,
    .axis_source = nullptr,
    .axis_stop = nullptr,
    .axis_discrete = nullptr,
    .axis_value120 = nullptr,
};

void on_keymap(void*, wl_keyboard*, std::uint32_t, int fd, std::uint32_t) { close(fd); }

void on_key(void* data, wl_keyboard*, std::uint32_t serial, std::uint32_t, std::uint32_t, std::uint32_t state) {
  if (state == WL_KEYBOARD_KEY_STATE_PRESSED) static_cast<Raising*>(data)->press_serial = serial;
}

const wl_keyboard_listener keyboard_listener = {
    .keymap = on_keymap,
    .enter = ignore<wl_keyboard*, std::uint32_t, wl_surface*, wl_array*>,
    .leave = ignore<wl_keyboard*, std::uint32_t, wl_surface*>,
    .key = on_key,
    .modifiers = ignore<wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t>,
    .repeat_info = nullptr, // version 4
};

// A seat gains and loses its pointer and keyboard as devices come and go.
void on_capabilities(void* data, wl_seat* seat, std::uint32_t capabilities) {
  auto& raising = *static_cast<Raising*>(data);
  const bool pointer = capabilities & WL_SEAT_CAPABILITY_POINTER;
  if (pointer && !raising.pointer) {
    raising.pointer = wl_seat_get_pointer(seat);
    wl_pointer_add_listener(raising.pointer, &pointer_listener, &raising);
  } else if (!pointer && raising.pointer) {
    wl_pointer_destroy(std::exchange(raising.pointer, nullptr));
  }
  const bool keyboard = capabilities & WL_SEAT_CAPABILITY_KEYBOARD;
  if (keyboard && !raising.keyboard) {
    raising.keyboard = wl_seat_get_keyboard(seat);
    wl_keyboard_add_listener(raising.keyboard, &keyboard_listener, &raising);
  } else if (!keyboard && raising.keyboard) {
    wl_keyboard_destroy(std::exchange(raising.keyboard, nullptr));
  }
}

const wl_seat_listener seat_listener = {.capabilities = on_capabilities, .name = ignore<wl_seat*, const char*>};

void on_global(void* data, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t) {
  auto& raising = *static_cast<Raising*>(data);
  if (std::strcmp(interface, xdg_activation_v1_interface.name) == 0 && !raising.activation) {
    raising.activation =
        static_cast<xdg_activation_v1*>(wl_registry_bind(registry, name, &xdg_activation_v1_interface, 1));
  } else if (std::strcmp(interface, wl_seat_interface.name) == 0 && !raising.seat) {
    raising.seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    wl_seat_add_listener(raising.seat, &seat_listener, &raising);
  }
}

const wl_registry_listener registry_listener = {.global = on_global,
                                                .global_remove = ignore<wl_registry*, std::uint32_t>};

// GDK reads every queue's events from the socket but dispatches only its
// own: this queue is emptied once per turn of the main loop, so that motion
// events do not pile up in it between raises.
struct DrainSource {
  GSource source;
  Raising* raising;
};

GSourceFuncs drain_funcs = {
    .prepare = [](GSource*, gint* timeout) -> gboolean {
      *timeout = -1;
      return FALSE;
    },
    .check = [](GSource* source) -> gboolean {
      Raising& raising = *reinterpret_cast<DrainSource*>(source)->raising;
      wl_display_dispatch_queue_pending(raising.display, raising.queue);
      return FALSE;
    },
    .dispatch = nullptr,
    .finalize = nullptr,
    .closure_callback = nullptr,
    .closure_marshal = nullptr,
};

void stop(gpointer data) {
  auto* raising = static_cast<Raising*>(data);
  g_source_destroy(raising->drain);
  g_source_unref(raising->drain);
  if (raising->pointer) wl_pointer_destroy(raising->pointer);
  if (raising->keyboard) wl_keyboard_destroy(raising->keyboard);
  if (raising->seat) wl_seat_destroy(raising->seat);
  if (raising->activation) xdg_activation_v1_destroy(raising->activation);
  wl_event_queue_destroy(raising->queue);
  delete raising;
}

Raising* raising_of(GdkDisplay* display) {
  return static_cast<Raising*>(g_object_get_data(G_OBJECT(display), RAISING_KEY));
}

wl_surface* surface_of(GtkWindow* window) {
  GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(window));
  return surface ? gdk_wayland_surface_get_wl_surface(surface) : nullptr;
}

// The shell's window that has the keyboard focus (the one the user just
// pressed in), if any. Under Wayland, as the compositor says; under X11, GDK
// takes every window for focused where the window manager does not report it
// (Openbox does not), so the window's own focus events tell.
GtkWindow* focused_window(GtkWindow* any) {
  const bool x11 = GDK_IS_X11_DISPLAY(gtk_widget_get_display(GTK_WIDGET(any)));
  GtkApplication* application = gtk_window_get_application(any);
  for (GList* item = application ? gtk_application_get_windows(application) : nullptr; item; item = item->next) {
    auto* window = GTK_WINDOW(item->data);
    if (x11) {
      if (gtk_window_is_active(window)) return window;
      continue;
    }
    GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(window));
    if (surface && GDK_IS_TOPLEVEL(surface) &&
        (gdk_toplevel_get_state(GDK_TOPLEVEL(surface)) & GDK_TOPLEVEL_STATE_FOCUSED)) {
      return window;
    }
  }
  return nullptr;
}

void on_token(void* data, xdg_activation_token_v1*, const char* token) {
  *static_cast<std::optional<std::string>*>(data) = token;
}

const xdg_activation_token_v1_listener token_listener = {.done = on_token};

// Waits for the compositor's answer, as GTK does for its own tokens.
std::string token_for(Raising& raising, wl_surface* focused) {
  wl_display_dispatch_queue_pending(raising.display, raising.queue); // the press that led here
  std::optional<std::string> token;
  xdg_activation_token_v1* request = xdg_activation_v1_get_activation_token(raising.activation);
  xdg_activation_token_v1_add_listener(request, &token_listener, &token);
  if (raising.press_serial) xdg_activation_token_v1_set_serial(request, *raising.press_serial, raising.seat);
  xdg_activation_token_v1_set_surface(request, focused);
  xdg_activation_token_v1_commit(request);
  while (!token && wl_display_dispatch_queue(raising.display, raising.queue) >= 0) {
  }
  xdg_activation_token_v1_destroy(request);
  return token.value_or("");
}

void activate(Raising& raising, GtkWindow* window, const std::string& token) {
  wl_surface* target = surface_of(window);
  if (!target) return;
  xdg_activation_v1_activate(raising.activation, token.c_str(), target);
  wl_display_flush(raising.display);
}

// GTK 4.18 deprecates its X11 calls, with nothing in their place: GTK 4 has
// no way to present a window with a time or to mark it as urgent.
G_GNUC_BEGIN_IGNORE_DEPRECATIONS

constexpr const char* ATTENTION_KEY = "varnel-wants-attention";

// The ICCCM's urgency hint, which every X11 window manager and taskbar
// shows, and the EWMH state that window managers keep for it.
void set_x11_urgency(GtkWindow* window, bool urgent) {
  GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(window));
  if (!surface || !GDK_IS_X11_SURFACE(surface)) return;
  Display* display = gdk_x11_display_get_xdisplay(gdk_surface_get_display(surface));
  const Window xid = gdk_x11_surface_get_xid(surface);
  XWMHints* hints = XGetWMHints(display, xid);
  XWMHints fresh{};
  XWMHints* target = hints ? hints : &fresh;
  if (urgent) target->flags |= XUrgencyHint;
  else target->flags &= ~XUrgencyHint;
  XSetWMHints(display, xid, target);
  if (hints) XFree(hints);
  XEvent state{};
  state.xclient.type = ClientMessage;
  state.xclient.window = xid;
  state.xclient.message_type = XInternAtom(display, "_NET_WM_STATE", False);
  state.xclient.format = 32;
  state.xclient.data.l[0] = urgent ? 1 : 0; // add or remove
  state.xclient.data.l[1] = static_cast<long>(XInternAtom(display, "_NET_WM_STATE_DEMANDS_ATTENTION", False));
  state.xclient.data.l[3] = 1; // from an application
  XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask, &state);
  XFlush(display);
}

// The window gets the focus, from the user: its wish for attention is met.
void on_active(GtkWindow* window, GParamSpec*, gpointer) {
  if (!gtk_window_is_active(window) || !g_object_get_data(G_OBJECT(window), ATTENTION_KEY)) return;
  g_object_set_data(G_OBJECT(window), ATTENTION_KEY, nullptr);
  set_x11_urgency(window, false);
}

// Under Wayland a window can ask for attention only by asking to be
// activated, and a compositor may take any token, even one that names no
// press of the user's, as leave to move the focus (sway 1.7 does, on a
// visible workspace, under `focus_on_window_activation smart`). So there the
// window is left as it is.
void want_attention(GtkWindow* window) {
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
  if (!GDK_IS_X11_DISPLAY(display)) return;
  if (!g_object_get_data(G_OBJECT(window), ATTENTION_KEY)) {
    g_object_set_data(G_OBJECT(window), ATTENTION_KEY, GINT_TO_POINTER(1));
    g_signal_connect(window, "notify::is-active", G_CALLBACK(on_active), nullptr);
  }
  set_x11_urgency(window, true);
}

// X11: whether a window of another program has the focus, as the window
// manager says. None has when the shell's own last window went (minimised by
// its page, say): bringing one back then takes nothing from anybody.
bool x11_other_program_focused(GdkDisplay* gdk_display) {
  Display* display = gdk_x11_display_get_xdisplay(gdk_display);
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long left = 0;
  unsigned char* data = nullptr;
  const bool read = XGetWindowProperty(display, DefaultRootWindow(display),
                                       XInternAtom(display, "_NET_ACTIVE_WINDOW", False), 0, 1, False, XA_WINDOW,
                                       &type, &format, &count, &left, &data) == Success;
  const bool focused = read && data && type == XA_WINDOW && count == 1 && *reinterpret_cast<Window*>(data) != None;
  if (data) XFree(data);
  return focused;
}

// X11: the time of the user's latest input to the shell, never a fresh one,
// so that a window manager that guards the focus can still refuse.
void present_for_last_input(GtkWindow* window) {
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
  if (!GDK_IS_X11_DISPLAY(display)) return gtk_window_present(window);
  gtk_window_present_with_time(window, gdk_x11_display_get_user_time(display));
}

G_GNUC_END_IGNORE_DEPRECATIONS

} // namespace

void start_window_raising(GdkDisplay* display) {
  if (!GDK_IS_WAYLAND_DISPLAY(display)) return;
  auto* raising = new Raising;
  raising->display = gdk_wayland_display_get_wl_display(display);
  raising->queue = wl_display_create_queue(raising->display);
  auto* wrapped = static_cast<wl_display*>(wl_proxy_create_wrapper(raising->display));
  wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapped), raising->queue);
  wl_registry* registry = wl_display_get_registry(wrapped);
  wl_proxy_wrapper_destroy(wrapped);
  wl_registry_add_listener(registry, &registry_listener, raising);
  wl_display_roundtrip_queue(raising->display, raising->queue); // the globals
  wl_display_roundtrip_queue(raising->display, raising->queue); // the seat's devices
  wl_registry_destroy(registry);
  raising->drain = g_source_new(&drain_funcs, sizeof(DrainSource));
  reinterpret_cast<DrainSource*>(raising->drain)->raising = raising;
  g_source_attach(raising->drain, nullptr);
  g_object_set_data_full(G_OBJECT(display), RAISING_KEY, raising, stop);
}

void raise_window(GtkWindow* window) {
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
  Raising* raising = raising_of(display);
  GtkWindow* focused = focused_window(window);
  if (!focused && GDK_IS_X11_DISPLAY(display) && !x11_other_program_focused(display)) {
    return present_for_last_input(window);
  }
  if (!focused) return want_attention(window);
  if (focused == window) return;
  wl_surface* from = raising && raising->activation ? surface_of(focused) : nullptr;
  if (!from) return present_for_last_input(window);
  activate(*raising, window, token_for(*raising, from));
}

void raise_window_with_token(GtkWindow* window, const std::string& token) {
  Raising* raising = raising_of(gtk_widget_get_display(GTK_WIDGET(window)));
  if (token.empty()) {
    GtkWindow* focused = raising && raising->activation ? focused_window(window) : nullptr;
    wl_surface* from = focused ? surface_of(focused) : nullptr;
    if (!from) return gtk_window_present(window);
    if (focused != window) activate(*raising, window, token_for(*raising, from));
    return;
  }
  if (raising && raising->activation) return activate(*raising, window, token);
  gtk_window_set_startup_id(window, token.c_str());
  gtk_window_present(window);
}

} // namespace varnel::host::gtk
