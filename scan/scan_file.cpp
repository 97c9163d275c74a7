/*
 * Turns scan entries into lines of quoted fields and back, and handles the one file they are
 * written to or read from. mode_ tells which is going on: writing goes through writing_, reading
 * straight through the console channel. Append relies on an earlier OpenForWriting, ReadNext on
 * OpenForReading. Close and the destructor both end in Finish and differ in whether written
 * entries are kept.
 */
#include "scan/scan_file.h"

#include <array>
#include <utility>
#include <vector>

#include "common/file_name_entry.h"
#include "common/record_syntax.h"
#include "device/ascii_text.h"
#include "device/device_error.h"

namespace pelmo {

namespace {

// The channel the scan file is read and written on; the configuration file and the
// placeholders use channels of their own.
constexpr int kScanFileChannel = 2;

void AppendField(std::string& line, std::string_view field) {
  // Even an empty field adds its two quotes, so an empty line means no field has come yet.
  if (!line.empty()) line += ',';
  line += '"';
  for (const char ch : field) {
    if (ch != '"') line += ch;
  }
  line += '"';
}

}  // namespace

std::string FormatScanLine(const ScanEntry& entry) {
  std::string line;
  // ParseScanLine takes the fields by position, so both orders must change together.
  for (const std::string& digit : entry.start_digits) AppendField(line, digit);
  for (const std::string& digit : entry.stop_digits) AppendField(line, digit);
  for (const std::string& digit : entry.step_digits) AppendField(line, digit);
  AppendField(line, entry.step_text);
  AppendField(line, entry.mode_key);
  AppendField(line, entry.loop_count);
  AppendField(line, entry.description);
  return line + "\r\n";
}

std::optional<ScanEntry> ParseScanLine(std::string_view line) {
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
  if (WithoutOuterBlanks(line).empty()) return std::nullopt;
  std::vector<std::string> fields = ParseRecord(line);
  // Pads or cuts to 22 so that the indexed moves below stay in range; a line of 5 fields fills
  // five start digits and leaves the rest empty.
  fields.resize(kScanFileFields);
  ScanEntry entry;
  size_t next = 0;
  for (std::string& digit : entry.start_digits) digit = std::move(fields[next++]);
  for (std::string& digit : entry.stop_digits) digit = std::move(fields[next++]);
  for (std::string& digit : entry.step_digits) digit = std::move(fields[next++]);
  entry.step_text = std::move(fields[next++]);
  entry.mode_key = std::move(fields[next++]);
  entry.loop_count = std::move(fields[next++]);
  // next is 21 here, the last index: 7 + 7 + 4 digits and three texts came before.
  entry.description = std::move(fields[next]);
  return entry;
}

std::optional<std::string> ScanFileName(std::string_view typed) {
  if (typed.empty() || typed.size() > kMostFileNameCharacters) return std::nullopt;
  std::string name;
  for (const char key : typed) {
    const std::optional<char> ch = FileNameCharacter(key);
    if (!ch) return std::nullopt;
    name += *ch;
  }
  return name + ".SCF";
}

// A char above '~' fails one of the two bounds whether char is signed or not.
bool IsDescriptionCharacter(char key) { return key >= ' ' && key <= '~' && key != '"'; }

bool ScanFileUsable(const Console& console, std::string_view name) {
  const std::optional<long> size = console.FileSize(name);
  return size && *size >= kSmallestUsableScanFile;
}

void DeleteScanFile(Console& console, std::string_view name) { console.DeleteFiles(name); }

ScanFile::~ScanFile() {
  // Finish takes any mode but kReading as a write and would use an empty writing_.
  if (!is_open()) return;
  try {
    Finish(false);
  } catch (const DeviceError&) {
    // Unwinding already: the failure that brought us here is the one the error handler reports.
  }
}

void ScanFile::OpenForWriting(std::string_view name) {
  Close();
  writing_.emplace(console_, kScanFileChannel, std::string(name));
  // Set only once the file is open, so a throw above leaves the object closed.
  mode_ = Mode::kWriting;
  entries_written_ = 0;
}

void ScanFile::Append(const ScanEntry& entry) {
  writing_->Write(FormatScanLine(entry), false);
  // A Write that throws is not counted.
  ++entries_written_;
}

void ScanFile::OpenForReading(std::string_view name) {
  Close();
  console_.OpenFile(kScanFileChannel, name, FileMode::kInput, kSmallStationFile);
  mode_ = Mode::kReading;
}

std::optional<ScanEntry> ScanFile::ReadNext() {
  while (!console_.AtEndOfFile(kScanFileChannel)) {
    if (std::optional<ScanEntry> entry = ParseScanLine(console_.ReadLine(kScanFileChannel))) {
      return entry;
    }
  }
  return std::nullopt;
}

void ScanFile::Close() {
  if (is_open()) Finish(true);
}

void ScanFile::Finish(bool keep) {
  // Closed before anything can throw, so the destructor does not try a failed close again.
  const Mode mode = std::exchange(mode_, Mode::kClosed);
  if (mode == Mode::kReading) {
    console_.CloseFile(kScanFileChannel);
    return;
  }
  // Gone whatever the file system says, so that a retry can start a new file.
  struct Drop {
    std::optional<ReplacingFile>& file;
    ~Drop() { file.reset(); }
  } drop{writing_};
  if (keep && entries_written_ > 0) {
    writing_->Commit();
  } else {
    writing_->Abandon();
  }
}

}  // namespace pelmo
