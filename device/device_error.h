#pragma once

#include <stdexcept>
#include <string>

namespace pelmo {

// The error numbers of the PC's device and file services. The error handler tells these apart;
// every other failure travels under a number of its own.
// A value outside what it may be ("Illegal function call" on the PC): a byte above 255.
inline constexpr int kErrIllegalFunctionCall = 5;
// A text where a number belongs ("Type mismatch" on the PC).
inline constexpr int kErrTypeMismatch = 13;
inline constexpr int kErrDeviceTimeout = 24;
inline constexpr int kErrDeviceFault = 25;
inline constexpr int kErrPrinterOutOfPaper = 27;
inline constexpr int kErrFileNotFound = 53;
inline constexpr int kErrDeviceIo = 57;
inline constexpr int kErrDeviceUnavailable = 68;
inline constexpr int kErrBufferOverflow = 69;
inline constexpr int kErrPathAccess = 75;
// The disk of the station directory is full ("Disk full" on the PC).
inline constexpr int kErrDiskFull = 61;
// Reading past the end of a file ("Input past end of file" on the PC).
inline constexpr int kErrPastEndOfFile = 62;
// A channel number that is not open, or opened twice ("Bad file mode" / "File already open").
inline constexpr int kErrBadFileMode = 54;
inline constexpr int kErrFileAlreadyOpen = 55;

// Where a failure happened, as far as the error handler must know: the numbers of a time-out or
// an input/output error mean a broken radio line only when they come from it (a file on a failing
// disk or a printer raises the same numbers, and must not end the program on the line's screen).
enum class FailedDevice { kOther, kRadioLine };

// A device or file failure, thrown where it happens and caught only by the error handler.
class DeviceError : public std::runtime_error {
 public:
  DeviceError(int number, const std::string& detail, FailedDevice device = FailedDevice::kOther)
      : std::runtime_error(detail), number_(number), device_(device) {}
  int number() const { return number_; }
  FailedDevice device() const { return device_; }
  // The same failure, known to come from the radio line.
  DeviceError OnTheRadioLine() const {
    return DeviceError(number_, what(), FailedDevice::kRadioLine);
  }

 private:
  int number_;
  FailedDevice device_;
};

// Thrown to end the program; it unwinds to main() so that ports close and files flush.
// `message` is printed below the final screen after the terminal has been restored.
struct ProgramEnd {
  int exit_code = 0;
  std::string message;
};

}  // namespace pelmo
