#pragma once
// Start with the desktop session through an XDG autostart entry
// (zarvo-voice.desktop in the user's autostart folder) that starts this very
// executable with "--hidden".

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/autostart.hpp"

namespace zarvo::platform {

inline constexpr std::string_view kAutostartFileName = "zarvo-voice.desktop";

// $XDG_CONFIG_HOME/autostart, else ~/.config/autostart; none without both.
std::optional<std::filesystem::path> default_autostart_folder();

// One argument of an Exec key, quoted and escaped the way desktop
// launchers parse it, ready to stand in the file.
std::string exec_argument(std::string_view argument);

class XdgAutostart final : public Autostart {
 public:
  // Without a folder every operation fails, saying so.
  explicit XdgAutostart(std::optional<std::filesystem::path> folder);

  // Enabled: the entry exists, was written by this program and the desktop
  // was not told to hide it.
  Result<bool> is_enabled() override;
  Result<void> enable() override;
  Result<void> disable() override;

 private:
  Result<std::filesystem::path> entry_path() const;

  std::optional<std::filesystem::path> folder_;
};

}  // namespace zarvo::platform
