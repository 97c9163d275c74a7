#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "calldb/adif_bands.h"

namespace pelmo {

// ADIF, the file format in which logging programs exchange their contacts: a header of free
// text and fields ended by <EOH>, then records of fields <NAME:LENGTH>DATA ended by <EOR>. The
// length counts the bytes of the data; field names are matched without regard to case, fields
// come in any order and the ones pelmo does not keep are passed over (and counted). pelmo writes
// version 3.1.4 in ASCII only, with CR LF line ends, as its own files have.

// A contact as the contact log holds it: the six texts of its record, in the order of the file.
struct LoggedContact {
  std::string call;       // "XY1Z"
  std::string freq_text;  // the main VFO's frequency in MHz as the status area keeps it: " 14.25"
  std::string mode_text;  // five characters: "USB  "
  std::string time;       // "HH:MM:SS", the station clock's
  std::string date;       // "MM-DD-YYYY", the station clock's
  std::string station_info;  // the operator's note

  bool operator==(const LoggedContact&) const = default;
};

// A record of the log holds exactly these six fields.
inline constexpr size_t kLoggedFieldCount = 6;
// The fields of a record of the log, in their order; `fields` has kLoggedFieldCount of them.
LoggedContact ContactOfFields(std::span<const std::string> fields);
std::vector<std::string> FieldsOfContact(const LoggedContact& contact);

// The start of every file pelmo writes: a line of text, the version and the program, <EOH>.
std::string AdifHeaderText();

// Why a contact cannot go into an ADIF file (no call sign, a time or a date not of the log's
// form, which ADIF must have); nullopt when it can.
std::optional<std::string> AdifFaultOf(const LoggedContact& contact);

// The ADIF record of a contact that AdifFaultOf passes, on one line of ASCII: CALL, QSO_DATE,
// TIME_ON, FREQ and BAND when the frequency text is a frequency (BAND alone when it is a band's
// name, "20m"), MODE (and SUBMODE) when the mode text is a mode of ADIF's list or such a mode and
// a submode ("MFSK FT4"), COMMENT when there is station information, and <EOR>. The date and
// time are the station clock's as logged: pelmo cannot know which zone the clock was set to. A
// text the standard fields cannot give back exactly ("14.250", a mode ADIF does not list, a note
// with bytes outside printable ASCII, which the standard field shows in ASCII) travels in a field
// of pelmo's own as well (APP_PELMO_CALL, _FREQ, _MODE, _INFO; with _HEX after the name, as its
// bytes in hexadecimal, when it is not printable ASCII), so that a contact read back is the
// contact written.
std::string AdifRecordText(const LoggedContact& contact);

// Why an ADIF text could not be read: the line (counted from 1) and the reason.
struct AdifFault {
  size_t line = 0;
  std::string reason;
};

// What reading an ADIF text gives: every record as a contact of the log and, by field name, in
// how many records a field said what the log cannot hold (NAME, RST_SENT ...); or the first fault.
struct AdifRead {
  std::vector<LoggedContact> contacts;
  std::map<std::string, size_t, std::less<>> not_kept;
  std::optional<AdifFault> fault;
};

// Reads the records of an ADIF text into contacts of the log. A record needs CALL, QSO_DATE
// (YYYYMMDD) and TIME_ON (HHMM or HHMMSS); FREQ, when it holds anything, must be a number of MHz.
// The log's texts are made as the program makes them (the call in upper case, the frequency as
// the status area writes it or else the band of BAND, the mode text five characters wide, "SSB"
// with a SUBMODE of USB or LSB as that side band, another SUBMODE after its mode), pelmo's own
// fields taking their place where they stand; an empty field is as good as none. In the header,
// a '<' that starts no tag is text. A length that counts the UTF-8 characters of its data rather
// than the bytes is read so. A field whose text the log's quoted fields cannot hold (a double
// quote, a line end), a length past the end of the text or inside a character, a broken tag
// after the header, a field given twice or a record without its <EOR> is a fault, and then no
// contact is given.
AdifRead ReadAdif(std::string_view text);

}  // namespace pelmo
