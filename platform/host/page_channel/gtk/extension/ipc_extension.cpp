// Runs in every web process of the shell. It defines window.__VARNEL_IPC__ in
// top-level documents and carries each call to the UI process together with
// the engine's own URL of the calling document, which the host's permission
// test judges; nothing the page says about itself is trusted. Text the host
// reads reaches it exactly as the page wrote it, or the call is refused. What
// the extension keeps for a document lives where the page cannot reach it.
#include "platform/host/gtk/gobject_ref.hpp"
#include "platform/host/page_channel/gtk/ipc_protocol.hpp"
#include "platform/os/startup_marks.hpp"

#include <webkit/webkit-web-process-extension.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace varnel::host::gtk;

constexpr const char* IPC_OBJECT = "__VARNEL_IPC__";
constexpr const char* LISTENERS = "listeners";

WebKitWebProcessExtension* extension = nullptr;

// A script world of the extension's own. Each document's listeners are kept in
// its global there: out of the page's reach, and alive exactly as long as the
// document, the time it spends in the back/forward cache included. Nothing of
// this world may reach the page: its global has the listener record, and an
// eval and a fetch that the page's Content Security Policy does not govern.
GObjectRef<WebKitScriptWorld> listener_world;

// Calls a handler from the page's own world, with no `this`: called from the
// extension's world, a handler would get that world's global as `this`. Strict,
// so that a sloppy handler's `caller` shows nothing either. It reads nothing
// the page can replace, so it may be made at any time.
constexpr const char* CALL_HANDLER = "(function (handler, event) { 'use strict'; handler(event); })";

// Per page: its main frame, as handed to window-object-cleared, and the
// document last seen shown in it.
struct PageState {
  PageState() = default; // main_frame zeroed, as GLib allows instead of g_weak_ref_init
  ~PageState() { g_weak_ref_clear(&main_frame); }
  PageState(const PageState&) = delete;
  PageState& operator=(const PageState&) = delete;

  GWeakRef main_frame{};
  GObjectRef<JSCContext> context; // the document's, in the page's world
  bool listens = false;           // whether that document may have listeners kept
};
std::map<guint64, PageState> pages;

// The page's main frame, or null.
GObjectRef<WebKitFrame> main_frame(PageState& state) {
  return GObjectRef<WebKitFrame>(static_cast<WebKitFrame*>(g_weak_ref_get(&state.main_frame)));
}

GObjectRef<WebKitFrame> main_frame(guint64 page_id) {
  auto found = pages.find(page_id);
  return found == pages.end() ? GObjectRef<WebKitFrame>() : main_frame(found->second);
}

// Whether `context` is the script context of the page's current document.
bool is_current_document(guint64 page_id, JSCContext* context) {
  GObjectRef<WebKitFrame> frame = main_frame(page_id);
  return frame && GObjectRef<JSCContext>(webkit_frame_get_js_context(frame.get())).get() == context;
}

// Brings the record up to the document the frame shows. A document restored
// from the back/forward cache gets no new window object, so no
// window-object-cleared: it is found here instead. True if it changed.
bool follow_current_document(PageState& state, WebKitFrame* frame) {
  GObjectRef<JSCContext> current(webkit_frame_get_js_context(frame));
  if (current.get() == state.context.get()) return false;
  state.context = std::move(current);
  state.listens = true; // not known until its list is read
  return true;
}

// The current document's listeners, [event, handler] pairs in an array of the
// extension's world; null if it has none and `create` is false.
GObjectRef<JSCValue> listener_list(WebKitFrame* frame, bool create) {
  GObjectRef<JSCContext> context(webkit_frame_get_js_context_for_script_world(frame, listener_world.get()));
  GObjectRef<JSCValue> global(jsc_context_get_global_object(context.get()));
  if (jsc_value_object_has_property(global.get(), LISTENERS)) {
    return GObjectRef<JSCValue>(jsc_value_object_get_property(global.get(), LISTENERS));
  }
  if (!create) return {};
  GObjectRef<JSCValue> list(jsc_value_new_array(context.get(), G_TYPE_NONE));
  jsc_value_object_set_property(global.get(), LISTENERS, list.get());
  return list;
}

struct Listener {
  std::string event;
  GObjectRef<JSCValue> handler;
};

std::vector<Listener> listeners(WebKitFrame* frame) {
  std::vector<Listener> found;
  GObjectRef<JSCValue> list = listener_list(frame, false);
  if (!list) return found;
  GObjectRef<JSCValue> length(jsc_value_object_get_property(list.get(), "length"));
  const gint32 count = jsc_value_to_int32(length.get());
  for (gint32 i = 0; i < count; ++i) {
    GObjectRef<JSCValue> pair(jsc_value_object_get_property_at_index(list.get(), static_cast<guint>(i)));
    GObjectRef<JSCValue> event(jsc_value_object_get_property_at_index(pair.get(), 0));
    char* name = jsc_value_to_string(event.get());
    found.push_back({name ? name : "", GObjectRef<JSCValue>(jsc_value_object_get_property_at_index(pair.get(), 1))});
    g_free(name);
  }
  return found;
}

void keep_listener(WebKitFrame* frame, const std::string& event, JSCValue* handler) {
  GObjectRef<JSCValue> list = listener_list(frame, true);
  GObjectRef<JSCValue> length(jsc_value_object_get_property(list.get(), "length"));
  JSCContext* context = jsc_value_get_context(list.get());
  GObjectRef<JSCValue> pair(
      jsc_value_new_array(context, G_TYPE_STRING, event.c_str(), JSC_TYPE_VALUE, handler, G_TYPE_NONE));
  jsc_value_object_set_property_at_index(list.get(), static_cast<guint>(jsc_value_to_int32(length.get())), pair.get());
}

// A call waiting for the UI process's answer.
struct PendingCall {
  guint64 page_id;
  std::string event;
  GObjectRef<JSCContext> context; // the calling document's
  GObjectRef<JSCValue> resolve;
  GObjectRef<JSCValue> reject;
  GObjectRef<JSCValue> handler; // event.listen: the page's function, or null
};

void settle(std::unique_ptr<PendingCall> call, const char* error) {
  GObjectRef<JSCValue> result(error ? jsc_value_function_call(call->reject.get(), G_TYPE_STRING, error, G_TYPE_NONE)
                                    : jsc_value_function_call(call->resolve.get(), G_TYPE_NONE));
}

void reject_at_once(JSCValue* reject, const char* error) {
  GObjectRef<JSCValue> result(jsc_value_function_call(reject, G_TYPE_STRING, error, G_TYPE_NONE));
}

void on_reply(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<PendingCall> call(static_cast<PendingCall*>(data));
  GError* error = nullptr;
  GObjectRef<WebKitUserMessage> reply(
      webkit_web_page_send_message_to_view_finish(WEBKIT_WEB_PAGE(source), result, &error));
  if (!reply) {
    std::string message = error ? error->message : "no answer from the host";
    g_clear_error(&error);
    return settle(std::move(call), message.c_str());
  }
  gboolean done = FALSE;
  const char* text = "";
  GVariant* parameters = webkit_user_message_get_parameters(reply.get());
  if (parameters && g_variant_is_of_type(parameters, G_VARIANT_TYPE("(bs)"))) {
    g_variant_get(parameters, "(b&s)", &done, &text);
  }
  auto known = pages.find(call->page_id);
  GObjectRef<WebKitFrame> frame = known == pages.end() ? GObjectRef<WebKitFrame>() : main_frame(known->second);
  // Kept for the document that asked, if it is still the one shown.
  if (done && call->handler && frame && is_current_document(call->page_id, call->context.get())) {
    follow_current_document(known->second, frame.get());
    keep_listener(frame.get(), call->event, call->handler.get());
    known->second.listens = true;
  }
  std::string message = text;
  settle(std::move(call), done ? nullptr : (message.empty() ? "refused" : message.c_str()));
}

// The page's string as UTF-8, exactly as written, or why it cannot be. The
// engine's own conversion quietly drops an unpaired surrogate, so the string
// goes through the engine's JSON serialiser, which writes one as an escape,
// and the text is read back from that. A string primitive has no toJSON to
// ask: nothing of the page's runs.
const char* page_text(JSCValue* string, std::string& text) {
  char* json = jsc_value_to_json(string, 0);
  std::string_view quoted = json ? json : "";
  const char* problem = nullptr;
  if (quoted.size() < 2 || quoted.front() != '"' || quoted.back() != '"') problem = "the call holds text the engine would not write out";
  std::string_view rest = problem ? std::string_view() : quoted.substr(1, quoted.size() - 2);
  text.clear();
  while (!rest.empty() && !problem) {
    char c = rest.front();
    rest.remove_prefix(1);
    if (c != '\\') {
      text.push_back(c);
      continue;
    }
    char escape = rest.empty() ? '\0' : rest.front();
    rest.remove_prefix(rest.empty() ? 0 : 1);
    switch (escape) {
      case '"': case '\\': case '/': text.push_back(escape); break;
      case 'b': text.push_back('\b'); break;
      case 'f': text.push_back('\f'); break;
      case 'n': text.push_back('\n'); break;
      case 'r': text.push_back('\r'); break;
      case 't': text.push_back('\t'); break;
      case 'u': {
        unsigned unit = 0;
        for (int i = 0; i < 4 && !problem; ++i) {
          int digit = rest.empty() ? -1 : g_ascii_xdigit_value(rest.front());
          if (digit < 0) problem = "the call holds text the engine would not write out";
          else unit = unit * 16 + static_cast<unsigned>(digit);
          if (!rest.empty()) rest.remove_prefix(1);
        }
        if (problem) break;
        // The serialiser writes a well-formed pair as its character: an
        // escaped surrogate stands alone.
        if (unit >= 0xD800 && unit <= 0xDFFF) problem = "the call holds text that is not well-formed UTF-16";
        // Handed on as C strings: a NUL would cut the text short.
        else if (unit == 0) problem = "the call holds text with a NUL character";
        else {
          char utf8[6];
          text.append(utf8, static_cast<size_t>(g_unichar_to_utf8(unit, utf8)));
        }
        break;
      }
      default: problem = "the call holds text the engine would not write out";
    }
  }
  g_free(json);
  return problem;
}

// The member `name` of the page's object as text; empty if it is not a string.
const char* string_member(JSCValue* object, const char* name, std::string& text) {
  text.clear();
  if (!jsc_value_is_object(object)) return nullptr;
  GObjectRef<JSCValue> member(jsc_value_object_get_property(object, name));
  return jsc_value_is_string(member.get()) ? page_text(member.get(), text) : nullptr;
}

// The payload as JSON text, by the engine's own serialiser (the page's JSON
// object plays no part). Fails for what JSON cannot hold (a cycle, a BigInt,
// nesting beyond the engine's limit).
bool payload_json(JSCContext* context, JSCValue* args, std::string& json) {
  if (!jsc_value_is_object(args)) {
    json = "null";
    return true;
  }
  GObjectRef<JSCValue> payload(jsc_value_object_get_property(args, "payload"));
  char* text = jsc_value_to_json(payload.get(), 0);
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
  std::string command;
  if (const char* problem = page_text(invoke->command, command)) return reject_at_once(reject, problem);

  std::string event;
  std::string payload;
  GObjectRef<JSCValue> handler;
  if (command == "event.emit" || command == "event.listen") {
    if (const char* problem = string_member(invoke->args, "event", event)) return reject_at_once(reject, problem);
    if (command == "event.emit" && !payload_json(context, invoke->args, payload)) {
      return reject_at_once(reject, "the payload cannot be serialised");
    }
    if (command == "event.listen" && jsc_value_is_object(invoke->args)) {
      GObjectRef<JSCValue> candidate(jsc_value_object_get_property(invoke->args, "handler"));
      // Asked of anything but an object, the engine first builds a TypeError,
      // stack trace included: most of a call's own cost.
      if (jsc_value_is_object(candidate.get()) && jsc_value_is_function(candidate.get())) {
        handler = std::move(candidate);
      }
    }
  }
  // The engine's record of the document, never what the page says.
  GObjectRef<WebKitFrame> frame = main_frame(invoke->page_id);
  std::string url = frame && webkit_frame_get_uri(frame.get()) ? webkit_frame_get_uri(frame.get()) : "";

  auto* call = new PendingCall{invoke->page_id, event, share(context), share(resolve), share(reject),
                               std::move(handler)};
  GVariant* parameters = g_variant_new("(ssss)", command.c_str(), url.c_str(), event.c_str(), payload.c_str());
  webkit_web_page_send_message_to_view(page, webkit_user_message_new(INVOKE_MESSAGE, parameters), nullptr,
                                       on_reply, call);
}

JSCValue* invoke(JSCValue* command, JSCValue* args, gpointer data) {
  JSCContext* context = jsc_context_get_current();
  InvokeArgs call{*static_cast<guint64*>(data), command, args};
  return jsc_value_new_promise(context, run_invoke, &call);
}

void deliver_event(PageState& state, WebKitFrame* frame, GVariant* parameters) {
  if (!parameters || !g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ss)"))) return;
  const char* event = nullptr;
  const char* payload = nullptr;
  g_variant_get(parameters, "(&s&s)", &event, &payload);
  follow_current_document(state, frame);
  if (!state.listens) return;

  // Taken first: a handler may listen again while we call.
  std::vector<Listener> called = listeners(frame);
  std::erase_if(called, [event](const Listener& l) { return l.event != event; });
  if (called.empty()) return;
  JSCContext* context = state.context.get();
  GObjectRef<JSCValue> call(jsc_context_evaluate(context, CALL_HANDLER, -1));
  if (!call || !jsc_value_is_function(call.get())) return jsc_context_clear_exception(context);
  for (const Listener& listener : called) {
    // Made in the page's world, each handler its own.
    GObjectRef<JSCValue> argument(jsc_value_new_object(context, nullptr, nullptr));
    GObjectRef<JSCValue> name(jsc_value_new_string(context, event));
    GObjectRef<JSCValue> value(jsc_value_new_from_json(context, payload));
    jsc_value_object_set_property(argument.get(), "event", name.get());
    if (value) jsc_value_object_set_property(argument.get(), "payload", value.get());
    GObjectRef<JSCValue> result(jsc_value_function_call(call.get(), JSC_TYPE_VALUE, listener.handler.get(),
                                                        JSC_TYPE_VALUE, argument.get(), G_TYPE_NONE));
    // A throwing handler stops no other.
    jsc_context_clear_exception(context);
  }
}

// The host forgets what a window listens for at each commit, a restore from
// the back/forward cache included, then says so: the document now shown
// listens again for what it kept, through the host's usual checks.
void listen_again(WebKitWebPage* page, PageState& state, WebKitFrame* frame) {
  follow_current_document(state, frame);
  if (!state.listens) return;
  const char* uri = webkit_frame_get_uri(frame);
  std::set<std::string> events;
  for (const Listener& listener : listeners(frame)) events.insert(listener.event);
  for (const std::string& event : events) {
    GVariant* parameters = g_variant_new("(ssss)", "event.listen", uri ? uri : "", event.c_str(), "");
    webkit_web_page_send_message_to_view(page, webkit_user_message_new(INVOKE_MESSAGE, parameters), nullptr,
                                         nullptr, nullptr);
  }
}

gboolean on_page_message(WebKitWebPage* page, WebKitUserMessage* message, gpointer) {
  const char* name = webkit_user_message_get_name(message);
  bool event = g_strcmp0(name, EVENT_MESSAGE) == 0;
  if (!event && g_strcmp0(name, COMMITTED_MESSAGE) != 0) return FALSE;
  auto found = pages.find(webkit_web_page_get_id(page));
  if (found == pages.end()) return TRUE;
  GObjectRef<WebKitFrame> frame = main_frame(found->second);
  if (!frame) return TRUE;
  if (event) {
    deliver_event(found->second, frame.get(), webkit_user_message_get_parameters(message));
  } else {
    listen_again(page, found->second, frame.get());
  }
  return TRUE;
}

void define_ipc_object(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame, gpointer) {
  if (!webkit_frame_is_main_frame(frame)) return; // frames never get the object
  GObjectRef<JSCContext> context(webkit_frame_get_js_context_for_script_world(frame, world));
  guint64 page_id = webkit_web_page_get_id(page);
  PageState& state = pages[page_id];
  g_weak_ref_set(&state.main_frame, frame);
  if (state.context.get() != context.get()) {
    // A new document: it has listened for nothing yet.
    state.context = share(context.get());
    state.listens = false;
  }

  GObjectRef<JSCValue> global(jsc_context_get_global_object(context.get()));
  // The same window object can be cleared twice (a popup's first blank page
  // reused by its navigation): it already has the object.
  if (jsc_value_object_has_property(global.get(), IPC_OBJECT)) return;
  auto* id = g_new(guint64, 1);
  *id = page_id;
  GObjectRef<JSCValue> ipc(jsc_value_new_object(context.get(), nullptr, nullptr));
  GObjectRef<JSCValue> function(jsc_value_new_function(context.get(), "invoke", G_CALLBACK(invoke), id, g_free,
                                                       JSC_TYPE_VALUE, 2, JSC_TYPE_VALUE, JSC_TYPE_VALUE));
  // Neither writable nor configurable: the page cannot swap the channel.
  jsc_value_object_define_property_data(ipc.get(), "invoke", JSC_VALUE_PROPERTY_ENUMERABLE, function.get());
  // Evaluated before any script of the document has run: the engine's own.
  GObjectRef<JSCValue> freeze(jsc_context_evaluate(context.get(), "Object.freeze", -1));
  if (freeze) GObjectRef<JSCValue> frozen(jsc_value_function_call(freeze.get(), JSC_TYPE_VALUE, ipc.get(), G_TYPE_NONE));
  jsc_value_object_define_property_data(global.get(), IPC_OBJECT, JSC_VALUE_PROPERTY_ENUMERABLE, ipc.get());
}

void on_page_created(WebKitWebProcessExtension*, WebKitWebPage* page, gpointer) {
  g_signal_connect(page, "user-message-received", G_CALLBACK(on_page_message), nullptr);
  // The page's id outlives nothing: drop its record with it.
  g_object_weak_ref(G_OBJECT(page), [](gpointer id, GObject*) { pages.erase(GPOINTER_TO_SIZE(id)); },
                    GSIZE_TO_POINTER(webkit_web_page_get_id(page)));
}

} // namespace

extern "C" G_MODULE_EXPORT void webkit_web_process_extension_initialize(WebKitWebProcessExtension* ext) {
  extension = ext;
  listener_world = GObjectRef<WebKitScriptWorld>(webkit_script_world_new());
  g_signal_connect(ext, "page-created", G_CALLBACK(on_page_created), nullptr);
  g_signal_connect(webkit_script_world_get_default(), "window-object-cleared", G_CALLBACK(define_ipc_object),
                   nullptr);
  if (g_getenv(varnel::os::STARTUP_MARKS_VARIABLE)) {
    double now_ms = static_cast<double>(g_get_real_time()) / 1e3;
    webkit_web_process_extension_send_message_to_context(
        ext, webkit_user_message_new(STARTED_MESSAGE, g_variant_new_double(now_ms)), nullptr, nullptr, nullptr);
  }
}
