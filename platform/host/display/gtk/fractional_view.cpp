/*
 * Wraps a web view in a widget that lays it out smaller and draws it enlarged by a factor k. Each
 * allocation first reads the surface's scale, then corrects the view's zoom and the page's ratio,
 * and only then places the view, so the placement uses the new k. A scale change only queues an
 * allocation and so takes the same path. The zoom functions convert between the level the engine
 * holds and the user's through the k stored in the frame.
 */
#include "platform/host/display/gtk/fractional_view.hpp"

#include <cmath>
#include <cstdio>
#include <string>

#include "platform/host/display/fractional_scale.hpp"

struct VarnelFractionalFrame {
  GtkWidget parent;
  WebKitWebView* view;
  // What the frame applies now: 1 at a whole scale.
  double enlargement;
  // The `devicePixelRatio` the page was last told; 0 before the first layout.
  double ratio;
  // Told once, the page shown keeps being told: the engine will not put its own back.
  bool told;
  // The frame's own reference, kept so that this very script can be removed when the ratio
  // changes.
  WebKitUserScript* ratio_script;
  // Referenced from realize to unrealize, so the handler is disconnected from the surface it was
  // connected to.
  GdkSurface* surface;
  gulong scale_handler;
};

struct VarnelFractionalFrameClass {
  GtkWidgetClass parent_class;
};

G_DEFINE_TYPE(VarnelFractionalFrame, varnel_fractional_frame, GTK_TYPE_WIDGET)

namespace varnel::host::gtk {
namespace {

VarnelFractionalFrame* as_frame(GtkWidget* widget) { return reinterpret_cast<VarnelFractionalFrame*>(widget); }

// The property stays configurable because the same page may be given a new ratio later, and a
// fixed one would refuse the second definition.
std::string ratio_source(double ratio) {
  char number[32];
  std::snprintf(number, sizeof number, "%.17g", ratio);
  return std::string("(() => { try { Object.defineProperty(window, 'devicePixelRatio', "
                     "{ get: () => ") +
         number + ", configurable: true, enumerable: true }); } catch (e) {} })();";
}

// Reads `enlargement`, which must already be the new one. Going from a scale of 1.5 to 1 removes
// the script and adds none, but a page told before is still told 1.
void tell_ratio(VarnelFractionalFrame* self, double ratio) {
  if (ratio == self->ratio) return;
  self->ratio = ratio;
  WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(self->view);
  if (self->ratio_script) {
    webkit_user_content_manager_remove_script(content, self->ratio_script);
    webkit_user_script_unref(self->ratio_script);
    self->ratio_script = nullptr;
  }
  const std::string source = ratio_source(ratio);
  // Documents loaded from now on, every frame of them, before their own scripts.
  if (self->enlargement != 1.0) {
    self->ratio_script = webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                                WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, self->ratio_script);
    self->told = true;
  }
  // The page shown now.
  if (self->told) {
    webkit_web_view_evaluate_javascript(self->view, source.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
  }
}

void follow_scale(VarnelFractionalFrame* self) {
  GtkNative* native = gtk_widget_get_native(GTK_WIDGET(self));
  GdkSurface* surface = native ? gtk_native_get_surface(native) : nullptr;
  if (!surface) return;
  const int whole = gdk_surface_get_scale_factor(surface);
#if GTK_CHECK_VERSION(4, 12, 0)
  const double scale = gdk_surface_get_scale(surface);
#else
  const double scale = whole;
#endif
  const double enlargement = view_enlargement(scale, whole);
  if (enlargement != self->enlargement) {
    // Read while `enlargement` still holds the old factor, which user_zoom multiplies by. With a
    // user zoom of 1 and k going from 1 to 1.6, the engine's level becomes 0.625; read after the
    // change, the user's zoom would come out as 1.6.
    const double user = user_zoom(self->view);
    self->enlargement = enlargement;
    set_user_zoom(self->view, user);
  }
  tell_ratio(self, enlargement == 1.0 ? whole : scale);
}

#if GTK_CHECK_VERSION(4, 12, 0)
void on_surface_scale(GObject*, GParamSpec*, gpointer frame) { gtk_widget_queue_allocate(GTK_WIDGET(frame)); }
#endif

void frame_realize(GtkWidget* widget) {
  GTK_WIDGET_CLASS(varnel_fractional_frame_parent_class)->realize(widget);
  VarnelFractionalFrame* self = as_frame(widget);
  self->surface = GDK_SURFACE(g_object_ref(gtk_native_get_surface(gtk_widget_get_native(widget))));
#if GTK_CHECK_VERSION(4, 12, 0)
  self->scale_handler = g_signal_connect(self->surface, "notify::scale", G_CALLBACK(on_surface_scale), widget);
#endif
}

void frame_unrealize(GtkWidget* widget) {
  VarnelFractionalFrame* self = as_frame(widget);
  if (self->scale_handler) g_signal_handler_disconnect(self->surface, self->scale_handler);
  self->scale_handler = 0;
  g_clear_object(&self->surface);
  GTK_WIDGET_CLASS(varnel_fractional_frame_parent_class)->unrealize(widget);
}

// Sizes are the view's times k: a view minimum of 100 at k = 1.6 asks for 160. A given `for_size`
// is divided by k on the way in, and a negative one, meaning no constraint, passes as -1.
void frame_measure(GtkWidget* widget, GtkOrientation orientation, int for_size, int* minimum, int* natural,
                   int* minimum_baseline, int* natural_baseline) {
  VarnelFractionalFrame* self = as_frame(widget);
  const double k = self->enlargement;
  gtk_widget_measure(GTK_WIDGET(self->view), orientation, for_size < 0 ? -1 : int(std::ceil(for_size / k)), minimum,
                     natural, nullptr, nullptr);
  *minimum = int(std::ceil(*minimum * k));
  *natural = int(std::ceil(*natural * k));
  *minimum_baseline = *natural_baseline = -1;
}

void frame_size_allocate(GtkWidget* widget, int width, int height, int baseline) {
  VarnelFractionalFrame* self = as_frame(widget);
  follow_scale(self);
  // Read after follow_scale, which may have changed it. At 1.6 a width of 1001 gives the view 626,
  // drawn 1001.6 wide.
  const double k = self->enlargement;
  if (k == 1.0) {
    gtk_widget_allocate(GTK_WIDGET(self->view), width, height, baseline, nullptr);
    return;
  }
  // Rounded up: the frame clips the part of a pixel beyond its edge.
  gtk_widget_allocate(GTK_WIDGET(self->view), int(std::ceil(width / k)), int(std::ceil(height / k)), -1,
                      gsk_transform_scale(nullptr, float(k), float(k)));
}

// Dispose may run more than once, so each pointer is cleared as it is released.
void frame_dispose(GObject* object) {
  VarnelFractionalFrame* self = as_frame(GTK_WIDGET(object));
  if (self->ratio_script) {
    webkit_user_script_unref(self->ratio_script);
    self->ratio_script = nullptr;
  }
  if (self->view) {
    gtk_widget_unparent(GTK_WIDGET(self->view));
    self->view = nullptr;
  }
  G_OBJECT_CLASS(varnel_fractional_frame_parent_class)->dispose(object);
}

// What the frame holding `view` applies; 1 for a view in no frame.
double enlargement_of(WebKitWebView* view) {
  GtkWidget* parent = gtk_widget_get_parent(GTK_WIDGET(view));
  return parent && G_TYPE_CHECK_INSTANCE_TYPE(parent, varnel_fractional_frame_get_type())
             ? as_frame(parent)->enlargement
             : 1.0;
}

} // namespace

// The view's parent link holds a reference that keeps it alive; `view` in the frame is a plain
// pointer, good until dispose unparents it.
GtkWidget* fractional_frame(WebKitWebView* view) {
  auto* frame = as_frame(GTK_WIDGET(g_object_new(varnel_fractional_frame_get_type(), nullptr)));
  frame->view = view;
  gtk_widget_set_parent(GTK_WIDGET(view), GTK_WIDGET(frame));
  return GTK_WIDGET(frame);
}

double user_zoom(WebKitWebView* view) { return webkit_web_view_get_zoom_level(view) * enlargement_of(view); }

void set_user_zoom(WebKitWebView* view, double level) {
  webkit_web_view_set_zoom_level(view, level / enlargement_of(view));
}

} // namespace varnel::host::gtk

static void varnel_fractional_frame_init(VarnelFractionalFrame* self) {
  // GObject zero-fills the other fields. This one must not be 0: measuring and setting the zoom
  // divide by it, possibly before the first allocation.
  self->enlargement = 1.0;
  gtk_widget_set_overflow(GTK_WIDGET(self), GTK_OVERFLOW_HIDDEN);
}

static void varnel_fractional_frame_class_init(VarnelFractionalFrameClass* klass) {
  G_OBJECT_CLASS(klass)->dispose = varnel::host::gtk::frame_dispose;
  GtkWidgetClass* widget = GTK_WIDGET_CLASS(klass);
  widget->realize = varnel::host::gtk::frame_realize;
  widget->unrealize = varnel::host::gtk::frame_unrealize;
  widget->measure = varnel::host::gtk::frame_measure;
  widget->size_allocate = varnel::host::gtk::frame_size_allocate;
}
