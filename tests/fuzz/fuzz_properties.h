#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace pelmo::fuzz {

// What a check found wrong with one input, in words; nullopt when every property held.
using Finding = std::optional<std::string>;

// One parser of outside input and what must hold whatever bytes it is given. Faults the parser
// reports by design (a DeviceError of a file reader, a refused voice file) are no finding; an
// exception of any other kind escapes the check, so the fuzzer and the tests see it as a crash.
struct Target {
  std::string_view name;  // also the name of the target's corpus folders and program
  Finding (*check)(std::string_view input);
};

std::span<const Target> Targets();
const Target* FindTarget(std::string_view name);

// The body of every libFuzzer entry point: runs the target's check on the input and, on a
// finding, prints it with the input and aborts, so that libFuzzer keeps the input as a crash.
int RunFuzzInput(std::string_view target_name, const uint8_t* data, size_t size);

}  // namespace pelmo::fuzz
