#pragma once
// Programs as the settings name them (`input.typingApps`,
// `gemini.auftragZiele`): by the file name of their image. The defaults
// name Windows programs; on Linux the same programs run under the names
// of the table in program_names.cpp, and a stored Windows name still
// finds its program.

#include <string>
#include <string_view>

namespace zarvo::core {

// The Linux name of a program the defaults name by its Windows file
// ("javaw.exe" -> "java").
std::string linux_program_name(std::string_view windows_name);

// Whether a settings entry names the program `exe` (lower-cased, no
// folder): the same name without regard to ASCII case, or the Linux name
// of a Windows one ("claude.exe" names "claude"). The entry is taken as
// it is; callers that trim do so first.
bool names_program(std::string_view entry, std::string_view exe);

}  // namespace zarvo::core
