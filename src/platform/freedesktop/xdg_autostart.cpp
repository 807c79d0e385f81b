#include "platform/freedesktop/xdg_autostart.hpp"

#include <fstream>
#include <system_error>

#include "base/environment.hpp"
#include "base/os_error.hpp"
#include "base/quoting.hpp"

namespace zarvo::platform {
namespace {

// Marks an entry as written by this program, so a file of the same name
// from elsewhere is not taken for ours.
constexpr std::string_view kOwnerKey = "X-Zarvo-Voice-Autostart";

// The detail is the whole text the log shows: what failed, where, and why.
AppError failure(std::string_view what, const std::filesystem::path& path, const std::error_code& code) {
  return AppError::internal(std::string(what) + " (" + path.string() + "): " + os_error_text(code.value()));
}

std::string trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r");
  return std::string(text.substr(first, last - first + 1));
}

// The keys of the group [Desktop Entry] that we look at.
struct EntryKeys {
  bool ours = false;
  bool hidden = false;
};

EntryKeys read_keys(std::istream& in) {
  EntryKeys keys;
  bool in_main_group = false;
  for (std::string line; std::getline(in, line);) {
    const auto text = trimmed(line);
    if (text.starts_with('[')) {
      in_main_group = text == "[Desktop Entry]";
      continue;
    }
    const auto equals = text.find('=');
    if (!in_main_group || text.starts_with('#') || equals == std::string::npos) continue;
    const auto key = trimmed(std::string_view(text).substr(0, equals));
    const auto value = trimmed(std::string_view(text).substr(equals + 1));
    if (key == kOwnerKey) keys.ours = value == "true";
    if (key == "Hidden") keys.hidden = value == "true";
  }
  return keys;
}

// The string-value escapes of the file format, applied on top of the
// quoting (so a literal backslash ends up as four).
std::string escape_string_value(std::string_view text) {
  std::string escaped;
  for (const char c : text) {
    switch (c) {
      case '\\': escaped += "\\\\"; break;
      case '\n': escaped += "\\n"; break;
      case '\t': escaped += "\\t"; break;
      case '\r': escaped += "\\r"; break;
      default: escaped += c;
    }
  }
  return escaped;
}

std::string entry_text(const std::filesystem::path& program) {
  std::string text = "[Desktop Entry]\nType=Application\nName=Zarvo Dedev\n";
  text += "Exec=" + exec_argument(program.string()) + " --hidden\n";
  text += "Terminal=false\n";
  text += std::string(kOwnerKey) + "=true\n";
  return text;
}

Result<std::filesystem::path> own_executable() {
  std::error_code code;
  auto program = std::filesystem::read_symlink("/proc/self/exe", code);
  if (code) return fail(failure("Der Programmpfad liess sich nicht ermitteln", "/proc/self/exe", code));
  return program;
}

// Written beside the target and moved over it, so the desktop never reads
// half an entry.
Result<void> save_file(const std::filesystem::path& path, const std::string& text) {
  std::error_code code;
  std::filesystem::create_directories(path.parent_path(), code);
  if (code) return fail(failure("Der Autostart-Ordner liess sich nicht anlegen", path.parent_path(), code));
  auto temporary = path;
  temporary += ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << text;
    out.flush();
    if (!out) {
      const std::error_code write_error(errno, std::generic_category());
      return fail(failure("Der Autostart-Eintrag liess sich nicht schreiben", temporary, write_error));
    }
  }
  std::filesystem::rename(temporary, path, code);
  if (code) {
    std::error_code ignored;
    std::filesystem::remove(temporary, ignored);
    return fail(failure("Der Autostart-Eintrag liess sich nicht anlegen", path, code));
  }
  return {};
}

}  // namespace

std::optional<std::filesystem::path> default_autostart_folder() {
  if (auto config = environment_path("XDG_CONFIG_HOME")) return *config / "autostart";
  if (auto home = environment_path("HOME")) return *home / ".config" / "autostart";
  return std::nullopt;
}

// The Exec key's rule, in three layers: a % is doubled (a lone one starts a
// field code such as %f), the argument is double-quoted as the shell quotes
// it, and the whole is escaped as any string value of the file.
std::string exec_argument(std::string_view argument) {
  std::string percent_doubled;
  for (const char c : argument) {
    if (c == '%') percent_doubled += '%';
    percent_doubled += c;
  }
  return escape_string_value(double_quoted(percent_doubled));
}

XdgAutostart::XdgAutostart(std::optional<std::filesystem::path> folder) : folder_(std::move(folder)) {}

Result<std::filesystem::path> XdgAutostart::entry_path() const {
  if (!folder_) return fail(AppError::internal("Kein Autostart-Ordner: weder XDG_CONFIG_HOME noch HOME ist gesetzt"));
  return *folder_ / kAutostartFileName;
}

Result<bool> XdgAutostart::is_enabled() {
  auto path = entry_path();
  TRY(path);
  std::error_code code;
  if (!std::filesystem::exists(*path, code)) {
    if (code) return fail(failure("Der Autostart-Eintrag ist nicht erreichbar", *path, code));
    return false;
  }
  std::ifstream in(*path, std::ios::binary);
  if (!in) {
    const std::error_code read_error(errno, std::generic_category());
    return fail(failure("Der Autostart-Eintrag liess sich nicht lesen", *path, read_error));
  }
  const auto keys = read_keys(in);
  return keys.ours && !keys.hidden;
}

Result<void> XdgAutostart::enable() {
  auto path = entry_path();
  TRY(path);
  auto program = own_executable();
  TRY(program);
  return save_file(*path, entry_text(*program));
}

Result<void> XdgAutostart::disable() {
  auto path = entry_path();
  TRY(path);
  std::error_code code;
  std::filesystem::remove(*path, code);
  if (code) return fail(failure("Der Autostart-Eintrag liess sich nicht entfernen", *path, code));
  return {};
}

}  // namespace zarvo::platform
