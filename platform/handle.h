// Weak handles to scene objects and components. A handle is an index and a generation; it reads
// as null once its target is destroyed, so game code never holds a dangling pointer across frames.
#pragma once

#include "platform/contract.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

namespace mp {

struct Handle {
  uint32_t index = 0;  ///< 0 is the null handle
  uint32_t gen = 0;
  bool operator==(const Handle&) const = default;
  explicit operator bool() const { return index != 0; }
};

/// Anything a handle can name: objects and components. Owned by the engine, never by game code.
class Entity {
 public:
  Entity();
  virtual ~Entity();
  Entity(const Entity&) = delete;
  Entity& operator=(const Entity&) = delete;
  Handle handle() const { return handle_; }

 private:
  Handle handle_;
};

/// The table that turns handles into live entities.
class HandleTable {
 public:
  static Entity* lookup(Handle h) {
    if (h.index == 0 || h.index >= slots().size()) return nullptr;
    const Slot& s = slots()[h.index];
    return s.gen == h.gen ? s.entity : nullptr;
  }
  /// Live entities, for leak checks.
  static size_t liveCount();
  /// Entities made so far, never less: with liveCount(), whether any came or went since a look.
  static uint64_t madeCount();

 private:
  friend class Entity;
  struct Slot {
    Entity* entity = nullptr;
    uint32_t gen = 0;
  };
  static std::vector<Slot>& slots();
  static Handle acquire(Entity* e);
  static void release(Handle h);
};

class GameObject;
class Transform;

namespace detail {
Transform* asTransform(Entity* e);
}  // namespace detail

/// A weak handle to a T (an object, a transform or a component). Null when never set or when its
/// target has been destroyed.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* target) { reset(target); }

  T* get() const {
    Entity* e = HandleTable::lookup(handle_);
    if (!e) return nullptr;
    if constexpr (std::is_same_v<T, Transform>) {
      return detail::asTransform(e);
    } else {
      return static_cast<T*>(e);
    }
  }
  /// Following a handle asks for a live target: test the handle first where it may be null or
  /// its target destroyed (checked in debug builds; `get()` is the form that may return null).
  T* operator->() const { return live(); }
  T& operator*() const { return *live(); }
  explicit operator bool() const { return get() != nullptr; }
  bool operator==(const Ref& o) const { return get() == o.get(); }
  bool operator==(const T* p) const { return get() == p; }

  void reset(T* target = nullptr);
  Handle handle() const { return handle_; }
  /// Builds a handle from a raw one whose entity is known to be a T.
  static Ref fromHandle(Handle h) {
    Ref r;
    r.handle_ = h;
    return r;
  }

 private:
  T* live() const {
    T* p = get();
    MP_EXPECTS(p, "a null or dead Ref was followed (its target was never set or has been destroyed)");
    return p;
  }
  Handle handle_;
};

}  // namespace mp
