#pragma once

#include <string_view>

#include "device/sound/pcm_samples.h"

namespace pelmo {

// A RIFF WAVE file of PCM samples (8-bit unsigned or 16-bit signed, any number of channels,
// mixed to mono), as sound editors and speech synthesisers write them. Chunks other than "fmt "
// and "data" are passed over. A data chunk whose length is the placeholder of a writer that
// could not go back to fill it in runs to the end of the file; any other chunk longer than the
// file is refused as truncated, as are compressed formats and a missing "fmt " or "data".
SoundDecode DecodeWavFile(std::string_view bytes);

}  // namespace pelmo
