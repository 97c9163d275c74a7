#pragma once

#include <string_view>

namespace pelmo {

// An export of xlog 2.0.24 (Debian 12's) as it writes one: free text in its header, with its
// authors' e-mail addresses in <>, then records holding fields the contact log has no place for.
inline constexpr std::string_view kXlogExport =
    "ADIF Export from xlog Version 2.0.24\n"
    "Copyright (C) 2012-2020 Andy Stewart <kb1oiq@arrl.net>\n"
    "Copyright (C) 2001-2010 Joop Stakenborg <pg4i@amsat.org>\n"
    "Internet:  http://savannah.nongnu.org/projects/Xlog\n"
    "\n"
    "Date of export: 02 Mar 2024 10:00:00\n"
    "\n"
    "<ADIF_VER:5>3.1.1\n"
    "<EOH>\n"
    "<QSO_DATE:8>20240301 <TIME_ON:4>0930 <TIME_OFF:4>0931 <CALL:5>DL1AB <FREQ:6>14.074 "
    "<BAND:3>20m <MODE:3>FT8 <TX_PWR:3>100 <RST_SENT:3>-10 <RST_RCVD:3>-12 <NAME:4>Hans "
    "<QTH:6>Berlin <COMMENT:9>first FT8 <EOR>\n";

// The log's line of that record.
inline constexpr std::string_view kXlogContact =
    "\"DL1AB\",\" 14.074\",\"FT8  \",\"09:30:00\",\"03-01-2024\",\"first FT8\"\r\n";

}  // namespace pelmo
