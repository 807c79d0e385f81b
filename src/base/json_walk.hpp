#pragma once
// Visits a parsed JSON value depth-first without recursion, so a deeply
// nested value cannot exhaust the stack. The visitor has
//   begin(container), key(name), scalar(value), end(container)
// called in document order.

#include <vector>

#include <nlohmann/json.hpp>

namespace zarvo::json {

template <class Visitor>
void walk_json(const nlohmann::json& value, Visitor&& visitor) {
  struct Frame {
    const nlohmann::json* container;
    nlohmann::json::const_iterator next;
  };
  std::vector<Frame> stack;
  const nlohmann::json* current = &value;
  for (;;) {
    if (current != nullptr) {
      if (current->is_object() || current->is_array()) {
        visitor.begin(*current);
        stack.push_back({current, current->cbegin()});
      } else {
        visitor.scalar(*current);
      }
      current = nullptr;
    }
    if (stack.empty()) return;
    Frame& top = stack.back();
    if (top.next == top.container->cend()) {
      visitor.end(*top.container);
      stack.pop_back();
      continue;
    }
    if (top.container->is_object()) visitor.key(top.next.key());
    current = &*top.next;
    ++top.next;
  }
}

}  // namespace zarvo::json
