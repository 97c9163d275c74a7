/*
 * Turns the command line and pelmo.ini into one PlatformOptions, or into the message of the first
 * fault met. The table kOptions drives it all: the two readers look up each key there, ApplyAll
 * calls the row's function, and UsageText prints the rows. Each source first becomes a list of
 * Setting, and values are checked only when a list is applied. The file's list goes before the
 * command line's, so the later one overwrites. A new option therefore needs a row in the table and
 * a field to hold its value.
 */
#include "app/platform_options.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <sstream>
#include <string>
#include <utility>

#include "device/ascii_text.h"
#include "device/digit_fields.h"
#include "device/visible_text.h"
#include "device/web/web_server.h"
#include "link/tcp_port.h"

namespace pelmo {
namespace {

// On the command line a flag stands alone and means yes; in pelmo.ini it must be given a word for
// yes or no.
enum class ValueKind { kFlag, kValue };

// One setting as read from the command line or from pelmo.ini, before it is applied.
struct Setting {
  std::string key;
  std::string value;  // for a flag: "yes" or "no"
  std::string where;  // "--key" or "pelmo.ini line N", for messages
};

// Where a relative path given with a setting is counted from.
struct Source {
  // Empty for the command line, whose relative paths stay as given; the station directory for
  // pelmo.ini.
  std::filesystem::path base_dir;
};

using Apply = std::optional<std::string> (*)(PlatformOptions& options, const Setting& setting,
                                             const Source& source);

// The address and the port of a share setting: "PORT" (loopback), "ADDR:PORT" with an IPv4
// address, "[ADDR]:PORT" with an IPv6 one. An address that is not one of these comes back empty.
std::pair<std::string, std::string> ShareAddressAndPort(const std::string& value) {
  if (value.starts_with('[')) {
    // For "[::1]:8080" the "]:" is found at 4, which gives the address "::1" and the port text
    // "8080".
    const size_t close = value.find("]:");
    if (close == std::string::npos) return {"", ""};
    return {value.substr(1, close - 1), value.substr(close + 2)};
  }
  // The last colon parts the two, so "::1:8080" splits into "::1" and "8080"; the colons left in
  // the address then make it come back empty.
  const size_t colon = value.rfind(':');
  if (colon == std::string::npos) return {std::string(kShareLoopback), value};
  const std::string address = value.substr(0, colon);
  // An IPv6 address names its port only in brackets.
  return {address.find(':') == std::string::npos ? address : "", value.substr(colon + 1)};
}

struct OptionRow {
  std::string_view key;
  ValueKind kind;
  bool in_ini;  // may also stand in pelmo.ini
  std::string_view value_name;
  std::string_view help;
  // Checks the value and stores it; gives back the fault's text, or nothing when the value was
  // taken.
  Apply apply;
};

// With the station directory /srv/log, "trace = line.txt" in pelmo.ini means /srv/log/line.txt,
// while "--trace line.txt" is left to the current directory.
std::filesystem::path FromSource(const Source& source, const std::string& value) {
  const std::filesystem::path path(value);
  return path.is_absolute() || source.base_dir.empty() ? path : source.base_dir / path;
}

// Splits at white space alone. Quotes have no meaning here, so a quoted argument with a blank in
// it becomes two words.
std::vector<std::string> SplitWords(std::string_view text) {
  std::vector<std::string> words;
  std::istringstream in{std::string(text)};
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

// A port as an option names it; a tcp: name is checked now rather than when the link opens.
std::optional<std::string> SetPort(std::string& port, const Setting& s) {
  if (const auto fault = TcpNameFault(s.value)) {
    return s.where + ": " + VisibleText(s.value) + ": " + *fault;
  }
  port = s.value;
  return std::nullopt;
}

// A value that an option cannot take, with the option named: "--time: '24:00:00': the hour must
// be from 00 to 23". A line of pelmo.ini is named by its number and key.
std::string ValueFault(const Setting& s, std::string_view why) {
  const std::string option = s.where.starts_with("--") ? s.where : s.where + ": " + s.key;
  return option + ": '" + VisibleText(s.value) + "': " + std::string(why);
}

// An endpoint's [ADDR:]PORT: loopback unless an address is named.
std::optional<std::string> SetShareEndpoint(std::optional<uint16_t>& port, std::string& address,
                                            const Setting& s, std::string_view example_port) {
  const auto [named, port_text] = ShareAddressAndPort(s.value);
  const std::optional<uint16_t> number = TcpPortNumber(port_text);
  if (!IsShareAddress(named)) {
    const std::string example(example_port);
    return ValueFault(
        s, "not an address and port such as 0.0.0.0:" + example + " or [::1]:" + example);
  }
  if (!number) return ValueFault(s, "not a port from 1 to 65535");
  port = number;
  address = named;
  return std::nullopt;
}

// Sets one of the clock's start values from what its parser made of the setting's text.
template <typename Value>
std::optional<std::string> SetClockStart(std::optional<Value>& start, const Setting& s,
                                         const std::variant<Value, std::string>& parsed) {
  // The string in the variant is the reason for a refusal. Value must be another type than
  // std::string, or the variant could not be asked by type.
  if (const auto* why = std::get_if<std::string>(&parsed)) return ValueFault(s, *why);
  start = std::get<Value>(parsed);
  return std::nullopt;
}

// --export-adif or --import-adif: the action and its file; the two cannot be asked for at once.
std::optional<std::string> SetAdifAction(PlatformOptions& o, OptionsAction action, const Setting& s,
                                         const Source& source) {
  const OptionsAction other = action == OptionsAction::kExportAdif ? OptionsAction::kImportAdif
                                                                   : OptionsAction::kExportAdif;
  // This sees only what was applied before it, which is enough: whichever of the two comes second
  // finds the first. The same option given twice passes, and the last file counts.
  if (o.action == other) return "--export-adif and --import-adif cannot be given together";
  o.action = action;
  o.adif_path = FromSource(source, s.value);
  return std::nullopt;
}

// The order of the rows is the order of the help text. Each lambda captures nothing, so that it
// converts to the plain function pointer Apply, and spells out std::optional<std::string> in its
// returns, since a bare std::nullopt would give it another return type.
constexpr std::array kOptions = {
    OptionRow{"dir", ValueKind::kValue, false, "DIR",
              "station directory (default: current directory)",
              [](PlatformOptions& o, const Setting& s, const Source& src) {
                o.station_dir = FromSource(src, s.value);
                return std::optional<std::string>();
              }},
    OptionRow{
        "com1", ValueKind::kValue, true, "PORT", "what COM1 is (default /dev/ttyS0)",
        [](PlatformOptions& o, const Setting& s, const Source&) { return SetPort(o.com1, s); }},
    OptionRow{
        "com2", ValueKind::kValue, true, "PORT", "what COM2 is (default /dev/ttyS1)",
        [](PlatformOptions& o, const Setting& s, const Source&) { return SetPort(o.com2, s); }},
    OptionRow{"sim", ValueKind::kFlag, true, "", "both ports are the simulated radio",
              [](PlatformOptions& o, const Setting& s, const Source&) {
                // "no" leaves the ports alone rather than resetting them. Order counts: "--sim
                // --com1 /dev/ttyS0" leaves just COM2 simulated, while "--com1 /dev/ttyS0 --sim"
                // simulates both.
                if (s.value == "yes") o.com1 = o.com2 = "sim";
                return std::optional<std::string>();
              }},
    OptionRow{"sim-fast", ValueKind::kFlag, true, "",
              "the simulated radio answers without line delay (implies --sim)",
              [](PlatformOptions& o, const Setting& s, const Source&) {
                // Only the pace is set here; the simulated ports that this option implies are set
                // earlier, in ParsePlatformOptions.
                o.sim_fast = s.value == "yes";
                return std::optional<std::string>();
              }},
    OptionRow{"sim-seed", ValueKind::kValue, true, "N",
              "seed of the simulated band activity (default 1; implies --sim)",
              [](PlatformOptions& o, const Setting& s, const Source&) {
                uint32_t seed = 0;
                const char* end = s.value.data() + s.value.size();
                const auto [ptr, ec] = std::from_chars(s.value.data(), end, seed);
                // Both tests are needed: "12x" converts without an error but stops before the x,
                // while 4294967296 is read to its end and reported as out of range. An empty text
                // or a minus sign is an error too.
                if (ec != std::errc() || ptr != end) {
                  return std::optional<std::string>(s.where + ": '" + VisibleText(s.value) +
                                                    "' is not a number from 0 to 4294967295");
                }
                o.sim_seed = seed;
                return std::optional<std::string>();
              }},
    OptionRow{"ui", ValueKind::kValue, true, "auto|window|terminal|headless",
              "where the screen is shown (default auto)",
              [](PlatformOptions& o, const Setting& s, const Source&) {
                constexpr std::array<std::pair<std::string_view, UiKind>, 4> kUis = {{
                    {"auto", UiKind::kAuto},
                    {"window", UiKind::kWindow},
                    {"terminal", UiKind::kTerminal},
                    {"headless", UiKind::kHeadless},
                }};
                // The names must match exactly; unlike the flag words of pelmo.ini they are not
                // lowered first.
                for (const auto& [name, kind] : kUis) {
                  if (s.value == name) {
                    o.ui = kind;
                    return std::optional<std::string>();
                  }
                }
                return std::optional<std::string>(s.where + ": '" + VisibleText(s.value) +
                                                  "' is not auto, window, terminal or headless");
              }},
    OptionRow{"mute", ValueKind::kFlag, true, "",
              "no sound: tones are silent, a beep rings the terminal's bell",
              [](PlatformOptions& o, const Setting& s, const Source&) {
                o.mute = s.value == "yes";
                return std::optional<std::string>();
              }},
    OptionRow{"printer", ValueKind::kValue, true, "CMD",
              "print spooler command for lpt1 (default lp)",
              [](PlatformOptions& o, const Setting& s, const Source&) {
                std::vector<std::string> words = SplitWords(s.value);
                // A value of nothing but blanks gets past the command line's reader and is caught
                // here, so the printer command has at least one word when it is set.
                if (words.empty()) return std::optional<std::string>(s.where + " needs a command");
                o.printer_command = std::move(words);
                return std::optional<std::string>();
              }},
    OptionRow{"trace", ValueKind::kValue, true, "FILE",
              "log every byte on the radio line, time-stamped",
              [](PlatformOptions& o, const Setting& s, const Source& src) {
                o.trace_path = FromSource(src, s.value);
                return std::optional<std::string>();
              }},
    OptionRow{"share", ValueKind::kValue, true, "[ADDR:]TCP_PORT",
              "share the radio: Hamlib's rigctld protocol on 127.0.0.1:TCP_PORT, or on "
              "ADDR (0.0.0.0 or [::]: every network; [::1] IPv6 loopback) for other machines",
              [](PlatformOptions& o, const Setting& s, const Source&) {
                // The number is merely the example in the error message. There is no default port:
                // the setting has to name one.
                return SetShareEndpoint(o.share_port, o.share_address, s, "4532");
              }},
    OptionRow{"share-flrig", ValueKind::kValue, true, "[ADDR:]TCP_PORT",
              "share the radio: flrig's XML-RPC on 127.0.0.1:TCP_PORT, or on ADDR",
              [](PlatformOptions& o, const Setting& s, const Source&) {
                return SetShareEndpoint(o.share_flrig_port, o.share_flrig_address, s, "12345");
              }},
    OptionRow{"web", ValueKind::kValue, true, "[ADDR:]TCP_PORT",
              "the station in a browser: its page on 127.0.0.1:TCP_PORT, or on ADDR (beyond "
              "loopback only with a web-token in pelmo.ini)",
              [](PlatformOptions& o, const Setting& s, const Source&) {
                return SetShareEndpoint(o.web_port, o.web_address, s, "8080");
              }},
    // A secret: never on a command line, which every user of the machine can see.
    OptionRow{"web-token", ValueKind::kValue, true, "TOKEN",
              "the browser page's access token in place of a random one",
              [](PlatformOptions& o, const Setting& s, const Source&) {
                // The value is not repeated in the message: it is meant to be a secret.
                const std::string fault = WebTokenFault(s.value);
                if (!fault.empty())
                  return std::optional<std::string>(s.where + ": web-token: " + fault);
                o.web_token = s.value;
                return std::optional<std::string>();
              }},
    OptionRow{"screenshot", ValueKind::kValue, true, "FILE",
              "writes the last screen as a PNG picture on exit",
              [](PlatformOptions& o, const Setting& s, const Source& src) {
                o.screenshot_path = FromSource(src, s.value);
                return std::optional<std::string>();
              }},
    OptionRow{"time", ValueKind::kValue, true, "HH:MM:SS",
              "the clock starts at this time, 24-hour (default: now)",
              [](PlatformOptions& o, const Setting& s, const Source&) {
                return SetClockStart(o.start_time, s, ParseTimeOfDay(s.value));
              }},
    OptionRow{"date", ValueKind::kValue, true, "MM-DD-YYYY",
              "the clock starts on this date, 1980 to 2099 (default: today)",
              [](PlatformOptions& o, const Setting& s, const Source&) {
                return SetClockStart(o.start_date, s, ParseCalendarDate(s.value));
              }},
    OptionRow{"export-adif", ValueKind::kValue, false, "FILE",
              "writes the contact log as an ADIF file, then ends",
              [](PlatformOptions& o, const Setting& s, const Source& src) {
                return SetAdifAction(o, OptionsAction::kExportAdif, s, src);
              }},
    OptionRow{"import-adif", ValueKind::kValue, false, "FILE",
              "adds the contacts of an ADIF file to the log, then ends",
              [](PlatformOptions& o, const Setting& s, const Source& src) {
                return SetAdifAction(o, OptionsAction::kImportAdif, s, src);
              }},
    OptionRow{"help", ValueKind::kFlag, false, "", "show this text",
              [](PlatformOptions& o, const Setting&, const Source&) {
                o.action = OptionsAction::kShowHelp;
                return std::optional<std::string>();
              }},
    OptionRow{"version", ValueKind::kFlag, false, "", "show the version",
              [](PlatformOptions& o, const Setting&, const Source&) {
                // Help wins over version in either order: "--help --version" is kept as help by
                // this test, and in "--version --help" the later help overwrites the version.
                if (o.action != OptionsAction::kShowHelp) o.action = OptionsAction::kShowVersion;
                return std::optional<std::string>();
              }},
};

// The keys that stand in pelmo.ini alone.
constexpr std::array<std::string_view, 1> kIniOnlyKeys = {"web-token"};

// Asked by the command line's reader, which refuses such a key, and by UsageText, which leaves it
// out of the list.
bool IsIniOnly(std::string_view key) {
  return std::find(kIniOnlyKeys.begin(), kIniOnlyKeys.end(), key) != kIniOnlyKeys.end();
}

// The key must be spelled with dashes, as in the table. The pointer stays valid for the whole run,
// since it points into a constant table; null means an unknown key.
const OptionRow* FindOption(std::string_view key) {
  const auto it = std::find_if(kOptions.begin(), kOptions.end(),
                               [&](const OptionRow& row) { return row.key == key; });
  return it == kOptions.end() ? nullptr : &*it;
}

// The carriage return is trimmed as well, so a file with CR LF line ends reads like one with LF.
// The result is a view into the given text and lives no longer than it.
std::string_view Trim(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

// The words an ini file may use for a flag.
std::optional<std::string> FlagValue(std::string_view text) {
  // Case does not matter. Whatever word was used, the answer is "yes" or "no", the spelling that
  // the flags' apply functions compare with.
  const std::string lower = LoweredAscii(text);
  constexpr std::array<std::string_view, 4> kYes = {"yes", "true", "on", "1"};
  constexpr std::array<std::string_view, 4> kNo = {"no", "false", "off", "0"};
  if (std::find(kYes.begin(), kYes.end(), lower) != kYes.end()) return "yes";
  if (std::find(kNo.begin(), kNo.end(), lower) != kNo.end()) return "no";
  return std::nullopt;
}

using SettingsOrError = std::variant<std::vector<Setting>, OptionsError>;

// Takes "--key value" and "--key=value" and keeps the order given. It checks that the key is known
// and whether a value belongs to it, not what the value says.
SettingsOrError ReadCommandLine(std::span<const std::string> args) {
  std::vector<Setting> settings;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // The shortest option is two dashes and one letter, so a lone "--" and a short form such as
    // "-h" are refused here.
    if (arg.size() < 3 || arg.compare(0, 2, "--") != 0) {
      return OptionsError{"unexpected argument '" + VisibleText(arg) + "' (see pelmo --help)"};
    }
    std::string key = arg.substr(2);
    std::optional<std::string> inline_value;
    // Only the first '=' separates: "--printer=lp -o a=b" gives the key "printer" and the value
    // "lp -o a=b".
    if (const auto eq = key.find('='); eq != std::string::npos) {
      // The value is copied out before the key is cut, since both still stand in the same string.
      inline_value = key.substr(eq + 1);
      key.resize(eq);
    }
    const OptionRow* row = FindOption(key);
    if (row == nullptr) {
      return OptionsError{"unknown option --" + VisibleText(key) + " (see pelmo --help)"};
    }
    const std::string where = "--" + key;
    // By now the key has been cut at the '=', so the message cannot repeat a token that was typed
    // after it.
    if (IsIniOnly(key)) {
      return OptionsError{where + " can be given only in pelmo.ini, which others cannot read"};
    }
    if (row->kind == ValueKind::kFlag) {
      // Refused even for "--mute=yes" or "--mute=": an empty inline value is still a value given.
      if (inline_value) return OptionsError{where + " takes no value"};
      settings.push_back({key, "yes", where});
      continue;
    }
    if (inline_value) {
      if (inline_value->empty()) return OptionsError{where + " needs a value"};
      settings.push_back({key, *inline_value, where});
      continue;
    }
    if (i + 1 >= args.size()) {
      return OptionsError{where + " needs a value (" + std::string(row->value_name) + ")"};
    }
    // The next argument is taken whatever it looks like, so "--trace --mute" names a file called
    // "--mute". Advancing i keeps it from being read as an option as well.
    settings.push_back({key, args[++i], where});
  }
  return settings;
}

// Makes settings of the file's lines in their order. The first faulty line ends the reading, and
// then none of the settings are returned.
SettingsOrError ReadIni(std::string_view text) {
  // Editors on some systems start a UTF-8 file with a byte order mark; it is no part of line 1.
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
  std::vector<Setting> settings;
  int line_number = 0;
  while (!text.empty()) {
    const auto end = text.find('\n');
    const std::string_view raw = text.substr(0, end);
    // The last line may lack its newline. That case is kept apart because npos + 1 wraps round to
    // 0, and the same text would be read again without end.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    // Blank lines and comments are counted too, so that the number in a message is the one an
    // editor shows.
    ++line_number;
    const std::string_view line = Trim(raw);
    // A '#' starts a comment only at the front of a line: "mute = yes # quiet" has the value "yes
    // # quiet", which is no flag word and is refused.
    if (line.empty() || line.front() == '#') continue;
    const std::string where = std::string(kIniFileName) + " line " + std::to_string(line_number);
    const auto eq = line.find('=');
    if (eq == std::string_view::npos) return OptionsError{where + ": expected key = value"};
    const std::string written(Trim(line.substr(0, eq)));
    const std::string value(Trim(line.substr(eq + 1)));
    // A key of the file may join its words with '_' as well as '-' (share_flrig, sim_fast).
    std::string key = written;
    // Changed in a copy, because the message for an unknown key shows it as it was written.
    std::replace(key.begin(), key.end(), '_', '-');
    const OptionRow* row = FindOption(key);
    if (row == nullptr) {
      return OptionsError{where + ": unknown key '" + VisibleText(written) + "'"};
    }
    if (!row->in_ini) {
      return OptionsError{where + ": " + key + " can be given only on the command line"};
    }
    if (value.empty()) return OptionsError{where + ": " + key + " needs a value"};
    if (row->kind == ValueKind::kFlag) {
      const std::optional<std::string> flag = FlagValue(value);
      if (!flag) return OptionsError{where + ": " + key + " takes yes or no"};
      settings.push_back({key, *flag, where});
    } else {
      settings.push_back({key, value, where});
    }
  }
  return settings;
}

// Applies the settings in their order, so the last of two with the same key counts. On a fault the
// earlier ones have already been stored, and the caller gives up the options as a whole.
std::optional<OptionsError> ApplyAll(PlatformOptions& options, const std::vector<Setting>& settings,
                                     const Source& source) {
  for (const Setting& setting : settings) {
    // The lookup is not tested for null: both readers add a setting only after finding its key in
    // the table. A setting made any other way must keep to that.
    if (auto error = FindOption(setting.key)->apply(options, setting, source)) {
      return OptionsError{*error};
    }
  }
  return std::nullopt;
}

// Whether the settings ask for the simulated radio's pace or band activity without saying which
// port it is: then both ports are the simulated radio, as if --sim came first, and a port named
// by a setting still is what it names.
bool ImpliesSim(const std::vector<Setting>& settings) {
  // "sim-fast = no" asks for nothing, so it does not turn the ports into the simulated radio.
  const auto about_sim = [](const Setting& s) {
    return s.key == "sim-seed" || (s.key == "sim-fast" && s.value == "yes");
  };
  // "sim = no" counts as an answer too and stops the implied change. With "--com2 sim --sim-fast"
  // COM2 alone is simulated, and COM1 is not touched.
  const auto says_where_sim_is = [](const Setting& s) {
    return s.key == "sim" || ((s.key == "com1" || s.key == "com2") && s.value == "sim");
  };
  return std::any_of(settings.begin(), settings.end(), about_sim) &&
         std::none_of(settings.begin(), settings.end(), says_where_sim_is);
}

// The values a field of the clock may take, and how a message says them.
struct FieldRange {
  std::string_view name;
  int lowest;
  int highest;
  // Completes "the hour must be ..." and repeats the two limits in words, so it has to be changed
  // along with them.
  std::string_view range_text;
};

std::optional<std::string> OutOfRange(const FieldRange& range, int value) {
  if (value >= range.lowest && value <= range.highest) return std::nullopt;
  return "the " + std::string(range.name) + " must be " + std::string(range.range_text);
}

constexpr std::array<size_t, 3> kTimeWidths = {2, 2, 2};
constexpr std::array<FieldRange, 3> kTimeFields = {{
    {"hour", 0, 23, "from 00 to 23"},
    {"minute", 0, 59, "from 00 to 59"},
    {"second", 0, 59, "from 00 to 59"},
}};

// ParseCalendarDate cuts the month and the year out of the text at offsets that follow from these
// widths; a change here needs one there.
constexpr std::array<size_t, 3> kDateWidths = {2, 2, 4};
constexpr FieldRange kMonthField = {"month", 1, 12, "from 01 to 12"};
// DOS's clock counted its dates from 1980 and its DATE command took years up to 2099.
constexpr FieldRange kYearField = {"year", 1980, 2099, "from 1980 to 2099"};

}  // namespace

std::variant<TimeOfDay, std::string> ParseTimeOfDay(std::string_view text) {
  const auto fields = DigitFields(text, kTimeWidths, ':');
  if (!fields) return std::string("the form is HH:MM:SS, 24-hour");
  // The fields are checked from left to right and the first bad one is named: "25:61:00" is
  // refused for its hour.
  for (size_t i = 0; i < kTimeFields.size(); ++i) {
    if (auto why = OutOfRange(kTimeFields[i], (*fields)[i])) return *why;
  }
  return TimeOfDay{(*fields)[0], (*fields)[1], (*fields)[2]};
}

std::variant<CalendarDate, std::string> ParseCalendarDate(std::string_view text) {
  const auto fields = DigitFields(text, kDateWidths, '-');
  if (!fields) return std::string("the form is MM-DD-YYYY");
  const int month = (*fields)[0];
  const int day = (*fields)[1];
  const int year = (*fields)[2];
  if (auto why = OutOfRange(kMonthField, month)) return *why;
  if (auto why = OutOfRange(kYearField, year)) return *why;
  // Month and year are checked before this, since the length of the month is asked for with both.
  // For "02-30-1995" the last day is 28, and the message ends "from 01 to 28 in 02-1995".
  const int last_day = DaysInMonth(year, month);
  if (day < 1 || day > last_day) {
    // "in 02-1995": the month and year as they were given.
    return "the day must be from 01 to " + std::to_string(last_day) + " in " +
           std::string(text.substr(0, 3)) + std::string(text.substr(6));
  }
  // The order turns round here: the text gives month, day, year, and the date takes year, month,
  // day.
  return CalendarDate{year, month, day};
}

OptionsResult ParsePlatformOptions(std::span<const std::string> args, const IniReader& read_ini) {
  SettingsOrError command_line = ReadCommandLine(args);
  if (auto* error = std::get_if<OptionsError>(&command_line)) return *error;
  const auto& cli = std::get<std::vector<Setting>>(command_line);

  PlatformOptions options;
  const bool asks_help_or_version = std::any_of(cli.begin(), cli.end(), [](const Setting& s) {
    return s.key == "help" || s.key == "version";
  });
  // Help and version need no station, so pelmo.ini is not read and other values are not looked at:
  // "--help --time 99:00:00" shows the help. An unknown option has already been refused above.
  if (asks_help_or_version) {
    for (const Setting& s : cli) {
      if (s.key == "help" || s.key == "version") ApplyAll(options, {s}, {});
    }
    return options;
  }

  // The station directory decides which pelmo.ini is read, so it comes first.
  for (const Setting& s : cli) {
    // The result can be ignored, as this row's function reports no fault. The setting is applied
    // once more with the rest of the command line, to the same effect.
    if (s.key == "dir") ApplyAll(options, {s}, {});
  }
  std::vector<Setting> ini;
  // An empty reader is allowed and means that there is no settings file.
  if (read_ini) {
    const IniText text = read_ini(options.station_dir);
    if (const auto* error = std::get_if<OptionsError>(&text)) return *error;
    if (const auto& contents = std::get<std::optional<std::string>>(text)) {
      SettingsOrError read = ReadIni(*contents);
      if (auto* error = std::get_if<OptionsError>(&read)) return *error;
      ini = std::move(std::get<std::vector<Setting>>(read));
    }
  }
  // Joined just for the question below, which needs both sources at once: "sim-fast = yes" in the
  // file is answered by "--com1 sim" on the command line.
  std::vector<Setting> all = ini;
  all.insert(all.end(), cli.begin(), cli.end());
  // Done before the settings are applied, so that a named port replaces the implied one:
  // "--sim-seed 7 --com2 /dev/ttyS1" leaves COM1 simulated and COM2 the device.
  if (ImpliesSim(all)) options.com1 = options.com2 = "sim";
  if (auto error = ApplyAll(options, ini, Source{options.station_dir})) return *error;
  if (auto error = ApplyAll(options, cli, {})) return *error;
  // Beyond loopback anyone on the network may knock: the token must be one the user set.
  if (options.web_port && options.web_token.empty() && !IsLoopbackAddress(options.web_address)) {
    // This has to wait until both sources are applied, because the address may come from either
    // one and the token comes from the file.
    return OptionsError{"--web on " + VisibleText(options.web_address) +
                        " (beyond loopback) needs a web-token in pelmo.ini"};
  }
  return options;
}

// The key is given with dashes; a line written "web_token" is found as well, since ReadIni has
// changed it. The answer is false for a text with a faulty line, even if another line sets the
// key.
bool IniSetsKey(std::string_view text, std::string_view key) {
  const SettingsOrError read = ReadIni(text);
  const auto* settings = std::get_if<std::vector<Setting>>(&read);
  return settings != nullptr && std::any_of(settings->begin(), settings->end(),
                                            [&](const Setting& s) { return s.key == key; });
}

std::string UsageText() {
  std::string text =
      "Usage: pelmo [options]\n"
      "Station control for the Yaesu FT-1000 / FT-1000D over its CAT serial interface.\n\n";
  for (const OptionRow& row : kOptions) {
    // The closing text below describes the token instead, next to the rule about who may read the
    // file.
    if (IsIniOnly(row.key)) continue;
    // Appended piece by piece: g++ 12 warns falsely about a chain of string concatenations.
    std::string left = "  --";
    left += row.key;
    if (!row.value_name.empty()) {
      left += ' ';
      left += row.value_name;
    }
    // A name too long for the column puts its help on a line of its own.
    constexpr size_t kHelpColumn = 32;
    // "  --com1 PORT" has 13 characters and gets 19 blanks to reach the column. The line for --ui
    // has 36, so its help starts on the next line, under the others.
    if (left.size() < kHelpColumn) {
      left.append(kHelpColumn - left.size(), ' ');
    } else {
      left += '\n';
      left.append(kHelpColumn, ' ');
    }
    text += left;
    text += ' ';
    text += row.help;
    text += '\n';
  }
  text +=
      "\nPORT is a device path, tcp:HOST:PORT (a serial server) or sim. --ui auto\n"
      "opens a window when there is a display, else it uses the terminal. With\n"
      "--ui headless the keys come from standard input. F12 writes the screen's\n"
      "picture as pelmo-screen-N.png (the first free N from 1) into the station\n"
      "directory. --time and --date set the clock as DOS's TIME and DATE did; it\n"
      "runs on from there, and the one not given is the host's.\n"
      "\nThe same keys, without the dashes, may stand in pelmo.ini in the station\n"
      "directory as 'key = value' lines (flags as 'sim = yes'; '#' starts a comment\n"
      "line). The command line wins over the file. dir, help, version, export-adif\n"
      "and import-adif are command-line options only. web-token = TOKEN sets the\n"
      "browser page's access token (16 or more letters, digits, - . _ ~) and stands\n"
      "only in pelmo.ini, which then must be readable by its owner alone.\n";
  return text;
}

}  // namespace pelmo
