// The floor of a page's call to the UI process, for the benchmarks: a web
// process extension of the minimal program that gives top-level documents
// window.__ROUND_TRIP__.invoke(), whose promise settles when the UI process
// answers a message. Nothing is checked, converted or dispatched on either side.
#include <webkit/webkit-web-process-extension.h>

namespace {

struct Call {
  JSCValue* resolve;
  JSCValue* reject;
};

void on_reply(GObject* page, GAsyncResult* result, gpointer data) {
  auto* call = static_cast<Call*>(data);
  WebKitUserMessage* reply = webkit_web_page_send_message_to_view_finish(WEBKIT_WEB_PAGE(page), result, nullptr);
  JSCValue* settled = reply ? jsc_value_function_call(call->resolve, G_TYPE_NONE)
                            : jsc_value_function_call(call->reject, G_TYPE_STRING, "no answer", G_TYPE_NONE);
  g_object_unref(settled);
  if (reply) g_object_unref(reply);
  g_object_unref(call->resolve);
  g_object_unref(call->reject);
  delete call;
}

void send(JSCValue* resolve, JSCValue* reject, gpointer page) {
  webkit_web_page_send_message_to_view(WEBKIT_WEB_PAGE(page), webkit_user_message_new("round-trip", nullptr),
                                       nullptr, on_reply,
                                       new Call{JSC_VALUE(g_object_ref(resolve)), JSC_VALUE(g_object_ref(reject))});
}

// The page's arguments are taken as the shell's object takes them, and ignored.
JSCValue* invoke(JSCValue*, JSCValue*, gpointer page) {
  return jsc_value_new_promise(jsc_context_get_current(), send, page);
}

void define(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame, gpointer) {
  if (!webkit_frame_is_main_frame(frame)) return;
  JSCContext* context = webkit_frame_get_js_context_for_script_world(frame, world);
  JSCValue* object = jsc_value_new_object(context, nullptr, nullptr);
  JSCValue* function = jsc_value_new_function(context, "invoke", G_CALLBACK(invoke), page, nullptr, JSC_TYPE_VALUE,
                                              2, JSC_TYPE_VALUE, JSC_TYPE_VALUE);
  jsc_value_object_set_property(object, "invoke", function);
  JSCValue* global = jsc_context_get_global_object(context);
  jsc_value_object_set_property(global, "__ROUND_TRIP__", object);
  g_object_unref(global);
  g_object_unref(function);
  g_object_unref(object);
  g_object_unref(context);
}

} // namespace

extern "C" G_MODULE_EXPORT void webkit_web_process_extension_initialize(WebKitWebProcessExtension*) {
  g_signal_connect(webkit_script_world_get_default(), "window-object-cleared", G_CALLBACK(define), nullptr);
}
