#include "app/trace_file.h"

#include <algorithm>
#include <array>

#include "device/ascii_text.h"
#include "device/host_file.h"

namespace pelmo {
namespace {

constexpr std::array<std::string_view, 4> kStationFiles = {"VOLK.CFG", "pelmo.ini", "CALSIGN.db",
                                                           "calpre.pdb"};
constexpr std::array<std::string_view, 4> kStationEndings = {".SCF", ".MEM", ".VOC", ".WAV"};

bool EndsWithIgnoringCase(std::string_view name, std::string_view ending) {
  // The length test must come first: for a shorter name the unsigned subtraction would wrap and
  // substr would throw.
  return name.size() >= ending.size() &&
         EqualsIgnoringCase(name.substr(name.size() - ending.size()), ending);
}

// The path with every symlink of its existing part resolved; the path made absolute when even
// that cannot be done.
std::filesystem::path Resolved(const std::filesystem::path& path) {
  std::error_code error;
  std::filesystem::path resolved = std::filesystem::weakly_canonical(path, error);
  // The error code overload reports failure instead of throwing; this fallback tidies "." and ".."
  // by text alone, leaving symlinks unresolved.
  if (error) resolved = std::filesystem::absolute(path, error).lexically_normal();
  return resolved;
}

}  // namespace

bool IsStationFileName(std::string_view name) {
  return std::any_of(kStationFiles.begin(), kStationFiles.end(),
                     [&](std::string_view file) { return EqualsIgnoringCase(name, file); }) ||
         std::any_of(kStationEndings.begin(), kStationEndings.end(),
                     [&](std::string_view ending) { return EndsWithIgnoringCase(name, ending); });
}

std::optional<std::string> OutputFileFault(const std::filesystem::path& output,
                                           const std::filesystem::path& station_dir) {
  const std::filesystem::path file = Resolved(output);
  const std::filesystem::path station = Resolved(station_dir);
  if (file == station) return "is the station directory";
  std::error_code error;
  if (std::filesystem::is_directory(file, error)) return "is a directory";
  if (file.parent_path() == station && IsStationFileName(file.filename().string())) {
    return "is one of the station's own files";
  }
  // A symlink that leads nowhere resolves to itself, and would make its target on the open.
  return OutputPathFault(output);
}

}  // namespace pelmo
