/*
 * Maps a provider to its settings word by using the enumerator's ordinal as the index into
 * kAnbieterWords.
 */
#include "core/config/anbieter.hpp"

namespace zarvo::core {

std::string_view anbieter_schreiben(Anbieter anbieter) { return kAnbieterWords[static_cast<std::size_t>(anbieter)]; }

}  // namespace zarvo::core
