#include "platform/handle.h"

#include "platform/object.h"

namespace mp {
namespace {
std::vector<uint32_t>& freeSlots() {
  static std::vector<uint32_t> f;
  return f;
}
size_t& live() {
  static size_t n = 0;
  return n;
}
uint64_t& made() {
  static uint64_t n = 0;
  return n;
}
}  // namespace

std::vector<HandleTable::Slot>& HandleTable::slots() {
  static std::vector<Slot> s(1);  // slot 0 is the null handle
  return s;
}

Handle HandleTable::acquire(Entity* e) {
  auto& s = slots();
  uint32_t index;
  if (!freeSlots().empty()) {
    index = freeSlots().back();
    freeSlots().pop_back();
  } else {
    index = static_cast<uint32_t>(s.size());
    s.push_back({});
  }
  s[index].entity = e;
  ++live();
  ++made();
  return {index, s[index].gen};
}

void HandleTable::release(Handle h) {
  auto& s = slots();
  if (h.index == 0 || h.index >= s.size() || s[h.index].gen != h.gen) return;
  s[h.index].entity = nullptr;
  ++s[h.index].gen;  // every handle to the old entity now reads as null
  freeSlots().push_back(h.index);
  --live();
}

size_t HandleTable::liveCount() { return live(); }
uint64_t HandleTable::madeCount() { return made(); }

Entity::Entity() : handle_(HandleTable::acquire(this)) {}
Entity::~Entity() { HandleTable::release(handle_); }

namespace detail {
Transform* asTransform(Entity* e) {
  // Transform handles are made from their object's handle only.
  return &static_cast<GameObject*>(e)->transform();
}
}  // namespace detail

}  // namespace mp
