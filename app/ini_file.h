#pragma once

#include <filesystem>

#include "app/platform_options.h"

namespace pelmo {

// Reads pelmo.ini of a station directory for ParsePlatformOptions. None is no error. Anything of
// that name that is not a regular file once symlinks are followed (a directory, a FIFO, a
// device) is refused without being opened, as is a file that cannot be read.
IniText ReadIniFile(const std::filesystem::path& dir);

}  // namespace pelmo
