/*
 * Keeps a table of key codes free for lending and the keysym each one carries. find() rebuilds it
 * from the server's map; for_keysym() and unbind_all() change only the table and return pointers
 * to the entries that write() must then send. Those pointers lead into spares_, so find() must not
 * run between collecting and writing them.
 */
#include "platform/x11/x11_spare_key_codes.hpp"

#include <algorithm>
#include <span>

namespace zarvo::platform {
namespace {

// The server's core key map: the symbols of each code.
struct CoreMap {
  static CoreMap read(Display* display);
  std::span<const KeySym> of(KeyCode code) const;
  int min_code = 0;
  int max_code = -1;
  int per_code = 0;
  std::vector<KeySym> syms;
};

CoreMap CoreMap::read(Display* display) {
  CoreMap map;
  XDisplayKeycodes(display, &map.min_code, &map.max_code);
  KeySym* syms =
      XGetKeyboardMapping(display, static_cast<KeyCode>(map.min_code), map.max_code - map.min_code + 1, &map.per_code);
  if (syms == nullptr) {
    // Leaves an empty range, so find() ends up with no spares.
    map.max_code = map.min_code - 1;
    return map;
  }
  map.syms.assign(syms, syms + static_cast<std::ptrdiff_t>(map.max_code - map.min_code + 1) * map.per_code);
  XFree(syms);
  return map;
}

std::span<const KeySym> CoreMap::of(KeyCode code) const {
  if (code < min_code || code > max_code) return {};
  // With min_code 8 and 7 symbols per code, code 10 starts at index 14.
  return std::span(syms).subspan(static_cast<std::size_t>((code - min_code) * per_code),
                                 static_cast<std::size_t>(per_code));
}

}  // namespace

void X11SpareKeyCodes::find(Display* display) {
  const CoreMap map = CoreMap::read(display);
  std::vector<Spare> found;
  // Counts in an int because a KeyCode would wrap from 255 to 0 and never pass a max_code of 255.
  for (int number = map.min_code; number <= map.max_code; ++number) {
    const auto code = static_cast<KeyCode>(number);
    const auto syms = map.of(code);
    const auto known = std::ranges::find(spares_, code, &Spare::code);
    const KeySym ours = known != spares_.end() ? known->bound : NoSymbol;
    const bool empty = std::ranges::all_of(syms, [](KeySym s) { return s == NoSymbol; });
    // An empty code passes all_of too, so it is excluded here: its binding is gone from the server
    // and must be reset below.
    const bool only_ours =
        ours != NoSymbol && std::ranges::all_of(syms, [&](KeySym s) { return s == NoSymbol || s == ours; }) && !empty;
    if (only_ours) {
      found.push_back(*known);
    } else if (empty) {
      // last_use survives the lost binding, which keeps the order of reuse.
      found.push_back({code, NoSymbol, known != spares_.end() ? known->last_use : 0});
    }
  }
  spares_ = std::move(found);
}

bool X11SpareKeyCodes::contains(KeyCode code) const {
  return std::ranges::find(spares_, code, &Spare::code) != spares_.end();
}

KeyCode X11SpareKeyCodes::for_keysym(KeySym keysym, std::uint64_t round_start, std::vector<Spare*>& to_bind) {
  if (spares_.empty()) return 0;
  auto found = std::ranges::find(spares_, keysym, &Spare::bound);
  if (found == spares_.end()) {
    found = std::ranges::min_element(spares_, {}, &Spare::last_use);
    // Even the oldest code is taken in this round, so rebinding it would change a character not
    // yet typed. With round_start 5 and last uses 3 and 5, two new symbols get 6 and 7; a third
    // finds 6 > 5 and gets 0, which is no valid key code.
    if (found->last_use > round_start) return 0;
    found->bound = keysym;
    to_bind.push_back(&*found);
  }
  // Incremented first, so a use in this round always exceeds round_start; reusing a bound code
  // protects it as well.
  found->last_use = ++uses_;
  return found->code;
}

std::vector<X11SpareKeyCodes::Spare*> X11SpareKeyCodes::unbind_all() {
  std::vector<Spare*> bound;
  for (auto& spare : spares_) {
    if (spare.bound == NoSymbol) continue;
    // Once written, NoSymbol empties the code in the server's map.
    spare.bound = NoSymbol;
    bound.push_back(&spare);
  }
  return bound;
}

void X11SpareKeyCodes::write(Display* display, const std::vector<Spare*>& spares) {
  for (const Spare* spare : spares) {
    KeySym both[2] = {spare->bound, spare->bound};  // the same symbol with and without Shift
    XChangeKeyboardMapping(display, spare->code, 2, both, 1);
  }
  // A round trip rather than a flush: the notices of this change are then already queued here, so
  // the caller can drain them.
  XSync(display, False);
}

}  // namespace zarvo::platform
