#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace pelmo {

// Whether `name` is one the station's own files go by (without regard to case): VOLK.CFG,
// pelmo.ini, CALSIGN.db, calpre.pdb, or a name ending in .SCF, .MEM, .VOC or .WAV.
bool IsStationFileName(std::string_view name);

// Why the link trace must not be written to `trace` (the trace starts the file anew): it would
// overwrite one of the station's own files, or it is the station directory or another directory.
// Paths are compared with their symlinks resolved, so another name for the same file is caught.
// Nothing when the trace may go there.
std::optional<std::string> TraceFileFault(const std::filesystem::path& trace,
                                          const std::filesystem::path& station_dir);

}  // namespace pelmo
