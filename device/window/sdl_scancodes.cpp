/*
 * Finds a window key's row in kSdlScancodeMap by linear search, the first match winning; PcKeyFor
 * builds on the same lookup.
 */
#include "device/window/sdl_scancodes.h"

#include <algorithm>
#include <iterator>

namespace pelmo {

const ScancodeRow* ScancodeRowFor(SDL_Scancode scancode) {
  const auto row = std::find_if(std::begin(kSdlScancodeMap), std::end(kSdlScancodeMap),
                                [&](const ScancodeRow& r) { return r.sdl == scancode; });
  // The pointer goes into the constant table, so it stays valid.
  return row == std::end(kSdlScancodeMap) ? nullptr : &*row;
}

std::optional<PcKey> PcKeyFor(SDL_Scancode scancode) {
  const ScancodeRow* row = ScancodeRowFor(scancode);
  if (row == nullptr) return std::nullopt;
  return row->pc;
}

}  // namespace pelmo
