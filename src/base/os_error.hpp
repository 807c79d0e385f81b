#pragma once
// The text of an operating-system error as users and logs see it: the
// system's message for the code, then " (os error N)".

#include <string>

namespace zarvo {

std::string os_error_text(int code);

}  // namespace zarvo
