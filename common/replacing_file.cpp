#include "common/replacing_file.h"

#include <utility>

#include "device/device_error.h"

namespace pelmo {

ReplacingFile::ReplacingFile(Console& console, int channel, std::string name)
    : console_(console), channel_(channel), name_(std::move(name)) {
  temporary_name_ = console_.OpenTemporaryFile(channel_, name_);
  open_ = true;
}

ReplacingFile::~ReplacingFile() {
  if (!open_) return;
  try {
    Abandon();
  } catch (const DeviceError&) {
    // Unwinding already: the failure that brought us here is the one the error handler reports.
  }
}

void ReplacingFile::Write(std::string_view text, bool newline) {
  console_.WriteText(channel_, text, newline);
}

void ReplacingFile::Commit() {
  try {
    // Everything must be on the disk before the new file takes the old one's name.
    console_.FlushFile(channel_);
    console_.CloseFile(channel_);
  } catch (const DeviceError&) {
    Abandon();
    throw;
  }
  open_ = false;
  try {
    console_.ReplaceFile(temporary_name_, name_);
  } catch (const DeviceError&) {
    DeleteTemporaryQuietly();
    throw;
  }
}

void ReplacingFile::DeleteTemporaryQuietly() {
  try {
    console_.DeleteFiles(temporary_name_);
  } catch (const DeviceError&) {
    // The failure that brought us here is the one to report; a leftover temporary harms nothing.
  }
}

void ReplacingFile::Abandon() {
  open_ = false;
  try {
    console_.CloseFile(channel_);
  } catch (const DeviceError&) {
    // The channel is closed all the same (so a retry can open it again), and the temporary file
    // goes before the failure is told.
    console_.DeleteFiles(temporary_name_);
    throw;
  }
  console_.DeleteFiles(temporary_name_);
}

}  // namespace pelmo
