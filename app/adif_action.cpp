/*
 * Carries out the two log transfers without running the station program. RunAdifAction builds a
 * console over a headless front-end and hands it to Export or Import, which move the text between
 * that console's log and the host file. Faults come back as texts or read outcomes, or are thrown
 * as DeviceError and caught in one place. Either way they end in Fail, whose result is the exit
 * code.
 */
#include "app/adif_action.h"

#include <cstdio>
#include <string>

#include "app/trace_file.h"
#include "calldb/adif_transfer.h"
#include "device/clock.h"
#include "device/console.h"
#include "device/device_error.h"
#include "device/dos_files.h"
#include "device/host_file.h"
#include "device/printer.h"
#include "device/speaker.h"
#include "device/terminal/headless_frontend.h"
#include "device/visible_text.h"

namespace pelmo {

namespace {

constexpr int kFailed = 1;

// The PC without a screen, a sound or a radio: the log is reached through its file layer as the
// program reaches it.
class FilesOnlyPc {
 public:
  explicit FilesOnlyPc(const PlatformOptions& options)
      : printer_(options.printer_command),
        console_(ConsoleParts{frontend_, clock_, speaker_, printer_, options.station_dir}) {}
  Console& console() { return console_; }

 private:
  HeadlessFrontend frontend_;
  SystemClock clock_;
  SilentSpeaker speaker_;
  SpoolerPrinter printer_;
  // Built from the four members above, so it must stay declared after them: members are
  // constructed in the order of declaration.
  Console console_;
};

int Fail(const std::string& message) {
  std::fprintf(stderr, "pelmo: %s\n", message.c_str());
  return kFailed;
}

std::string Contacts(size_t count) {
  return std::to_string(count) + (count == 1 ? " contact" : " contacts");
}

int Export(Console& console, const PlatformOptions& options, const std::string& shown_path) {
  // Checked before the log is read or the file opened for writing, so a refused path is left as it
  // was.
  if (const auto fault = OutputFileFault(options.adif_path, options.station_dir)) {
    return Fail("the ADIF file " + shown_path + " " + *fault + "; name another file");
  }
  // The whole text is made first, so a fault in the log is reported before the target file is
  // touched.
  const AdifExport exported = ExportLogAsAdif(console);
  if (exported.fault) return Fail(*exported.fault);
  if (const auto why = WriteWholeFile(options.adif_path, exported.text)) {
    return Fail("cannot write " + shown_path + ": " + *why);
  }
  std::printf("exported %s to %s\n", Contacts(exported.contacts).c_str(), shown_path.c_str());
  return 0;
}

int Import(Console& console, const PlatformOptions& options, const std::string& shown_path) {
  const HostFileRead read = ReadRegularFile(options.adif_path, kLargestStationFile);
  switch (read.outcome) {
    case HostFileRead::Outcome::kRead:
      break;
    case HostFileRead::Outcome::kMissing:
      return Fail("there is no ADIF file " + shown_path);
    case HostFileRead::Outcome::kNotRegular:
      return Fail(shown_path + " is " + read.detail + ", not an ADIF file");
    case HostFileRead::Outcome::kTooLarge:
      return Fail(shown_path + " is " + read.detail + ", too long to be read");
    case HostFileRead::Outcome::kFailed:
      return Fail("cannot read " + shown_path + ": " + read.detail);
  }
  const AdifImport imported = ImportAdifIntoLog(console, read.text);
  // This fault goes on from the path as one sentence, while the export's fault above is printed as
  // a message of its own.
  if (imported.fault) return Fail(shown_path + " " + *imported.fault);
  std::printf("%s\n", ImportSummary(imported, shown_path).c_str());
  return 0;
}

}  // namespace

int RunAdifAction(const PlatformOptions& options) {
  const std::string shown_path = VisibleText(options.adif_path.string());
  try {
    // Built inside the try, so that a DeviceError from setting up the devices is reported like one
    // from the transfer.
    FilesOnlyPc pc(options);
    if (options.action == OptionsAction::kExportAdif)
      return Export(pc.console(), options, shown_path);
    return Import(pc.console(), options, shown_path);
  } catch (const DeviceError& e) {
    return Fail(std::string(e.what()) + " (error " + std::to_string(e.number()) + ")");
  }
}

}  // namespace pelmo
