// The pages reach the back end only through the wrappers in the bridge's
// command module. Each wrapper names a command of the back end's table and
// sends exactly the argument keys that the command reads, so a renamed
// command or argument on either side fails here instead of at a user's click.

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "lib/dispatcher/command_table.hpp"
#include "support/build_paths.hpp"

namespace zarvo::lib {
namespace {

using Keys = std::set<std::string>;

std::string wrapper_source() {
  std::ifstream in(std::string(testing::paths::source_dir) + "/frontend/src/lib/bridge/commands.ts");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \n\t");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \n\t") - first + 1);
}

// The keys of a flat object literal: `{ id, item: item ?? null }`.
Keys literal_keys(const std::string& body) {
  Keys keys;
  std::stringstream parts(body);
  std::string part;
  while (std::getline(parts, part, ',')) {
    const auto key = trimmed(part.substr(0, part.find(':')));
    if (!key.empty()) keys.insert(key);
  }
  return keys;
}

// Every wrapper, by command name, with the keys it sends.
std::map<std::string, Keys> page_wrappers(const std::string& source) {
  std::map<std::string, Keys> wrappers;
  static const std::regex with_arguments(R"(invokeCommand<[^>]*>\(\s*'([a-z_]+)'\s*(?:,\s*\{([^}]*)\})?\s*\))");
  static const std::regex without_arguments(R"(\bcall<[^>]*>\(\s*'([a-z_]+)'\s*\))");
  for (std::sregex_iterator it(source.begin(), source.end(), with_arguments), end; it != end; ++it) {
    wrappers[(*it)[1]] = literal_keys((*it)[2]);
  }
  for (std::sregex_iterator it(source.begin(), source.end(), without_arguments), end; it != end; ++it) {
    wrappers[(*it)[1]] = {};
  }
  return wrappers;
}

Keys argument_keys(const CommandSpec& spec) {
  Keys keys;
  for (const Param& param : spec.params()) {
    if (param.type != ParamType::managed_state) keys.insert(std::string(param.name));
  }
  return keys;
}

TEST(PageWrappers, NameTheBackEndsCommandsWithTheirArgumentKeys) {
  const auto wrappers = page_wrappers(wrapper_source());
  ASSERT_GE(wrappers.size(), 70U) << "the wrapper module was not read or not understood";
  for (const auto& [name, keys] : wrappers) {
    const CommandSpec* spec = find_command(name);
    ASSERT_NE(spec, nullptr) << "the pages call '" << name << "', which the back end does not have";
    EXPECT_EQ(keys, argument_keys(*spec)) << name;
  }
  // What the pages never call is the back end's own business.
  std::set<std::string> unwrapped;
  for (const auto& spec : command_table()) {
    if (!wrappers.contains(std::string(spec.name))) unwrapped.insert(std::string(spec.name));
  }
  EXPECT_EQ(unwrapped, (std::set<std::string>{"hide_window", "unload_engine", "parse_addon_source"}));
}

TEST(PageWrappers, TheReaderSeesBothWrapperForms) {
  const auto wrappers = page_wrappers(
      "export const a = call<X[]>('get_models');\n"
      "export const b = (id: string, item?: string | null) =>\n"
      "  invokeCommand<string | null>('addon_view_action', { id, action: 'x', item: item ?? null });\n");
  EXPECT_EQ(wrappers.at("get_models"), Keys{});
  EXPECT_EQ(wrappers.at("addon_view_action"), (Keys{"id", "action", "item"}));
}

}  // namespace
}  // namespace zarvo::lib
