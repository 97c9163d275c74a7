#include "device/web/web_server.h"

#include "device/device_error.h"

namespace pelmo {

std::unique_ptr<WebChannel> MakeWebServer(std::string_view /*address*/, uint16_t /*port*/,
                                          std::string /*token*/) {
  throw DeviceError(kErrDeviceUnavailable, "the web server is not part of this build");
}

}  // namespace pelmo
