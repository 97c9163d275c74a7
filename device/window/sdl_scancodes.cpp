#include "device/window/sdl_scancodes.h"

#include <algorithm>
#include <iterator>

namespace pelmo {

std::optional<PcKey> PcKeyFor(SDL_Scancode scancode) {
  const auto row = std::find_if(std::begin(kSdlScancodeMap), std::end(kSdlScancodeMap),
                                [&](const ScancodeRow& r) { return r.sdl == scancode; });
  if (row == std::end(kSdlScancodeMap)) return std::nullopt;
  return row->pc;
}

}  // namespace pelmo
