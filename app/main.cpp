// pelmo: the PC around the station program. It reads the platform options (the program itself
// reads no arguments), builds the PC from them and runs the program on it.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/pc_builder.h"
#include "app/platform_options.h"
#include "device/visible_text.h"

namespace {

// pelmo.ini of a station directory; none is no error, one that cannot be read is.
std::optional<std::string> ReadIniFile(const std::filesystem::path& dir) {
  const std::filesystem::path path = dir / pelmo::kIniFileName;
  std::error_code error;
  if (!std::filesystem::exists(path, error)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + pelmo::VisibleText(path.string()));
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

int Fail(const std::string& message) {
  std::fprintf(stderr, "pelmo: %s\n", message.c_str());
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  pelmo::OptionsResult result;
  try {
    result = pelmo::ParsePlatformOptions(args, ReadIniFile);
  } catch (const std::exception& e) {
    return Fail(e.what());
  }
  if (const auto* error = std::get_if<pelmo::OptionsError>(&result)) return Fail(error->message);
  pelmo::PlatformOptions options = std::get<pelmo::PlatformOptions>(result);

  switch (options.action) {
    case pelmo::OptionsAction::kShowHelp:
      std::fputs(pelmo::UsageText().c_str(), stdout);
      return 0;
    case pelmo::OptionsAction::kShowVersion:
      std::printf("%s\n", std::string(pelmo::kVersionText).c_str());
      return 0;
    case pelmo::OptionsAction::kRun:
      break;
  }
  if (options.ui == pelmo::UiKind::kWindow) {
    return Fail(
        "the window front-end (--ui window) is not part of this build (not built yet); use --ui "
        "terminal or --ui headless");
  }
  std::error_code error;
  if (!std::filesystem::is_directory(options.station_dir, error)) {
    return Fail("the station directory " + pelmo::VisibleText(options.station_dir.string()) +
                " is not a directory");
  }
  options.station_dir = std::filesystem::absolute(options.station_dir, error);
  return pelmo::RunStation(options);
}
