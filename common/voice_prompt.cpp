#include "common/voice_prompt.h"

#include <string>

namespace pelmo {

void PlayPrompt(Console& console, std::string_view name) {
  // The player's result tells nothing the operator could act on.
  console.RunCommand("vplay " + std::string(name) + " /q");
}

}  // namespace pelmo
