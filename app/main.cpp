// pelmo: the PC around the station program. It reads the platform options (the program itself
// reads no arguments), builds the PC from them and runs the program on it.

#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "app/adif_action.h"
#include "app/ini_file.h"
#include "app/pc_builder.h"
#include "app/platform_options.h"
#include "app/trace_file.h"
#include "device/visible_text.h"

namespace {

// A fault of the options or of the station directory: one line on standard error, exit code 2.
int Fail(const std::string& message) {
  std::fprintf(stderr, "pelmo: %s\n", message.c_str());
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  pelmo::OptionsResult result;
  try {
    result = pelmo::ParsePlatformOptions(args, pelmo::ReadIniFile);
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
    case pelmo::OptionsAction::kExportAdif:
    case pelmo::OptionsAction::kImportAdif:
      break;
  }
  std::error_code error;
  if (!std::filesystem::is_directory(options.station_dir, error)) {
    return Fail("the station directory " + pelmo::VisibleText(options.station_dir.string()) +
                " is not a directory");
  }
  options.station_dir = std::filesystem::absolute(options.station_dir, error);
  if (options.action == pelmo::OptionsAction::kExportAdif ||
      options.action == pelmo::OptionsAction::kImportAdif) {
    return pelmo::RunAdifAction(options);
  }
  // The trace and the screenshot start their files anew: they must not wipe out the station's
  // own files.
  const std::pair<const char*, const std::filesystem::path*> written[] = {
      {"trace", &options.trace_path}, {"screenshot", &options.screenshot_path}};
  for (const auto& [what, path] : written) {
    if (path->empty()) continue;
    if (const auto fault = pelmo::OutputFileFault(*path, options.station_dir)) {
      return Fail(std::string("the ") + what + " file " + pelmo::VisibleText(path->string()) + " " +
                  *fault + "; name another file");
    }
  }
  return pelmo::RunStation(options);
}
