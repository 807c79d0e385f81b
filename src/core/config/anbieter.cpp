#include "llm/anbieter.hpp"

namespace zarvo::llm {

std::string_view anbieter_schreiben(Anbieter anbieter) { return kAnbieterWords[static_cast<std::size_t>(anbieter)]; }

}  // namespace zarvo::llm
