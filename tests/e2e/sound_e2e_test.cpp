// The program's sound from the outside: pelmo run headless with SDL's disk driver, which writes
// what the audio device plays to a file.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/e2e/e2e_support.h"

namespace pelmo::e2e {
namespace {

// What a run of the simulated station plays: Enter past the title (the main screen clears its
// lower area with two clicks), "!" switches the sound off with two tones, then Q and y quit. The
// bytes of the device's file; nullopt when the program opened no sound device at all.
std::optional<std::string> SoundOfARun(const std::vector<std::string>& options) {
  TempDir station;
  station.Write("VOLK.CFG", ConfigLine("1"));
  const std::string device_file = (station.path() / "device.raw").string();
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", device_file.c_str(), 1);
  std::vector<std::string> args = {PelmoBinary().string(), "--dir", station.path().string(),
                                   "--sim-fast",           "--ui",  "headless"};
  args.insert(args.end(), options.begin(), options.end());
  const BinaryRun run = RunBinary(args, "\r!qy", 30);
  EXPECT_EQ(run.exit_code, 0) << run.err;
  return station.Read("device.raw");
}

bool HasSound(const std::string& device_bytes) {
  return device_bytes.find_first_not_of('\0') != std::string::npos;
}

TEST(Sound, MuteMakesNoSoundAtAll) {
  const std::optional<std::string> muted = SoundOfARun({"--mute"});
  EXPECT_FALSE(muted) << "--mute opened the audio device";
#ifdef PELMO_HAVE_SOUND
  const std::optional<std::string> sounding = SoundOfARun({});
  ASSERT_TRUE(sounding) << "no audio device was opened";
  EXPECT_TRUE(HasSound(*sounding));
#endif
}

}  // namespace
}  // namespace pelmo::e2e
