/*
 * Three event controllers on the window, for keys, the wheel and a mouse button, each turn their
 * event into an Action, and one function carries it out on the view. Ctrl+plus and Ctrl+wheel thus
 * zoom by the same steps. The controllers run in the capture phase, from the window down, so an
 * event handled here stops before the page, while one that matches nothing goes on to it.
 */
#include "platform/host/windows/gtk/window_keys.hpp"

#include "platform/host/display/gtk/fractional_view.hpp"
#include "platform/host/windows/zoom_levels.hpp"

namespace varnel::host::gtk {

namespace {

enum class Action { none, zoom_in, zoom_out, zoom_reset, print, reload, back, inspect };

Action action_for(guint keyval, GdkModifierType state) {
  // Other bits, such as Caps Lock, are dropped: the exact comparisons below would fail while it is
  // on.
  const GdkModifierType mods = GdkModifierType(state & (GDK_CONTROL_MASK | GDK_SHIFT_MASK | GDK_ALT_MASK));
  const guint key = gdk_keyval_to_lower(keyval);
  if (mods == 0 && key == GDK_KEY_F5) return Action::reload;
  if (mods == GDK_ALT_MASK && (key == GDK_KEY_Left || key == GDK_KEY_KP_Left)) return Action::back;
  // Past this line Ctrl is held without Alt. Shift may be held too, since the zoom keys work
  // either way.
  if (!(mods & GDK_CONTROL_MASK) || (mods & GDK_ALT_MASK)) return Action::none;
  // Plus sits on a shifted key on most layouts: Ctrl+= counts as Ctrl+plus.
  switch (key) {
    case GDK_KEY_plus:
    case GDK_KEY_equal:
    case GDK_KEY_KP_Add: return Action::zoom_in;
    case GDK_KEY_minus:
    case GDK_KEY_underscore:
    case GDK_KEY_KP_Subtract: return Action::zoom_out;
    case GDK_KEY_0:
    case GDK_KEY_KP_0: return Action::zoom_reset;
    default: break;
  }
  const bool shift = mods & GDK_SHIFT_MASK;
  if (key == GDK_KEY_p && !shift) return Action::print;
  if (key == GDK_KEY_r && !shift) return Action::reload;
#ifndef NDEBUG
  // With NDEBUG defined the key falls through to none and reaches the page.
  if (key == GDK_KEY_i && shift) return Action::inspect;
#endif
  return Action::none;
}

// Only printing uses the window, as its dialog's parent, so the wheel and the back button pass
// null.
void run(Action action, GtkWindow* window, WebKitWebView* view) {
  switch (action) {
    case Action::none: break;
    case Action::zoom_in: set_user_zoom(view, zoom_in(user_zoom(view))); break;
    case Action::zoom_out: set_user_zoom(view, zoom_out(user_zoom(view))); break;
    case Action::zoom_reset: set_user_zoom(view, 1.0); break;
    case Action::reload: webkit_web_view_reload(view); break;
    case Action::back:
      // With nothing to go back to the view stays put, yet the key still counts as handled.
      if (webkit_web_view_can_go_back(view)) webkit_web_view_go_back(view);
      break;
    case Action::print: {
      WebKitPrintOperation* operation = webkit_print_operation_new(view);
      webkit_print_operation_run_dialog(operation, window);
      g_object_unref(operation);
      break;
    }
    case Action::inspect: webkit_web_inspector_show(webkit_web_view_get_inspector(view)); break;
  }
}

gboolean on_key(GtkEventControllerKey* keys, guint keyval, guint, GdkModifierType state, gpointer view) {
  const Action action = action_for(keyval, state);
  if (action == Action::none) return FALSE;
  GtkWidget* window = gtk_event_controller_get_widget(GTK_EVENT_CONTROLLER(keys));
  run(action, GTK_WINDOW(window), WEBKIT_WEB_VIEW(view));
  return TRUE;
}

gboolean on_scroll(GtkEventControllerScroll* scroll, double, double dy, gpointer view) {
  const GdkModifierType state = gtk_event_controller_get_current_event_state(GTK_EVENT_CONTROLLER(scroll));
  // Past this test only the sign of dy counts: -1 and -3 both zoom in by one step.
  if (!(state & GDK_CONTROL_MASK) || dy == 0) return FALSE;
  run(dy < 0 ? Action::zoom_in : Action::zoom_out, nullptr, WEBKIT_WEB_VIEW(view));
  return TRUE;
}

// The mouse's back button, as X numbers it.
constexpr guint BACK_BUTTON = 8;

void on_back_button(GtkGestureClick* click, int, double, double, gpointer view) {
  // Claiming the press keeps it from the page, as returning TRUE does for keys.
  gtk_gesture_set_state(GTK_GESTURE(click), GTK_EVENT_SEQUENCE_CLAIMED);
  run(Action::back, nullptr, WEBKIT_WEB_VIEW(view));
}

} // namespace

void bind_window_keys(GtkWindow* window, WebKitWebView* view) {
  // Before the view: a page cannot keep these keys from the window.
  GtkEventController* keys = gtk_event_controller_key_new();
  gtk_event_controller_set_propagation_phase(keys, GTK_PHASE_CAPTURE);
  // Connected for the view's lifetime, so that the handler is not called with a freed view. The
  // window then takes ownership of the controller, which needs no unref here.
  g_signal_connect_object(keys, "key-pressed", G_CALLBACK(on_key), view, GConnectFlags{});
  gtk_widget_add_controller(GTK_WIDGET(window), keys);

  // Discrete: a touchpad's smooth scrolling zooms one step per notch's worth.
  GtkEventController* wheel =
      gtk_event_controller_scroll_new(GtkEventControllerScrollFlags(GTK_EVENT_CONTROLLER_SCROLL_VERTICAL |
                                                                    GTK_EVENT_CONTROLLER_SCROLL_DISCRETE));
  gtk_event_controller_set_propagation_phase(wheel, GTK_PHASE_CAPTURE);
  g_signal_connect_object(wheel, "scroll", G_CALLBACK(on_scroll), view, GConnectFlags{});
  gtk_widget_add_controller(GTK_WIDGET(window), wheel);

  GtkGesture* back = gtk_gesture_click_new();
  // Without this the gesture would answer to the primary button and claim ordinary clicks.
  gtk_gesture_single_set_button(GTK_GESTURE_SINGLE(back), BACK_BUTTON);
  gtk_event_controller_set_propagation_phase(GTK_EVENT_CONTROLLER(back), GTK_PHASE_CAPTURE);
  g_signal_connect_object(back, "pressed", G_CALLBACK(on_back_button), view, GConnectFlags{});
  gtk_widget_add_controller(GTK_WIDGET(window), GTK_EVENT_CONTROLLER(back));
}

} // namespace varnel::host::gtk
