#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "share/flrig_protocol.h"

namespace pelmo {

// The XML-RPC bodies of flrig's endpoint, read and written by xmlrpc-c.

// The call in a request body; none when the body is no XML-RPC call.
std::optional<FlrigCall> ParseFlrigCall(std::string_view body);

// The response body of an answer: its value, or its fault.
std::string FlrigResponseXml(const FlrigAnswer& answer);

}  // namespace pelmo
