#pragma once
// The null-ended list of C strings that exec-style calls take (arguments,
// environment), pointing into texts that must outlive it.

#include <string>
#include <vector>

namespace zarvo {

inline std::vector<char*> c_string_list(std::vector<std::string>& texts) {
  std::vector<char*> list;
  list.reserve(texts.size() + 1);
  for (auto& text : texts) list.push_back(text.data());
  list.push_back(nullptr);
  return list;
}

}  // namespace zarvo
