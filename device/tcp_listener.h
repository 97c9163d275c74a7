#pragma once

// The listening socket of a server driven by Boost.Asio (the browser pages', flrig's): opened,
// bound and listening on ADDRESS:PORT. Header-only, for the folders that link Boost.

#include <boost/asio/ip/tcp.hpp>
#include <cstdint>
#include <string>
#include <string_view>

#include "device/device_error.h"

namespace pelmo {

// Throws a DeviceError (kErrDeviceUnavailable) naming the address and what failed: an address
// that is not an IP address, or a port that cannot be bound or listened on.
inline void ListenOn(boost::asio::ip::tcp::acceptor& acceptor, std::string_view address,
                     uint16_t port) {
  namespace asio = boost::asio;
  const std::string name = std::string(address) + ":" + std::to_string(port);
  boost::system::error_code error;
  const asio::ip::address ip = asio::ip::make_address(std::string(address), error);
  if (error) throw DeviceError(kErrDeviceUnavailable, name + ": not an IP address");
  const asio::ip::tcp::endpoint endpoint(ip, port);
  acceptor.open(endpoint.protocol(), error);
  if (!error) acceptor.set_option(asio::socket_base::reuse_address(true), error);
  if (!error) acceptor.bind(endpoint, error);
  if (!error) acceptor.listen(asio::socket_base::max_listen_connections, error);
  if (error) throw DeviceError(kErrDeviceUnavailable, name + ": listen: " + error.message());
}

}  // namespace pelmo
