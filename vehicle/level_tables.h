// Bounds-checked reads of the level-indexed tables that content fills: an index outside a table
// reads as missing, so a stored level the tables do not cover ends the step that reads it.
#pragma once

#include "platform/object.h"

#include <optional>
#include <vector>

namespace mp::tables {

/// Entry i of an object table, or null when i is outside it or the entry is missing.
inline GameObject* object(const std::vector<Ref<GameObject>>& table, long i) {
  if (i < 0 || static_cast<size_t>(i) >= table.size()) return nullptr;
  return table[static_cast<size_t>(i)].get();
}

/// Entry i of a table of numbers, or nothing.
template <class T>
std::optional<T> value(const std::vector<T>& table, long i) {
  if (i < 0 || static_cast<size_t>(i) >= table.size()) return std::nullopt;
  return table[static_cast<size_t>(i)];
}

}  // namespace mp::tables
