#pragma once

#include "app/platform_options.h"

namespace pelmo {

// --export-adif FILE and --import-adif FILE: the station directory's contact log written as an
// ADIF file, or an ADIF file's contacts appended to it, with no radio and no screen. Success
// prints one line on standard output ("exported 5 contacts to FILE") and gives 0; a failure
// prints one line on standard error and gives 1. The export never writes over one of the
// station's own files, and the import adds all of the file's contacts or, on a fault, none.
int RunAdifAction(const PlatformOptions& options);

}  // namespace pelmo
