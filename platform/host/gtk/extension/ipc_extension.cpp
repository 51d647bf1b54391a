// Runs in every web process of the shell. It defines window.__VARNEL_IPC__ in
// top-level documents and carries each call to the UI process together with
// the engine's own URL of the calling document, which the host's permission
// test judges; nothing the page says about itself is trusted.
#include "platform/host/gtk/ipc_protocol.hpp"

#include <webkit/webkit-web-process-extension.h>

#include <map>
#include <string>
#include <vector>

namespace {

using namespace varnel::host::gtk;

constexpr const char* IPC_OBJECT = "__VARNEL_IPC__";

WebKitWebProcessExtension* extension = nullptr;

// Per page: its main frame, as handed to window-object-cleared, and the
// functions its current document gave to event.listen.
struct PageState {
  GWeakRef main_frame{}; // zeroed, as GLib allows instead of g_weak_ref_init
  JSCContext* context = nullptr; // the current document; a reference held
  std::multimap<std::string, JSCValue*> handlers;
};
std::map<guint64, PageState> pages;

void forget_page(guint64 page_id) {
  auto found = pages.find(page_id);
  if (found == pages.end()) return;
  for (auto& [event, handler] : found->second.handlers) g_object_unref(handler);
  if (found->second.context) g_object_unref(found->second.context);
  g_weak_ref_clear(&found->second.main_frame);
  pages.erase(found);
}

// The page's main frame with a reference, or null.
WebKitFrame* main_frame(guint64 page_id) {
  auto found = pages.find(page_id);
  return found == pages.end() ? nullptr : static_cast<WebKitFrame*>(g_weak_ref_get(&found->second.main_frame));
}

// Whether `context` is the script context of the page's current document.
bool is_current_document(guint64 page_id, JSCContext* context) {
  WebKitFrame* frame = main_frame(page_id);
  if (!frame) return false;
  JSCContext* current = webkit_frame_get_js_context(frame);
  bool same = current == context;
  g_object_unref(current);
  g_object_unref(frame);
  return same;
}

// A call waiting for the UI process's answer.
struct PendingCall {
  guint64 page_id;
  std::string event;
  JSCValue* resolve;
  JSCValue* reject;
  JSCValue* handler; // event.listen: the page's function, or null
};

void settle(PendingCall* call, const char* error) {
  JSCValue* result = error ? jsc_value_function_call(call->reject, G_TYPE_STRING, error, G_TYPE_NONE)
                           : jsc_value_function_call(call->resolve, G_TYPE_NONE);
  if (result) g_object_unref(result);
  g_object_unref(call->resolve);
  g_object_unref(call->reject);
  if (call->handler) g_object_unref(call->handler);
  delete call;
}

void reject_at_once(JSCValue* reject, const char* error) {
  JSCValue* result = jsc_value_function_call(reject, G_TYPE_STRING, error, G_TYPE_NONE);
  if (result) g_object_unref(result);
}

void on_reply(GObject* source, GAsyncResult* result, gpointer data) {
  auto* call = static_cast<PendingCall*>(data);
  GError* error = nullptr;
  WebKitUserMessage* reply =
      webkit_web_page_send_message_to_view_finish(WEBKIT_WEB_PAGE(source), result, &error);
  if (!reply) {
    settle(call, error ? error->message : "no answer from the host");
    g_clear_error(&error);
    return;
  }
  gboolean done = FALSE;
  const char* text = "";
  GVariant* parameters = webkit_user_message_get_parameters(reply);
  if (parameters && g_variant_is_of_type(parameters, G_VARIANT_TYPE("(bs)"))) {
    g_variant_get(parameters, "(b&s)", &done, &text);
  }
  if (done && call->handler) {
    // Kept for the document that asked; a later document starts empty.
    auto known = pages.find(call->page_id);
    if (known != pages.end() && known->second.context && is_current_document(call->page_id, known->second.context)) {
      known->second.handlers.emplace(call->event, call->handler);
      call->handler = nullptr;
    }
  }
  std::string message = text;
  g_object_unref(reply);
  settle(call, done ? nullptr : (message.empty() ? "refused" : message.c_str()));
}

std::string string_member(JSCValue* object, const char* name) {
  if (!jsc_value_is_object(object)) return {};
  JSCValue* member = jsc_value_object_get_property(object, name);
  std::string text;
  if (jsc_value_is_string(member)) {
    char* utf8 = jsc_value_to_string(member);
    text = utf8 ? utf8 : "";
    g_free(utf8);
  }
  g_object_unref(member);
  return text;
}

// The payload as JSON text, by the engine's own serialiser (the page's JSON
// object plays no part). Fails for what JSON cannot hold (a cycle, a BigInt,
// nesting beyond the engine's limit).
bool payload_json(JSCContext* context, JSCValue* args, std::string& json) {
  if (!jsc_value_is_object(args)) {
    json = "null";
    return true;
  }
  JSCValue* payload = jsc_value_object_get_property(args, "payload");
  char* text = jsc_value_to_json(payload, 0);
  g_object_unref(payload);
  if (jsc_context_get_exception(context)) {
    jsc_context_clear_exception(context);
    g_free(text);
    return false;
  }
  json = text ? text : "null"; // undefined and functions serialise to nothing
  g_free(text);
  return true;
}

struct InvokeArgs {
  guint64 page_id;
  JSCValue* command;
  JSCValue* args;
};

void run_invoke(JSCValue* resolve, JSCValue* reject, gpointer data) {
  auto* invoke = static_cast<InvokeArgs*>(data);
  JSCContext* context = jsc_value_get_context(resolve);
  WebKitWebPage* page = webkit_web_process_extension_get_page(extension, invoke->page_id);
  if (!page) return reject_at_once(reject, "the page is gone");
  // A reference kept by another document (an opener, a replaced page) would
  // otherwise speak with this document's URL.
  if (!is_current_document(invoke->page_id, context)) {
    return reject_at_once(reject, "the calling document is no longer shown");
  }

  if (!jsc_value_is_string(invoke->command)) return reject_at_once(reject, "the command must be a string");
  char* command_text = jsc_value_to_string(invoke->command);
  std::string command = command_text ? command_text : "";
  g_free(command_text);

  std::string event;
  std::string payload;
  JSCValue* handler = nullptr;
  if (command == "event.emit" || command == "event.listen") {
    event = string_member(invoke->args, "event");
    if (command == "event.emit" && !payload_json(context, invoke->args, payload)) {
      return reject_at_once(reject, "the payload cannot be serialised");
    }
    if (command == "event.listen" && jsc_value_is_object(invoke->args)) {
      JSCValue* candidate = jsc_value_object_get_property(invoke->args, "handler");
      // Asked of anything but an object, the engine first builds a TypeError,
      // stack trace included: most of a call's own cost.
      if (jsc_value_is_object(candidate) && jsc_value_is_function(candidate)) {
        handler = candidate;
      } else {
        g_object_unref(candidate);
      }
    }
  }
  // The engine's record of the document, never what the page says.
  WebKitFrame* frame = main_frame(invoke->page_id);
  std::string url = frame && webkit_frame_get_uri(frame) ? webkit_frame_get_uri(frame) : "";
  if (frame) g_object_unref(frame);
  for (const std::string* text : {&command, &event, &payload}) {
    if (!g_utf8_validate(text->data(), static_cast<gssize>(text->size()), nullptr)) {
      if (handler) g_object_unref(handler);
      return reject_at_once(reject, "the call holds text that is not valid Unicode");
    }
  }

  auto* call = new PendingCall{invoke->page_id, event, JSC_VALUE(g_object_ref(resolve)),
                               JSC_VALUE(g_object_ref(reject)), handler};
  GVariant* parameters = g_variant_new("(ssss)", command.c_str(), url.c_str(), event.c_str(), payload.c_str());
  webkit_web_page_send_message_to_view(page, webkit_user_message_new(INVOKE_MESSAGE, parameters), nullptr,
                                       on_reply, call);
}

JSCValue* invoke(JSCValue* command, JSCValue* args, gpointer data) {
  JSCContext* context = jsc_context_get_current();
  InvokeArgs call{*static_cast<guint64*>(data), command, args};
  return jsc_value_new_promise(context, run_invoke, &call);
}

gboolean on_page_message(WebKitWebPage* page, WebKitUserMessage* message, gpointer) {
  if (g_strcmp0(webkit_user_message_get_name(message), EVENT_MESSAGE) != 0) return FALSE;
  GVariant* parameters = webkit_user_message_get_parameters(message);
  if (!parameters || !g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ss)"))) return TRUE;
  const char* event = nullptr;
  const char* payload = nullptr;
  g_variant_get(parameters, "(&s&s)", &event, &payload);

  guint64 page_id = webkit_web_page_get_id(page);
  auto found = pages.find(page_id);
  if (found == pages.end() || !found->second.context) return TRUE;
  JSCContext* context = found->second.context;
  if (!is_current_document(page_id, context)) return TRUE;

  // Copied first: a handler may listen again while we call.
  std::vector<JSCValue*> handlers;
  auto [first, last] = found->second.handlers.equal_range(event);
  for (auto it = first; it != last; ++it) handlers.push_back(JSC_VALUE(g_object_ref(it->second)));
  for (JSCValue* handler : handlers) {
    JSCValue* argument = jsc_value_new_object(context, nullptr, nullptr);
    JSCValue* name = jsc_value_new_string(context, event);
    JSCValue* value = jsc_value_new_from_json(context, payload);
    jsc_value_object_set_property(argument, "event", name);
    if (value) jsc_value_object_set_property(argument, "payload", value);
    JSCValue* result = jsc_value_function_call(handler, JSC_TYPE_VALUE, argument, G_TYPE_NONE);
    if (result) g_object_unref(result);
    jsc_context_clear_exception(context); // a throwing handler stops no other
    if (value) g_object_unref(value);
    g_object_unref(name);
    g_object_unref(argument);
    g_object_unref(handler);
  }
  return TRUE;
}

void define_ipc_object(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame, gpointer) {
  if (!webkit_frame_is_main_frame(frame)) return; // frames never get the object
  JSCContext* context = webkit_frame_get_js_context_for_script_world(frame, world);
  guint64 page_id = webkit_web_page_get_id(page);
  PageState& state = pages[page_id];
  g_weak_ref_set(&state.main_frame, frame);
  if (state.context != context) {
    // A new document: the old one's listeners go with it.
    for (auto& [event, handler] : state.handlers) g_object_unref(handler);
    state.handlers.clear();
    if (state.context) g_object_unref(state.context);
    state.context = JSC_CONTEXT(g_object_ref(context));
  }

  JSCValue* global = jsc_context_get_global_object(context);
  // The same window object can be cleared twice (a popup's first blank page
  // reused by its navigation): it already has the object.
  if (!jsc_value_object_has_property(global, IPC_OBJECT)) {
    auto* id = g_new(guint64, 1);
    *id = page_id;
    JSCValue* ipc = jsc_value_new_object(context, nullptr, nullptr);
    JSCValue* function = jsc_value_new_function(context, "invoke", G_CALLBACK(invoke), id, g_free,
                                                JSC_TYPE_VALUE, 2, JSC_TYPE_VALUE, JSC_TYPE_VALUE);
    // Neither writable nor configurable: the page cannot swap the channel.
    jsc_value_object_define_property_data(ipc, "invoke", JSC_VALUE_PROPERTY_ENUMERABLE, function);
    JSCValue* freeze = jsc_context_evaluate(context, "Object.freeze", -1);
    if (freeze) {
      JSCValue* frozen = jsc_value_function_call(freeze, JSC_TYPE_VALUE, ipc, G_TYPE_NONE);
      if (frozen) g_object_unref(frozen);
      g_object_unref(freeze);
    }
    jsc_value_object_define_property_data(global, IPC_OBJECT, JSC_VALUE_PROPERTY_ENUMERABLE, ipc);
    g_object_unref(function);
    g_object_unref(ipc);
  }
  g_object_unref(global);
  g_object_unref(context);
}

void on_page_created(WebKitWebProcessExtension*, WebKitWebPage* page, gpointer) {
  g_signal_connect(page, "user-message-received", G_CALLBACK(on_page_message), nullptr);
  // The page's id outlives nothing: drop its listeners with it.
  g_object_weak_ref(G_OBJECT(page), [](gpointer id, GObject*) { forget_page(GPOINTER_TO_SIZE(id)); },
                    GSIZE_TO_POINTER(webkit_web_page_get_id(page)));
}

} // namespace

extern "C" G_MODULE_EXPORT void webkit_web_process_extension_initialize(WebKitWebProcessExtension* ext) {
  extension = ext;
  g_signal_connect(ext, "page-created", G_CALLBACK(on_page_created), nullptr);
  g_signal_connect(webkit_script_world_get_default(), "window-object-cleared", G_CALLBACK(define_ipc_object),
                   nullptr);
}
