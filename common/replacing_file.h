#pragma once

#include <string>
#include <string_view>

#include "device/console.h"

namespace pelmo {

// A station file written anew without ever putting the old one at risk: the text goes to a
// temporary file beside it on the given file channel (made new under a name of this process
// alone, so neither a symlink planted there nor a second pelmo saving the same name meanwhile can
// mix into it), which takes the old file's name only at
// Commit, once everything was written and forced to the disk. A file abandoned before (a link
// failure, a disk error, an operator who left half-way), or whose Commit fails, removes its
// temporary file and leaves the old file byte for byte as it was. Failures of the file system are
// thrown as DeviceError.
class ReplacingFile {
 public:
  ReplacingFile(Console& console, int channel, std::string name);
  // Abandons the file unless it was committed.
  ~ReplacingFile();
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  // With `newline` the text is followed by CR LF.
  void Write(std::string_view text, bool newline);
  void Commit();
  void Abandon();

  // The temporary file in which the text is collected (NAME$PID-N).
  const std::string& temporary_name() const { return temporary_name_; }

 private:
  void DeleteTemporaryQuietly();

  Console& console_;
  int channel_;
  std::string name_;
  std::string temporary_name_;
  bool open_ = false;
};

}  // namespace pelmo
