#include "share/share_dump_state.h"

namespace pelmo {

namespace {

// What Hamlib's network client reads when it connects: the protocol version (1), the radio's
// model number in Hamlib (1003, the FT-1000D), the ITU region, the receive and transmit ranges
// (mode bits of Hamlib: 0x153F all nine modes, 0x153E without AM, 0x1 AM), the tuning steps, the
// filters per mode (the first of a mode is its normal one), the clarifier and IF-shift limits,
// no preamplifier or attenuator, the functions read and set (LOCK, bit 16 in Hamlib), the
// levels read (STRENGTH, bit 30), none set, no parameters, then key=value lines.
constexpr std::string_view kDumpState =
    "1\n"
    "1003\n"
    "0\n"
    "100000.000000 30000000.000000 0x153f -1 -1 0x3 0x0\n"
    "0 0 0 0 0 0 0\n"
    "1800000.000000 2000000.000000 0x153e 5000 100000 0x3 0x0\n"
    "3500000.000000 4000000.000000 0x153e 5000 100000 0x3 0x0\n"
    "7000000.000000 7300000.000000 0x153e 5000 100000 0x3 0x0\n"
    "10100000.000000 10150000.000000 0x153e 5000 100000 0x3 0x0\n"
    "14000000.000000 14350000.000000 0x153e 5000 100000 0x3 0x0\n"
    "18068000.000000 18168000.000000 0x153e 5000 100000 0x3 0x0\n"
    "21000000.000000 21450000.000000 0x153e 5000 100000 0x3 0x0\n"
    "24890000.000000 24990000.000000 0x153e 5000 100000 0x3 0x0\n"
    "28000000.000000 29700000.000000 0x153e 5000 100000 0x3 0x0\n"
    "0 0 0 0 0 0 0\n"
    "0x153f 10\n"
    "0x153f 100\n"
    "0 0\n"
    "0x51e 2400\n"
    "0x51e 2000\n"
    "0x51e 500\n"
    "0x51e 250\n"
    "0x1 6000\n"
    "0x1 2400\n"
    "0x1020 8000\n"
    "0 0\n"
    "9990\n"
    "9990\n"
    "1200\n"
    "0\n"
    "\n"
    "\n"
    "0x10000\n"
    "0x10000\n"
    "0x40000000\n"
    "0x0\n"
    "0x0\n"
    "0x0\n"
    "vfo_ops=0x0\n"
    "ptt_type=0x1\n"
    "targetable_vfo=0x0\n"
    "has_set_vfo=1\n"
    "has_get_vfo=1\n"
    "has_set_freq=1\n"
    "has_get_freq=1\n"
    "has_set_conf=0\n"
    "has_get_conf=0\n"
    "has_power2mW=0\n"
    "has_mW2power=0\n"
    "timeout=1000\n"
    "rig_model=1003\n"
    "done\n";

}  // namespace

std::string_view ShareDumpState() { return kDumpState; }

}  // namespace pelmo
