#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace pelmo {

// Whether `name` is one the station's own files go by (without regard to case): VOLK.CFG,
// pelmo.ini, CALSIGN.db, calpre.pdb, or a name ending in .SCF, .MEM, .VOC or .WAV.
bool IsStationFileName(std::string_view name);

// Why a file that pelmo starts anew (the link trace, the screenshot on exit) must not be written
// to `file`: it would overwrite one of the station's own files, or it is the station directory
// or another directory, or it is there but no regular file (a FIFO, a device, a symlink, which
// would lead the writing elsewhere). Paths are compared with their symlinks resolved, so another
// name for the same file is caught. Nothing when the file may go there.
std::optional<std::string> OutputFileFault(const std::filesystem::path& file,
                                           const std::filesystem::path& station_dir);

}  // namespace pelmo
