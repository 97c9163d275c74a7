#pragma once

#include <string_view>

#include "device/sound/pcm_samples.h"

namespace pelmo {

// A Creative Voice File (.VOC), the Sound Blaster's voice-file format, decoded whole: the
// 26-byte header with its version check, then the blocks up to the terminator or the end of the
// file. Sound data (types 1, 2 and 9) in 8-bit unsigned or 16-bit signed samples, mono or
// stereo (stereo mixed to mono); silence (3); repeat loops (6, 7); the extended block (8) that
// gives the next sound block its rate and channels. Markers and texts are passed over. Sound at
// another rate than the file's first is resampled to it. ADPCM and the other packed codecs, a
// bad header and a block cut short are refused with the reason.
SoundDecode DecodeVocFile(std::string_view bytes);

}  // namespace pelmo
