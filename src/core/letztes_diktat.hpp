#pragma once
// The last dictation, kept in memory so that it can be reworked.

#include <string>

namespace zarvo::core {

struct LetztesDiktat {
  std::string rohtext;       // the recognised text before post-processing
  std::string zielprogramm;  // file name of the program it was meant for
};

}  // namespace zarvo::core
