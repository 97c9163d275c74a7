#include "device/web/web_server.h"

#include "device/device_error.h"

namespace pelmo {

// Until the server is built in, asking for the pages stops the start with a clear reason.
std::unique_ptr<WebChannel> MakeWebServer(
    std::string_view address, uint16_t port,
    std::string /*token*/) {  // NOLINT(performance-unnecessary-value-param): the server keeps it
  throw DeviceError(kErrDeviceUnavailable, "cannot serve the browser pages at " +
                                               std::string(address) + ":" + std::to_string(port) +
                                               ": the web server is not part of this build");
}

}  // namespace pelmo
