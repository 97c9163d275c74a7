#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "device/web/web_channel.h"

namespace pelmo {

// The web server the pages reach: listening at address:port, serving those that bring `token`.
// Throws DeviceError when it cannot listen there.
std::unique_ptr<WebChannel> MakeWebServer(std::string_view address, uint16_t port,
                                          std::string token);

}  // namespace pelmo
