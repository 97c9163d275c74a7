#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "device/command_line.h"

namespace pelmo::e2e {

// Debian's ser2net serving a serial device (a pseudo-terminal will do) as raw TCP on a free
// port of 127.0.0.1, as a serial server on another machine would serve the radio's port: 4800
// baud, 8N2, no modem lines, no delay of its own. It runs in the foreground with a configuration,
// a pid file and no lock files of its own, never as the system's service, and is ended (by its
// process id) at the end.
class SerialServer {
 public:
  // Where ser2net is, or nothing when it is not installed.
  static std::optional<std::filesystem::path> Program();

  // `work_dir` takes its configuration and pid file.
  SerialServer(const std::filesystem::path& device, const std::filesystem::path& work_dir);
  ~SerialServer();
  SerialServer(const SerialServer&) = delete;
  SerialServer& operator=(const SerialServer&) = delete;

  // Waits until the port listens; false when ser2net did not start or ended.
  bool Ready(double timeout_s);
  uint16_t port() const { return port_; }
  // The name pelmo's options give the port: "tcp:127.0.0.1:PORT".
  std::string PortName() const;

 private:
  static std::optional<ChildProcess> Start(const std::filesystem::path& device,
                                           const std::filesystem::path& work_dir, uint16_t port);

  uint16_t port_ = 0;
  std::optional<ChildProcess> child_;
};

}  // namespace pelmo::e2e
