#pragma once
// The pending edit request as the shared state keeps it; the type is the one
// the selection fetch builds, so the whole target window travels with it.

#include "input/bearbeiten_kontext.hpp"

namespace zarvo::core {

using BearbeitenKontext = input::BearbeitenKontext;

}  // namespace zarvo::core
