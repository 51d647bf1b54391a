// Page events to native listeners: one worker thread delivers them in the
// order emitted, one at a time, holding the listener table across each call.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace varnel::host {

// Receives the payload of one page event as JSON text.
using EventHandler = std::function<void(std::string_view payload)>;

class EventDispatch {
 public:
  EventDispatch();
  ~EventDispatch(); // as stop()

  EventDispatch(const EventDispatch&) = delete;
  EventDispatch& operator=(const EventDispatch&) = delete;

  // Waits while a handler runs: the table is held across every call.
  void add_listener(std::string event, EventHandler handler);

  // The event names listened for, in the order registered.
  std::vector<std::string> listened_events();

  // Queues the event and returns at once; never waits for a handler.
  void emit(std::string event, std::string payload);

  // Blocks until every event emitted so far has been delivered.
  void wait_idle();

  // Offers the payloads of the `event` events still queued, oldest first,
  // until `visit` returns false. Emitters wait meanwhile: keep `visit` short.
  void for_each_queued(std::string_view event, const std::function<bool(std::string_view payload)>& visit);

  // Drops what is still queued, lets a running handler finish, and ends the worker.
  void stop();

 private:
  struct Listener {
    std::string event;
    EventHandler handler;
  };

  void deliver();

  std::mutex listeners_mutex_; // held across every handler call
  std::vector<Listener> listeners_;

  std::mutex queue_mutex_;
  std::condition_variable queue_changed_;
  std::deque<std::pair<std::string, std::string>> queue_;
  bool delivering_ = false;
  bool stopping_ = false;
  std::thread worker_; // last, so it starts after everything above exists
};

} // namespace varnel::host
