/*
 * Moves events from a locked queue to the handlers registered under the same name, on a worker
 * started by the constructor. Queue and listener table have separate mutexes, and deliver() never
 * holds both at once. One condition variable announces new events, finished deliveries and
 * stopping.
 */
#include "platform/host/page_channel/event_dispatch.hpp"

namespace varnel::host {

EventDispatch::EventDispatch() : worker_([this] { deliver(); }) {}

EventDispatch::~EventDispatch() { stop(); }

void EventDispatch::add_listener(std::string event, EventHandler handler) {
  std::lock_guard lock(listeners_mutex_);
  listeners_.push_back({std::move(event), std::move(handler)});
}

std::vector<std::string> EventDispatch::listened_events() {
  std::lock_guard lock(listeners_mutex_);
  std::vector<std::string> names;
  for (const auto& l : listeners_) names.push_back(l.event);
  return names;
}

void EventDispatch::emit(std::string event, std::string payload) {
  {
    std::lock_guard lock(queue_mutex_);
    if (stopping_) return;
    queue_.emplace_back(std::move(event), std::move(payload));
  }
  // Worker and wait_idle() callers share this condition variable; notify_one could wake only an
  // idle waiter and leave the event undelivered.
  queue_changed_.notify_all();
}

void EventDispatch::wait_idle() {
  std::unique_lock lock(queue_mutex_);
  // An empty queue is not enough: the last event is popped before its handlers run.
  queue_changed_.wait(lock, [this] { return queue_.empty() && !delivering_; });
}

void EventDispatch::for_each_queued(std::string_view event,
                                    const std::function<bool(std::string_view payload)>& visit) {
  std::lock_guard lock(queue_mutex_);
  for (const auto& [name, payload] : queue_) {
    if (name == event && !visit(payload)) return;
  }
}

void EventDispatch::stop() {
  {
    std::lock_guard lock(queue_mutex_);
    stopping_ = true;
    // The worker exits only on an empty queue, so clearing it lets the join finish.
    queue_.clear();
  }
  queue_changed_.notify_all();
  if (worker_.joinable()) worker_.join();
}

void EventDispatch::deliver() {
  std::unique_lock lock(queue_mutex_);
  for (;;) {
    queue_changed_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    if (queue_.empty()) return; // stopping
    auto [event, payload] = std::move(queue_.front());
    queue_.pop_front();
    delivering_ = true;
    // Released so that handlers can call emit() without deadlocking.
    lock.unlock();
    {
      std::lock_guard listeners(listeners_mutex_);
      for (const auto& l : listeners_) {
        if (l.event == event) l.handler(payload);
      }
    }
    lock.lock();
    delivering_ = false;
    queue_changed_.notify_all();
  }
}

} // namespace varnel::host
