#include "core/config/program_names.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include "base/text.hpp"

namespace zarvo::core {
namespace {

constexpr std::string_view kWindowsSuffix = ".exe";

// Windows programs whose Linux build runs under another name than the file
// without ".exe": javaw is the console-less Java of Windows, which on Linux
// is plain java.
constexpr std::array<std::pair<std::string_view, std::string_view>, 1> kRenamed{{{"javaw.exe", "java"}}};

}  // namespace

std::string linux_program_name(std::string_view windows_name) {
  const auto renamed = std::ranges::find_if(
      kRenamed, [&](const auto& entry) { return text::eq_ignore_ascii_case(entry.first, windows_name); });
  if (renamed != kRenamed.end()) return std::string(renamed->second);
  if (windows_name.size() > kWindowsSuffix.size() &&
      text::eq_ignore_ascii_case(windows_name.substr(windows_name.size() - kWindowsSuffix.size()), kWindowsSuffix))
    windows_name.remove_suffix(kWindowsSuffix.size());
  return std::string(windows_name);
}

bool names_program(std::string_view entry, std::string_view exe) {
  if (text::eq_ignore_ascii_case(entry, exe)) return true;
  return !exe.empty() && text::eq_ignore_ascii_case(linux_program_name(entry), exe);
}

}  // namespace zarvo::core
