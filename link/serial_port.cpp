/*
 * Chooses the kind of port from the form of its name and hands the caller sole ownership.
 */
#include "link/serial_port.h"

#include "device/device_error.h"
#include "link/sim_port.h"
#include "link/tcp_port.h"
#include "link/termios_port.h"

namespace pelmo {

std::unique_ptr<SerialPort> OpenSerialPort(const std::string& name, const SimPortOptions& sim) {
  if (name.empty()) throw DeviceError(kErrDeviceUnavailable, "no serial port is named");
  if (name == "sim") return std::make_unique<SimPort>(sim);
  if (name.starts_with("tcp:")) return std::make_unique<TcpPort>(name);
  // Matching is case-sensitive, so "SIM" is taken as a device path.
  return std::make_unique<TermiosPort>(name);
}

}  // namespace pelmo
