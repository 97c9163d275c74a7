#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "device/printer.h"

namespace pelmo {

enum class FileMode { kInput, kOutput, kAppend };

// The most a station file is read to when its reader names no smaller size for its format: the
// contact log and the prefix file grow with the years, and still fit many times over.
inline constexpr size_t kLargestStationFile = size_t{64} << 20;
// The most a station file of a few short lines is read to (VOLK.CFG, a scan file of ten ranges,
// a memory file of 99 channels, pelmo.ini): many times what its format holds.
inline constexpr size_t kSmallStationFile = size_t{64} << 10;

// A name of a file in the station directory itself: no path separator, no "..", not empty.
bool IsPlainFileName(std::string_view name);

// The DOS file layer of the station directory: sequential text files by channel number, as the
// PC's BASIC had them, and the printer device "lpt1". Every name is a plain name inside the
// station directory; names are matched without regard to case, and new files get exactly the
// name given. Failures are thrown as DeviceError with the PC's error numbers.
class DosFiles {
 public:
  DosFiles(std::filesystem::path station_dir, Printer& printer);
  ~DosFiles();
  DosFiles(const DosFiles&) = delete;
  DosFiles& operator=(const DosFiles&) = delete;

  // "lpt1" (any case) opened for output or append collects a print job, handed to the printer
  // with "\n" line ends when the channel is closed. Only a regular file is opened (a FIFO or a
  // device of that name, also behind a symlink, is error 75 and the open never waits for it), and
  // it is read for input only when it holds at most `max_bytes` (error 75 beyond).
  // A failed write, flush or close of a channel opened for appending cuts the file back to the
  // length it had at the open or at the last successful Flush, so a failed append leaves no part
  // of itself behind.
  void Open(int channel, std::string_view name, FileMode mode,
            size_t max_bytes = kLargestStationFile);
  // Opens for output a temporary file beside `name`, created new under a name no other process
  // uses (see UniqueTemporaryName), never through an existing name or a symlink; returns that
  // name, for Replace.
  std::string OpenTemporary(int channel, std::string_view name);
  void Close(int channel);
  // Closes every channel; a failure is raised once all of them are closed.
  void CloseAll();
  // One line without its line end (CR LF, CR or LF); error 62 at the end of the file.
  std::string ReadLine(int channel);
  // One field as the PC's INPUT# reads it: leading blanks skipped; a quoted field runs to its
  // closing quote, an unquoted one to the next comma or line end without trailing blanks; the
  // separator after the field is consumed. Error 62 at the end of the file.
  std::string ReadField(int channel);
  // The rest of the file as it stands, line ends and all (BASIC's INPUT$ of the length left):
  // for files whose records are counted in bytes rather than in lines. Empty at the end.
  std::string ReadRest(int channel);
  // With `newline` the text is followed by CR LF.
  void Write(int channel, std::string_view text, bool newline);
  // Writes what is buffered and forces it to the disk, so that a failure shows now.
  void Flush(int channel);
  bool AtEnd(int channel);
  long Length(int channel);

  // Names of the regular files matching a DOS wildcard pattern, sorted without regard to case.
  std::vector<std::string> Matching(std::string_view pattern) const;
  // Free space on the station directory's file system, in bytes.
  uint64_t FreeBytes() const;
  // Removes the files matching `pattern` (a plain name removes that one file); error 53 when
  // none matches.
  void Delete(std::string_view pattern);
  // The existing file whose name matches without regard to case (the exact name preferred), or
  // the exact name to create. Error 75 for a name that is not a plain name.
  std::filesystem::path Resolve(std::string_view name) const;
  // The length of an existing file, without opening or creating it; nullopt when it is missing.
  std::optional<long> Size(std::string_view name) const;
  // The last byte of an existing regular file that is not empty, without creating it; nullopt
  // otherwise. An append can then tell a line cut short by a crash.
  std::optional<char> LastByte(std::string_view name) const;
  // Moves the file `from` over `to` in one step (the old `to`, if any, is replaced), so that a
  // file being rewritten is either the old one or the new one, never a short one.
  void Replace(std::string_view from, std::string_view to);

  const std::filesystem::path& station_dir() const { return dir_; }

 private:
  struct Channel;
  Channel& At(int channel);
  // Writes what the channel holds back; on a failure an append is cut back (see Open).
  static void WriteOut(Channel& c);
  // An append's bytes since its open or last Flush are taken off again, and nothing is pending.
  static void CutBack(Channel& c);

  std::filesystem::path dir_;
  Printer& printer_;
  std::map<int, std::unique_ptr<Channel>> channels_;
};

// DOS wildcard match: '*' any run of characters, '?' any one; letters without regard to case.
bool MatchesDosPattern(std::string_view pattern, std::string_view name);

// The PC's error number for an errno value of a failed file operation.
int DosErrorNumber(int errno_value);

}  // namespace pelmo
