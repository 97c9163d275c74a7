#pragma once

#include <string>

namespace pelmo {

// Five contacts as the program logs them, over bands, modes and notes of every kind (a note with
// an ADIF tag in it, a frequency between the bands).
inline const std::string kFiveContacts =
    "\"XY1Z\",\" 14.25\",\"USB  \",\"12:00:05\",\"12-31-1995\",\"RST 599\"\r\n"
    "\"K1ABC\",\" 7.05\",\"LSB  \",\"23:59:59\",\"02-29-1996\",\"QSL via bureau\"\r\n"
    "\"DL2XYZ\",\" 3.5\",\"CW   \",\"00:00:00\",\"01-01-2000\",\"\"\r\n"
    "\"G4ABC\",\" .1357\",\"RTTY \",\"09:15:30\",\"06-15-1998\",\"<EOR> in a note\"\r\n"
    "\"VK2AA\",\" 15.5\",\"PKT  \",\"18:30:00\",\"11-05-1997\",\"beacon, no band\"\r\n";

}  // namespace pelmo
