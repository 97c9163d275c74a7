/*
 * Reads a station directory's settings file whole and sorts the outcome into its text, nothing, or
 * an error that names the directory. The text is parsed here just to learn whether it sets a
 * web-token; its settings are taken later by ParsePlatformOptions.
 */
#include "app/ini_file.h"

#include <string>

#include "device/dos_files.h"
#include "device/host_file.h"
#include "device/visible_text.h"

namespace pelmo {

IniText ReadIniFile(const std::filesystem::path& dir) {
  const std::filesystem::path path = dir / kIniFileName;
  const HostFileRead read = ReadRegularFile(path, kSmallStationFile);
  const std::string where = " (in " + VisibleText(dir.string()) + ")";
  switch (read.outcome) {
    // The mask keeps the group's and the others' bits: 0640 leaves 040 and is refused if a token
    // is set, 0600 leaves 0. A text with a syntax fault counts as setting no token and is
    // returned, so the parser reports that fault.
    case HostFileRead::Outcome::kRead:
      // A secret in a file that others may read is no secret.
      if ((read.permissions & 077U) != 0 && IniSetsKey(read.text, "web-token")) {
        return OptionsError{std::string(kIniFileName) + " holds a web-token but group or others " +
                            "may read it: chmod 600 " + std::string(kIniFileName) + where};
      }
      return read.text;
    case HostFileRead::Outcome::kMissing:
      return std::nullopt;
    case HostFileRead::Outcome::kNotRegular:
      return OptionsError{std::string(kIniFileName) + " is " + read.detail +
                          ", not a settings file: remove or rename it" + where};
    case HostFileRead::Outcome::kTooLarge:
      return OptionsError{std::string(kIniFileName) + " is " + read.detail +
                          ", too long for a settings file" + where};
    case HostFileRead::Outcome::kFailed:
      break;
  }
  return OptionsError{"cannot read " + std::string(kIniFileName) + where + ": " + read.detail};
}

}  // namespace pelmo
