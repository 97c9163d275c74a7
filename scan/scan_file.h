#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/replacing_file.h"
#include "device/console.h"
#include "scan/scan_digits.h"

namespace pelmo {

// One scan range of a scan file NAME.SCF: a line of 22 quoted fields in this order.
struct ScanEntry {
  FrequencyDigits start_digits;  // fields 1 to 7
  FrequencyDigits stop_digits;   // fields 8 to 14
  StepDigits step_digits;        // fields 15 to 18
  std::string step_text;         // field 19: the four step digits joined ("0500")
  std::string mode_key;          // field 20: the key of the mode table, "1" to "9", "0" or "-"
  std::string loop_count;        // field 21: passes over the range, "1" to "9"
  std::string description;       // field 22: as typed, commas included; may be empty
  friend bool operator==(const ScanEntry&, const ScanEntry&) = default;
};

inline constexpr int kScanFileFields = 22;
// The write flow stops by itself after this many entries; the readers take any number.
inline constexpr int kMostScanFileEntries = 10;
// A file shorter than this holds no entry worth reading (an empty DUMMY.SCF, a stub).
inline constexpr long kSmallestUsableScanFile = 10;

// The line of an entry, CR LF included: every field between double quotes, separated by single
// commas, nothing added. A double quote can never be stored inside a field (the reader would end
// the field there and every later field would shift): the description input refuses it, and one
// that reaches here all the same is left out of the line, so every line written reads back as 22
// fields.
std::string FormatScanLine(const ScanEntry& entry);

// The entry of one line (without or with its CR). A quoted field runs to the next double quote,
// commas inside belong to it; an unquoted field runs to the next comma without its outer blanks.
// Missing fields are empty and extra ones are ignored, so a hand-edited line is taken as it is.
// A blank line holds no entry: nullopt.
std::optional<ScanEntry> ParseScanLine(std::string_view line);

// The scan file name of the typed name characters: upper case with ".SCF" appended ("ab_1" gives
// "AB_1.SCF"); nullopt unless there are 1 to 8 characters, each one that FileNameCharacter takes.
std::optional<std::string> ScanFileName(std::string_view typed);

// Whether the description input takes this key as a character of the text: a printable
// character other than the double quote (commas are fine: the field is quoted).
bool IsDescriptionCharacter(char key);
// The description input stops at the end of row 17 (it starts at column 41 after its prompt).
inline constexpr size_t kMostDescriptionCharacters = 39;

// True when the scan file exists (the name matched without regard to case) and holds at least
// 10 bytes. A missing file, an empty DUMMY.SCF and a stub of a few bytes are unusable; the check
// creates nothing and removes nothing.
bool ScanFileUsable(const Console& console, std::string_view name);

// Removes the scan file (asked only after the operator confirmed with Y).
void DeleteScanFile(Console& console, std::string_view name);

// The scan file in use by one call of the scan: at most one at a time, on a channel of its own.
// Writing collects the entries in a temporary file beside it, which takes the file's place only
// when it is closed with at least one entry written; an operator who leaves before completing an
// entry, or a failure that unwinds the scan, leaves the existing file as it was. Failures of the
// file system are thrown as DeviceError.
class ScanFile {
 public:
  explicit ScanFile(Console& console) : console_(console) {}
  // An open file is closed; a write in progress is dropped and the old file stays.
  ~ScanFile();
  ScanFile(const ScanFile&) = delete;
  ScanFile& operator=(const ScanFile&) = delete;

  // scan_file_open.
  bool is_open() const { return mode_ != Mode::kClosed; }

  // Starts a new file under this name (an existing one is replaced at Close, without a
  // question). Closes the file in use first.
  void OpenForWriting(std::string_view name);
  // Writes the line of one complete entry.
  void Append(const ScanEntry& entry);
  // Opens the file for reading from its first line. Closes the file in use first.
  void OpenForReading(std::string_view name);
  // The entry of the next line that is not blank, or nullopt at the end of the file.
  std::optional<ScanEntry> ReadNext();
  // Closes the file (scan_file_open becomes false). A written file with at least one entry now
  // takes the place of the old one; with none the old one is left untouched. Nothing happens
  // when no file is open.
  void Close();

 private:
  enum class Mode { kClosed, kReading, kWriting };
  // Closes the channel; a write is put in place only when `keep` and an entry was written.
  void Finish(bool keep);

  Console& console_;
  Mode mode_ = Mode::kClosed;
  // The file being written, while the mode is kWriting.
  std::optional<ReplacingFile> writing_;
  int entries_written_ = 0;
};

}  // namespace pelmo
