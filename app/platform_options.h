#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "device/clock.h"
#include "share/share_socket.h"

namespace pelmo {

// Where the screen is shown and the keys come from. Auto: a window when a display is there (and
// the window front-end is built), else the terminal.
enum class UiKind { kAuto, kTerminal, kWindow, kHeadless };

// What pelmo is asked to do once the options are read.
// The ADIF actions work on the station directory's contact log alone, without radio or screen.
enum class OptionsAction { kRun, kShowHelp, kShowVersion, kExportAdif, kImportAdif };

// The PC around the program: which ports COM1 and COM2 are, where the station's files live, how
// the screen is shown. The program itself reads none of this; app/ builds the PC from it.
struct PlatformOptions {
  OptionsAction action = OptionsAction::kRun;
  std::filesystem::path station_dir = ".";
  std::string com1 = "/dev/ttyS0";
  std::string com2 = "/dev/ttyS1";
  bool sim_fast = false;  // the simulated radio answers at once instead of at the line rate
  uint32_t sim_seed = 1;
  UiKind ui = UiKind::kAuto;
  bool mute = false;  // no sound at all: tones are silent and a beep rings the terminal's bell
  std::vector<std::string> printer_command = {"lp"};
  std::filesystem::path trace_path;  // empty: no trace
  // Other programs share the radio through a rigctld endpoint at this address and port.
  std::optional<uint16_t> share_port;
  std::string share_address{kShareLoopback};
  // And through flrig's XML-RPC endpoint at this address and port.
  std::optional<uint16_t> share_flrig_port;
  std::string share_flrig_address{kShareLoopback};
  // Browser pages see the screen and send keys through a web server at this address and port,
  // to those that bring this token (empty: a random one); no port: none.
  std::optional<uint16_t> web_port;
  std::string web_address{"127.0.0.1"};
  std::string web_token;
  std::filesystem::path screenshot_path;  // the last screen's picture on exit; empty: none
  // What the PC's clock is set to at start, as DOS's TIME and DATE set it; either left as the
  // host's when not given.
  std::optional<TimeOfDay> start_time;
  std::optional<CalendarDate> start_date;
  // The ADIF file that --export-adif writes or --import-adif reads.
  std::filesystem::path adif_path;
};

// A bad option, an unknown key or a missing value: one line for standard error.
struct OptionsError {
  std::string message;
};

using OptionsResult = std::variant<PlatformOptions, OptionsError>;

// What reading a station directory's pelmo.ini gives: its text, nullopt when there is none, or
// why it cannot be used.
using IniText = std::variant<std::optional<std::string>, OptionsError>;
using IniReader = std::function<IniText(const std::filesystem::path& dir)>;

inline constexpr std::string_view kIniFileName = "pelmo.ini";
inline constexpr std::string_view kVersionText = "pelmo 1.0";

// Reads the command line (without the program name) and the station directory's pelmo.ini;
// what the command line says wins over the file. --help and --version win over everything and
// do not read the file. --sim-fast and --sim-seed (or their keys in the file) are about the
// simulated radio, so they make both ports the simulated radio as --sim does, unless a setting
// names a port "sim" itself or says whether to use the simulated radio (sim = yes or no); a
// port named by any setting stays as named.
OptionsResult ParsePlatformOptions(std::span<const std::string> args, const IniReader& read_ini);

// A time of day as --time gives it, HH:MM:SS on a 24-hour clock, or why the text is not one.
std::variant<TimeOfDay, std::string> ParseTimeOfDay(std::string_view text);

// A date as --date gives it, MM-DD-YYYY with a year from 1980 to 2099 (the years DOS's clock
// could hold), or why the text is not one.
std::variant<CalendarDate, std::string> ParseCalendarDate(std::string_view text);

// Whether the text of a pelmo.ini sets the key (written with '-' or '_'), for the file's reader to
// check who may read a file that holds a secret.
bool IniSetsKey(std::string_view text, std::string_view key);

// The usage text printed by --help.
std::string UsageText();

}  // namespace pelmo
