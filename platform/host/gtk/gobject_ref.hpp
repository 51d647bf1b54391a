// A GObject reference held by C++: taken when the holder is made, dropped when
// it goes. Movable, never copied, so each reference has exactly one owner.
#pragma once

#include <glib-object.h>

#include <utility>

namespace varnel::host::gtk {

template <typename T>
class GObjectRef {
 public:
  GObjectRef() = default;
  // Takes over a reference the caller owns: a new object, or a "transfer full" result.
  explicit GObjectRef(T* owned) : object_(owned) {}
  ~GObjectRef() { reset(); }

  GObjectRef(GObjectRef&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  GObjectRef& operator=(GObjectRef&& other) noexcept {
    if (this != &other) {
      reset();
      object_ = std::exchange(other.object_, nullptr);
    }
    return *this;
  }
  GObjectRef(const GObjectRef&) = delete;
  GObjectRef& operator=(const GObjectRef&) = delete;

  T* get() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }

 private:
  void reset() {
    if (object_) g_object_unref(std::exchange(object_, nullptr));
  }

  T* object_ = nullptr;
};

// A reference of its own to an object someone else holds.
template <typename T>
GObjectRef<T> share(T* object) {
  return GObjectRef<T>(object ? static_cast<T*>(g_object_ref(object)) : nullptr);
}

} // namespace varnel::host::gtk
