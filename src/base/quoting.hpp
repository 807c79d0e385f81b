#pragma once
// Quoting a word for a command line.

#include <string>
#include <string_view>

namespace zarvo {

// `text` in double quotes as POSIX sh reads them, and the Exec key of a
// desktop entry as well: ", `, $ and \ get a backslash, everything else
// stands as it is.
std::string double_quoted(std::string_view text);

}  // namespace zarvo
