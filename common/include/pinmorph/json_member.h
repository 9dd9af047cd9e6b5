// Reading members of nlohmann::json documents that may not have the
// expected shape.
#pragma once

#include <nlohmann/json.hpp>

namespace pinmorph {

// The member `key` of an object; null when `value` is no object or lacks it.
inline const nlohmann::json* json_member(const nlohmann::json& value, const char* key) {
  if (!value.is_object()) return nullptr;
  auto it = value.find(key);
  return it == value.end() ? nullptr : &*it;
}

}  // namespace pinmorph
