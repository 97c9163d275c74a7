/*
 * Checks how command line words and the text of pelmo.ini become one PlatformOptions, or one
 * OptionsError with its message, and how the clock texts are parsed. The option tests mostly go
 * through Parse, with an IniFiles map in place of the disk; Ok and Error unwrap the result and
 * fail the test when the other outcome comes. A file is looked up by station directory, so a text
 * meant for a call without --dir must stand under ".". Expected messages are compared whole, so a
 * change of wording shows up here.
 */
#include "app/platform_options.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <optional>

namespace pelmo {
namespace {

// pelmo.ini texts by station directory; a directory missing from the map has no file.
struct IniFiles {
  std::map<std::filesystem::path, std::string> files;
  // The returned function holds a pointer to this object and not a copy of the map, so the
  // IniFiles must outlive its use.
  IniReader Reader() const {
    return [this](const std::filesystem::path& dir) -> std::optional<std::string> {
      // Paths are compared as given and not normalised: "/st" and "/st/" would be two different
      // keys.
      const auto it = files.find(dir);
      if (it == files.end()) return std::nullopt;
      return it->second;
    };
  }
};

// The words start after the program name. The default ini is an empty map, so the reader finds no
// file; that temporary lives until the calling expression ends, which is long enough for the
// reader pointing to it.
OptionsResult Parse(std::vector<std::string> args, const IniFiles& ini = {}) {
  return ParsePlatformOptions(args, ini.Reader());
}

// Expects success. An error is recorded with ADD_FAILURE, which does not stop the test, and
// default options come back so that the caller's checks can still run.
PlatformOptions Ok(std::vector<std::string> args, const IniFiles& ini = {}) {
  OptionsResult result = Parse(std::move(args), ini);
  if (auto* error = std::get_if<OptionsError>(&result)) {
    ADD_FAILURE() << "unexpected error: " << error->message;
    return {};
  }
  return std::get<PlatformOptions>(result);
}

// The counterpart of Ok: expects a refusal and returns its message. When parsing succeeds it
// records a failure and returns an empty string.
std::string Error(std::vector<std::string> args, const IniFiles& ini = {}) {
  OptionsResult result = Parse(std::move(args), ini);
  if (auto* error = std::get_if<OptionsError>(&result)) return error->message;
  ADD_FAILURE() << "no error";
  return {};
}

TEST(PlatformOptions, DefaultsWithoutArgumentsOrFile) {
  const PlatformOptions o = Ok({});
  EXPECT_EQ(o.action, OptionsAction::kRun);
  // This default is also the directory the reader is asked for, which is why other tests file
  // their texts under ".".
  EXPECT_EQ(o.station_dir, ".");
  EXPECT_EQ(o.com1, "/dev/ttyS0");
  EXPECT_EQ(o.com2, "/dev/ttyS1");
  EXPECT_FALSE(o.sim_fast);
  EXPECT_EQ(o.sim_seed, 1u);
  EXPECT_EQ(o.ui, UiKind::kAuto);
  EXPECT_FALSE(o.mute);
  EXPECT_EQ(o.printer_command, std::vector<std::string>{"lp"});
  EXPECT_TRUE(o.trace_path.empty());
  EXPECT_TRUE(o.screenshot_path.empty());
  EXPECT_FALSE(o.start_time);
  EXPECT_FALSE(o.start_date);
}

// Mixes the two ways to give a value, as the next word and after '=', in one command line, so both
// must leave the following option intact.
TEST(PlatformOptions, CommandLineSetsEveryKey) {
  const PlatformOptions o = Ok({"--dir",
                                "/st",
                                "--com1",
                                "tcp:radio:4532",
                                "--com2=/dev/ttyUSB1",
                                "--sim-fast",
                                "--sim-seed",
                                "4294967295",
                                "--ui",
                                "headless",
                                "--mute",
                                "--printer",
                                "  lp  -d  shack ",
                                "--trace",
                                "line.log",
                                "--time",
                                "12:59:55",
                                "--date=02-29-2096",
                                "--screenshot",
                                "last.png"});
  EXPECT_EQ(o.station_dir, "/st");
  EXPECT_EQ(o.com1, "tcp:radio:4532");
  EXPECT_EQ(o.com2, "/dev/ttyUSB1");
  EXPECT_TRUE(o.sim_fast);
  // The largest 32-bit unsigned value; one more is refused in BadCommandLinesGiveOneLineErrors.
  EXPECT_EQ(o.sim_seed, 4294967295u);
  EXPECT_EQ(o.ui, UiKind::kHeadless);
  EXPECT_TRUE(o.mute);
  // The command is split at spaces into words, and the extra spaces around and between them leave
  // no empty words. The parentheses keep the macro from splitting its arguments at the commas
  // inside the braces.
  EXPECT_EQ(o.printer_command, (std::vector<std::string>{"lp", "-d", "shack"}));
  // A relative trace path on the command line is the user's, counted from where pelmo started.
  EXPECT_EQ(o.trace_path, "line.log");
  EXPECT_EQ(o.screenshot_path, "last.png");
  ASSERT_TRUE(o.start_time);
  EXPECT_EQ(o.start_time->hour, 12);
  EXPECT_EQ(o.start_time->minute, 59);
  EXPECT_EQ(o.start_time->second, 55);
  ASSERT_TRUE(o.start_date);
  // 2096 is a leap year, divisible by 4 and not by 100, so 02-29 is a real day in it.
  EXPECT_EQ(o.start_date->year, 2096);
  EXPECT_EQ(o.start_date->month, 2);
  EXPECT_EQ(o.start_date->day, 29);
}

TEST(PlatformOptions, SimSetsBothPortsAndLaterOptionsWin) {
  EXPECT_EQ(Ok({"--sim"}).com1, "sim");
  EXPECT_EQ(Ok({"--sim"}).com2, "sim");
  // Options apply from left to right: --sim sets both ports, then --com2 replaces the second and
  // leaves the first at "sim".
  const PlatformOptions o = Ok({"--sim", "--com2", "/dev/ttyUSB0"});
  EXPECT_EQ(o.com1, "sim");
  EXPECT_EQ(o.com2, "/dev/ttyUSB0");
  EXPECT_EQ(Ok({"--com1", "/dev/a", "--com1", "/dev/b"}).com1, "/dev/b");
  EXPECT_EQ(Ok({"--ui", "window"}).ui, UiKind::kWindow);
  EXPECT_EQ(Ok({"--ui", "headless", "--ui", "auto"}).ui, UiKind::kAuto);
}

TEST(PlatformOptions, HelpAndVersionWinAndReadNoFile) {
  // This text has no key = value form and would be an error if it were read, so the successes
  // below show that the file is left alone.
  IniFiles ini{{{".", "nonsense\n"}}};
  EXPECT_EQ(Ok({"--version"}, ini).action, OptionsAction::kShowVersion);
  // The help action wins even though another option with a value stands before it.
  EXPECT_EQ(Ok({"--com1", "x", "--help"}, ini).action, OptionsAction::kShowHelp);
  EXPECT_EQ(Ok({"--version", "--help"}, ini).action, OptionsAction::kShowHelp);
  EXPECT_EQ(kVersionText, "pelmo 1.0");
  const std::string usage = UsageText();
  // The space after "--sim" keeps this entry from being satisfied by --sim-fast or --sim-seed.
  for (const char* key :
       {"--dir DIR", "--com1 PORT", "--com2 PORT", "--sim ", "--sim-fast", "--sim-seed N",
        "--ui auto|window|terminal|headless", "--mute", "--printer CMD", "--trace FILE",
        "--screenshot FILE", "--time HH:MM:SS", "--date MM-DD-YYYY", "--help", "--version",
        "pelmo.ini", "F12", "pelmo-screen-N.png"}) {
    EXPECT_NE(usage.find(key), std::string::npos) << key;
  }
}

// The sharing endpoint is on loopback unless an address is named with the port.
TEST(PlatformOptions, ShareTakesAPortOrAnAddressAndAPort) {
  const PlatformOptions local = Ok({"--share", "4532"});
  EXPECT_EQ(local.share_port, 4532);
  EXPECT_EQ(local.share_address, "127.0.0.1");
  const PlatformOptions everywhere = Ok({"--share=0.0.0.0:4533"});
  EXPECT_EQ(everywhere.share_port, 4533);
  EXPECT_EQ(everywhere.share_address, "0.0.0.0");
  // The braces stand, from outside in, for the struct, its map, and one pair of directory and
  // text.
  EXPECT_EQ(Ok({}, IniFiles{{{".", "share = 192.168.1.5:4534\n"}}}).share_address, "192.168.1.5");
  // A host name is refused here, although --com1 takes one in tcp:HOST:PORT.
  EXPECT_EQ(Error({"--share", "radio:4532"}),
            "--share: 'radio:4532': not an address and port such as 0.0.0.0:4532 or [::1]:4532");
  // IPv6 addresses stand in brackets before their port, as in a URL.
  for (const auto& [value, address] :
       {std::pair{"[::1]:4535", "::1"}, {"[::]:4536", "::"}, {"[fe80::1:2]:4537", "fe80::1:2"}}) {
    const PlatformOptions v6 = Ok({"--share", value});
    EXPECT_EQ(v6.share_address, address) << value;
    EXPECT_TRUE(v6.share_port.has_value()) << value;
  }
  EXPECT_EQ(Ok({}, IniFiles{{{".", "share = [::1]:4538\n"}}}).share_port, 4538);
  // In turn: no brackets, no colon after the bracket, no closing bracket, and a name where an
  // address belongs. The loop variable is a std::string, not a const char*, so that the expected
  // message can be joined with +.
  for (const std::string value : {"::1:4532", "[::1]4532", "[::1:4532", "[radio]:4532"}) {
    EXPECT_EQ(Error({"--share", value}), "--share: '" + value +
                                             "': not an address and port such as 0.0.0.0:4532 "
                                             "or [::1]:4532")
        << value;
  }
  // The address part is well formed here and the port is empty, so the message is about the port
  // and not about the form.
  EXPECT_EQ(Error({"--share", "[::1]:"}), "--share: '[::1]:': not a port from 1 to 65535");
  EXPECT_EQ(Error({"--share", "0.0.0.0:"}), "--share: '0.0.0.0:': not a port from 1 to 65535");
  // 65536 is one past the largest TCP port. With no colon in it the whole value is taken as a
  // port.
  EXPECT_EQ(Error({"--share", "65536"}), "--share: '65536': not a port from 1 to 65535");
  EXPECT_NE(UsageText().find("--share [ADDR:]TCP_PORT"), std::string::npos);
}

// flrig's endpoint likewise, beside the rigctld one or alone; pelmo.ini may join the words of a
// key with '_' (share_flrig) as with '-', and the command line wins over the file.
TEST(PlatformOptions, ShareFlrigTakesAPortOrAnAddressAndAPort) {
  const PlatformOptions both = Ok({"--share", "4532", "--share-flrig", "12345"});
  EXPECT_EQ(both.share_port, 4532);
  EXPECT_EQ(both.share_flrig_port, 12345);
  EXPECT_EQ(both.share_flrig_address, "127.0.0.1");
  const PlatformOptions alone = Ok({"--share-flrig=0.0.0.0:12346"});
  // The two endpoints are independent: asking for this one leaves the other's port unset.
  EXPECT_FALSE(alone.share_port);
  EXPECT_EQ(alone.share_flrig_port, 12346);
  EXPECT_EQ(alone.share_flrig_address, "0.0.0.0");
  for (const char* text :
       {"share_flrig = 192.168.1.5:12347\n", "share-flrig = 192.168.1.5:12347\n"}) {
    const PlatformOptions from_file = Ok({}, IniFiles{{{".", text}}});
    EXPECT_EQ(from_file.share_flrig_port, 12347) << text;
    EXPECT_EQ(from_file.share_flrig_address, "192.168.1.5") << text;
  }
  // The two sources spell the key differently, with '-' and with '_', yet they set the same
  // option, so the later command line value replaces the one from the file.
  EXPECT_EQ(
      Ok({"--share-flrig", "12348"}, IniFiles{{{".", "share_flrig = 12347\n"}}}).share_flrig_port,
      12348);
  EXPECT_EQ(Ok({}, IniFiles{{{".", "sim_fast = yes\n"}}}).sim_fast, true);
  // The start of a known key is not taken as an abbreviation of it.
  EXPECT_EQ(Error({}, IniFiles{{{".", "share_fl = 1\n"}}}),
            "pelmo.ini line 1: unknown key 'share_fl'");
  EXPECT_EQ(Error({"--share-flrig", "radio:12345"}),
            "--share-flrig: 'radio:12345': not an address and port such as 0.0.0.0:12345 or "
            "[::1]:12345");
  EXPECT_EQ(Ok({"--share-flrig", "[::1]:12349"}).share_flrig_address, "::1");
  // Port 0 is below the accepted range of 1 to 65535.
  EXPECT_EQ(Error({"--share-flrig", "0"}), "--share-flrig: '0': not a port from 1 to 65535");
  EXPECT_NE(UsageText().find("--share-flrig [ADDR:]TCP_PORT"), std::string::npos);
}

TEST(PlatformOptions, TheAdifActionsNameTheirFileAndStandOnlyOnTheCommandLine) {
  const PlatformOptions exported = Ok({"--export-adif", "log.adi", "--dir", "/station"});
  EXPECT_EQ(exported.action, OptionsAction::kExportAdif);
  EXPECT_EQ(exported.adif_path, "log.adi");
  EXPECT_EQ(exported.station_dir, "/station");
  const PlatformOptions imported = Ok({"--import-adif=/tmp/in.adi"});
  EXPECT_EQ(imported.action, OptionsAction::kImportAdif);
  EXPECT_EQ(imported.adif_path, "/tmp/in.adi");
  // --version takes the action over even from an export option given before it.
  EXPECT_EQ(Ok({"--export-adif", "a.adi", "--version"}).action, OptionsAction::kShowVersion);
  // A run has one action and one adif_path, so the two options are refused together instead of
  // letting the later one win as repeated options do.
  EXPECT_EQ(Error({"--export-adif", "a.adi", "--import-adif", "b.adi"}),
            "--export-adif and --import-adif cannot be given together");
  EXPECT_EQ(Error({"--import-adif"}), "--import-adif needs a value (FILE)");
  // The key is known, so the message says where it belongs instead of calling it unknown.
  EXPECT_EQ(Error({}, IniFiles{{{".", "export-adif = log.adi\n"}}}),
            "pelmo.ini line 1: export-adif can be given only on the command line");
  const std::string usage = UsageText();
  for (const char* key : {"--export-adif FILE", "--import-adif FILE"}) {
    EXPECT_NE(usage.find(key), std::string::npos) << key;
  }
}

// Each case is a single fault with its full message. An option missing its value at the end of the
// line names the kind of value it wants, while an empty value after '=' does not.
TEST(PlatformOptions, BadCommandLinesGiveOneLineErrors) {
  struct Case {
    std::vector<std::string> args;
    std::string error;
  };
  // Only words beginning with "--" and a name count as options, so "-h" and a bare "--" are
  // reported as unexpected arguments. Control characters come out in caret form, the code plus 64:
  // ESC is 27, giving 91 or '[', so it prints as ^[, and BEL is 7, giving 71 or 'G', so it prints
  // as ^G.
  const Case cases[] = {
      {{"--bogus"}, "unknown option --bogus (see pelmo --help)"},
      {{"-h"}, "unexpected argument '-h' (see pelmo --help)"},
      {{"com1"}, "unexpected argument 'com1' (see pelmo --help)"},
      {{"--"}, "unexpected argument '--' (see pelmo --help)"},
      {{"--com1"}, "--com1 needs a value (PORT)"},
      {{"--dir"}, "--dir needs a value (DIR)"},
      {{"--com1="}, "--com1 needs a value"},
      {{"--sim=yes"}, "--sim takes no value"},
      {{"--mute=no"}, "--mute takes no value"},
      {{"--ui", "curses"}, "--ui: 'curses' is not auto, window, terminal or headless"},
      {{"--sim-seed", "-1"}, "--sim-seed: '-1' is not a number from 0 to 4294967295"},
      {{"--sim-seed", "12x"}, "--sim-seed: '12x' is not a number from 0 to 4294967295"},
      {{"--sim-seed", "4294967296"},
       "--sim-seed: '4294967296' is not a number from 0 to 4294967295"},
      {{"--printer", "  "}, "--printer needs a command"},
      {{"--com1", "tcp:radio:99999"},
       "--com1: tcp:radio:99999: the port must be a number from 1 to 65535"},
      {{"--com2=tcp:radio"}, "--com2: tcp:radio: not of the form tcp:HOST:PORT"},
      // Outside text is quoted as text, so it cannot retitle the window or clear the screen.
      {{"--\x1b]0;owned\x07"}, "unknown option --^[]0;owned^G (see pelmo --help)"},
      {{"\x1b[2J"}, "unexpected argument '^[[2J' (see pelmo --help)"},
      {{"--sim-seed", "\x1b[2J"}, "--sim-seed: '^[[2J' is not a number from 0 to 4294967295"},
      {{"--time"}, "--time needs a value (HH:MM:SS)"},
      {{"--date"}, "--date needs a value (MM-DD-YYYY)"},
      {{"--time", "24:00:00"}, "--time: '24:00:00': the hour must be from 00 to 23"},
      {{"--time=1:00:00"}, "--time: '1:00:00': the form is HH:MM:SS, 24-hour"},
      {{"--date", "02-29-1995"}, "--date: '02-29-1995': the day must be from 01 to 28 in 02-1995"},
      {{"--date", "12-31-1979"}, "--date: '12-31-1979': the year must be from 1980 to 2099"},
      {{"--date", "12-31-1995\x1b[2J"}, "--date: '12-31-1995^[[2J': the form is MM-DD-YYYY"},
  };
  for (const Case& c : cases) {
    const std::string error = Error(c.args);
    // Indexing the first word relies on each case having at least one argument.
    EXPECT_EQ(error, c.error) << c.args[0];
    EXPECT_EQ(error.find('\n'), std::string::npos);
  }
}

TEST(PlatformOptions, IniFileInTheStationDirectory) {
  // The text mixes line forms on purpose: a comment, a blank line, a CR before the newline, and
  // keys with and without spaces around '='. "Yes" with a capital and "on" both count as yes.
  IniFiles ini{{{"/st",
                 "# the shack\n"
                 "com1 = /dev/ttyUSB0\r\n"
                 "\n"
                 "   com2=tcp:server:4000  \n"
                 "sim-fast = Yes\n"
                 "sim-seed = 7\n"
                 "ui = headless\n"
                 "mute = on\n"
                 "printer = lpr -P shack\n"
                 "trace = logs/line.log\n"
                 "screenshot = last.png\n"
                 "time = 00:00:00\n"
                 "date = 01-01-1980\n"}}};
  const PlatformOptions o = Ok({"--dir", "/st"}, ini);
  EXPECT_EQ(o.com1, "/dev/ttyUSB0");
  EXPECT_EQ(o.com2, "tcp:server:4000");
  EXPECT_TRUE(o.sim_fast);
  EXPECT_EQ(o.sim_seed, 7u);
  EXPECT_EQ(o.ui, UiKind::kHeadless);
  EXPECT_TRUE(o.mute);
  EXPECT_EQ(o.printer_command, (std::vector<std::string>{"lpr", "-P", "shack"}));
  // A relative path in the file is counted from the directory that holds the file.
  EXPECT_EQ(o.trace_path, std::filesystem::path("/st/logs/line.log"));
  // Screenshot paths follow the same rule as trace paths.
  EXPECT_EQ(o.screenshot_path, std::filesystem::path("/st/last.png"));
  ASSERT_TRUE(o.start_time);
  EXPECT_EQ(o.start_time->hour, 0);
  EXPECT_EQ(o.start_time->minute, 0);
  EXPECT_EQ(o.start_time->second, 0);
  ASSERT_TRUE(o.start_date);
  EXPECT_EQ(o.start_date->year, 1980);
  EXPECT_EQ(o.start_date->month, 1);
  EXPECT_EQ(o.start_date->day, 1);

  // Only the named directory's file is read.
  EXPECT_EQ(Ok({}, ini).com1, "/dev/ttyS0");
}

TEST(PlatformOptions, CommandLineWinsOverTheFile) {
  // Within the file later lines win too, so the last one, sim = yes, replaces the com1 set on the
  // first.
  IniFiles ini{{{".", "com1 = /dev/ttyUSB0\nsim-fast = yes\nui = headless\nsim = yes\n"}}};
  const PlatformOptions from_file = Ok({}, ini);
  EXPECT_EQ(from_file.com1, "sim");  // sim = yes after com1 in the file
  EXPECT_EQ(from_file.com2, "sim");

  // The file is applied before the command line, key by key: --com1 replaces only the first port,
  // so com2 keeps the "sim" it got from the file.
  const PlatformOptions o = Ok({"--com1", "/dev/ttyS3", "--ui", "terminal"}, ini);
  EXPECT_EQ(o.com1, "/dev/ttyS3");
  EXPECT_EQ(o.com2, "sim");
  EXPECT_EQ(o.ui, UiKind::kTerminal);
  EXPECT_TRUE(o.sim_fast);

  // A "no" in the file leaves the defaults standing and does not keep the command line from
  // turning the option on.
  IniFiles off{{{".", "sim-fast = no\nsim = no\n"}}};
  EXPECT_FALSE(Ok({}, off).sim_fast);
  EXPECT_EQ(Ok({}, off).com1, "/dev/ttyS0");
  EXPECT_TRUE(Ok({"--sim-fast"}, off).sim_fast);

  IniFiles clock{{{".", "time = 08:00:00\ndate = 06-01-1995\n"}}};
  // Time and date are overridden separately: the time comes from the command line and the date
  // stays as the file set it.
  const PlatformOptions set = Ok({"--time", "21:30:15"}, clock);
  ASSERT_TRUE(set.start_time);
  EXPECT_EQ(set.start_time->hour, 21);
  EXPECT_EQ(set.start_time->minute, 30);
  EXPECT_EQ(set.start_time->second, 15);
  ASSERT_TRUE(set.start_date);
  EXPECT_EQ(set.start_date->month, 6);
}

TEST(PlatformOptions, BadIniFilesGiveOneLineErrors) {
  struct Case {
    std::string text;
    std::string error;
  };
  const Case cases[] = {
      {"com1 = a\ncolour = red\n", "pelmo.ini line 2: unknown key 'colour'"},
      {"--com1 = a\n", "pelmo.ini line 1: unknown key '--com1'"},
      {"# x\ncom1\n", "pelmo.ini line 2: expected key = value"},
      {"com1 =\n", "pelmo.ini line 1: com1 needs a value"},
      {"sim = maybe\n", "pelmo.ini line 1: sim takes yes or no"},
      {"ui = window95\n", "pelmo.ini line 1: 'window95' is not auto, window, terminal or headless"},
      {"sim-seed = lots\n", "pelmo.ini line 1: 'lots' is not a number from 0 to 4294967295"},
      {"dir = /elsewhere\n", "pelmo.ini line 1: dir can be given only on the command line"},
      {"help = yes\n", "pelmo.ini line 1: help can be given only on the command line"},
      {"com2 = tcp:radio:0\n",
       "pelmo.ini line 1: tcp:radio:0: the port must be a number from 1 to 65535"},
      {"\x1b]0;owned\x07 = 1\n", "pelmo.ini line 1: unknown key '^[]0;owned^G'"},
      {"# clock\ntime = 12:60:00\n",
       "pelmo.ini line 2: time: '12:60:00': the minute must be from 00 to 59"},
      {"date = 13-01-1995\n",
       "pelmo.ini line 1: date: '13-01-1995': the month must be from 01 to 12"},
      {"ui = " + std::string(100000, 'w') + "\n",
       "pelmo.ini line 1: '" + std::string(60, 'w') +
           "...' is not auto, window, terminal or headless"},
      // A byte order mark counts only before the first line.
      {"com1 = a\n\xEF\xBB\xBF"
       "com2 = b\n",
       "pelmo.ini line 2: unknown key '\\xEF\\xBB\\xBFcom2'"},
  };
  for (const Case& c : cases) {
    IniFiles ini{{{".", c.text}}};
    // With no arguments the message can come only from the file.
    EXPECT_EQ(Error({}, ini), c.error) << c.text;
    // A fault in the file is an error even where the command line would override the key.
    EXPECT_FALSE(Error({"--com1", "x"}, ini).empty());
  }
}

TEST(PlatformOptions, ByteOrderMarkBeforeTheFirstLineIsSkipped) {
  // The mark is a literal of its own because a \x escape takes as many hex digits as follow it,
  // and the 'c' of com1 is one; joined together, the last byte would be misread.
  IniFiles ini{{{".",
                 "\xEF\xBB\xBF"
                 "com1 = /dev/ttyUSB0\r\n"}}};
  EXPECT_EQ(Ok({}, ini).com1, "/dev/ttyUSB0");
}

TEST(PlatformOptions, AnIniFileThatCannotBeUsedIsAnError) {
  // Stands in for a reader that refuses the file. The declared return type lets the lambda hand
  // back an OptionsError where the reader in IniFiles returns an optional text.
  const IniReader refuse = [](const std::filesystem::path&) -> IniText {
    return OptionsError{"pelmo.ini is a FIFO, not a settings file: remove or rename it (in .)"};
  };
  const OptionsResult result = ParsePlatformOptions(std::vector<std::string>{}, refuse);
  ASSERT_TRUE(std::holds_alternative<OptionsError>(result));
  // The reader's message passes through unchanged, with no line number put before it.
  EXPECT_EQ(std::get<OptionsError>(result).message,
            "pelmo.ini is a FIFO, not a settings file: remove or rename it (in .)");
}

// --sim-fast and --sim-seed are about the simulated radio: alone they make both ports the
// simulated radio, where a setting names no port "sim" itself.
TEST(PlatformOptions, SimulatedRadioOptionsImplySimUnlessAPortIsNamed) {
  struct Case {
    std::vector<std::string> args;
    std::string ini;
    std::string com1;
    std::string com2;
  };
  // What matters is the outcome of file and command line together. For example, --sim-fast with
  // com2 = tcp:server:4000 in the file makes com1 "sim" and leaves com2 alone. A plain sim-fast =
  // no implies nothing, and sim = no holds both ports at their defaults even when a seed is given.
  const Case cases[] = {
      {{"--sim-fast"}, "", "sim", "sim"},
      {{"--sim-seed", "5"}, "", "sim", "sim"},
      {{}, "sim-seed = 3\n", "sim", "sim"},
      {{}, "sim-fast = yes\n", "sim", "sim"},
      {{}, "sim-fast = no\n", "/dev/ttyS0", "/dev/ttyS1"},
      // A port named by a setting stays as named; the other is the simulated radio.
      {{"--sim-fast", "--com1", "/dev/ttyUSB0"}, "", "/dev/ttyUSB0", "sim"},
      {{"--sim-fast"}, "com2 = tcp:server:4000\n", "sim", "tcp:server:4000"},
      // A port named "sim", or the sim key either way, says where the simulated radio is.
      {{"--sim-fast", "--com2", "sim"}, "", "/dev/ttyS0", "sim"},
      {{"--sim-fast"}, "com1 = sim\n", "sim", "/dev/ttyS1"},
      {{"--sim-seed", "2"}, "sim = no\n", "/dev/ttyS0", "/dev/ttyS1"},
  };
  for (const Case& c : cases) {
    IniFiles ini;
    // An empty text here means no file at all, so no map entry is made and the reader returns
    // nullopt.
    if (!c.ini.empty()) ini.files["."] = c.ini;
    const PlatformOptions o = Ok(c.args, ini);
    const std::string what = testing::PrintToString(c.args) + " " + c.ini;
    EXPECT_EQ(o.com1, c.com1) << what;
    EXPECT_EQ(o.com2, c.com2) << what;
  }
}

// A time of day as DOS's TIME command took it, in the one form HH:MM:SS.
TEST(ClockOptionText, TimeOfDay) {
  // A case with a time must parse to it; a case without one must be refused with the text in why.
  struct Case {
    std::string text;
    std::optional<std::array<int, 3>> time;  // hour, minute, second
    std::string why;
  };
  const std::string kForm = "the form is HH:MM:SS, 24-hour";
  const Case cases[] = {
      {"00:00:00", std::array{0, 0, 0}, ""},
      {"12:59:55", std::array{12, 59, 55}, ""},
      {"23:59:59", std::array{23, 59, 59}, ""},
      {"24:00:00", {}, "the hour must be from 00 to 23"},
      {"99:00:00", {}, "the hour must be from 00 to 23"},
      {"12:60:00", {}, "the minute must be from 00 to 59"},
      {"12:00:60", {}, "the second must be from 00 to 59"},
      {"", {}, kForm},
      {"12:00", {}, kForm},
      {"1:00:00", {}, kForm},
      {"12:00:000", {}, kForm},
      {"12:00:00 ", {}, kForm},
      {" 12:00:00", {}, kForm},
      {"12:00:00pm", {}, kForm},
      {"12.00.00", {}, kForm},
      {"12:+1:00", {}, kForm},
      {"12:-1:00", {}, kForm},
      {"\uFF112:00:00", {}, kForm},  // a full-width digit one, then 2
  };
  for (const Case& c : cases) {
    const auto result = ParseTimeOfDay(c.text);
    if (c.time) {
      ASSERT_TRUE(std::holds_alternative<TimeOfDay>(result)) << c.text;
      const TimeOfDay t = std::get<TimeOfDay>(result);
      // The extra parentheses are needed because the preprocessor would otherwise split the
      // macro's arguments at the commas inside the braces.
      EXPECT_EQ((std::array{t.hour, t.minute, t.second}), *c.time) << c.text;
    } else {
      ASSERT_TRUE(std::holds_alternative<std::string>(result)) << c.text;
      EXPECT_EQ(std::get<std::string>(result), c.why) << c.text;
    }
  }
}

// A date as DOS's DATE command took it, month first, in the years DOS's clock could hold.
TEST(ClockOptionText, CalendarDate) {
  struct Case {
    std::string text;
    // The order differs from the text, which puts the month first: "12-31-1995" is expected as
    // 1995, 12, 31.
    std::optional<std::array<int, 3>> date;  // year, month, day
    std::string why;
  };
  const std::string kForm = "the form is MM-DD-YYYY";
  // The day's limit depends on month and year: 02-29 passes in 1996 and in 2000, which is
  // divisible by 400, but not in 1995, where February ends at 28. The dates 12-31-1979 and
  // 01-01-2100 lie one day outside the accepted years at either end. "1995-12-31" has the right
  // length but its dashes are in the wrong places, so it fails on form.
  const Case cases[] = {
      {"01-01-1980", std::array{1980, 1, 1}, ""},
      {"12-31-1995", std::array{1995, 12, 31}, ""},
      {"02-29-1996", std::array{1996, 2, 29}, ""},
      {"02-29-2000", std::array{2000, 2, 29}, ""},
      {"04-30-2024", std::array{2024, 4, 30}, ""},
      {"12-31-2099", std::array{2099, 12, 31}, ""},
      {"13-01-1995", {}, "the month must be from 01 to 12"},
      {"00-10-1995", {}, "the month must be from 01 to 12"},
      {"04-31-1995", {}, "the day must be from 01 to 30 in 04-1995"},
      {"09-31-1995", {}, "the day must be from 01 to 30 in 09-1995"},
      {"01-32-1995", {}, "the day must be from 01 to 31 in 01-1995"},
      {"01-00-1995", {}, "the day must be from 01 to 31 in 01-1995"},
      {"02-29-1995", {}, "the day must be from 01 to 28 in 02-1995"},
      {"02-30-1996", {}, "the day must be from 01 to 29 in 02-1996"},
      {"12-31-1979", {}, "the year must be from 1980 to 2099"},
      {"01-01-2100", {}, "the year must be from 1980 to 2099"},
      {"", {}, kForm},
      {"12-31-95", {}, kForm},
      {"1995-12-31", {}, kForm},
      {"12/31/1995", {}, kForm},
      {"12-31-1995x", {}, kForm},
      {"12-31-1995\n", {}, kForm},
      {"1-1-1995", {}, kForm},
  };
  for (const Case& c : cases) {
    const auto result = ParseCalendarDate(c.text);
    if (c.date) {
      ASSERT_TRUE(std::holds_alternative<CalendarDate>(result)) << c.text;
      const CalendarDate d = std::get<CalendarDate>(result);
      // Year, month and day are compared together, so a swap of month and day would show.
      EXPECT_EQ((std::array{d.year, d.month, d.day}), *c.date) << c.text;
    } else {
      ASSERT_TRUE(std::holds_alternative<std::string>(result)) << c.text;
      EXPECT_EQ(std::get<std::string>(result), c.why) << c.text;
    }
  }
}

}  // namespace
}  // namespace pelmo

namespace pelmo {
namespace {

// --web and web = as the other endpoints' addresses; the token stands in pelmo.ini alone, and an
// address beyond loopback needs it. A fault of a token never repeats it.
TEST(PlatformOptions, WebAddressPortAndToken) {
  struct Case {
    std::vector<std::string> args;
    std::string ini;
    uint16_t port;
    std::string address;
    std::string token;
  };
  // 18 characters, above the minimum of 16, with a '-' to show that a token may hold more than
  // letters and digits.
  const std::string token = "0123456789abcdef-X";
  const Case cases[] = {
      {{"--web", "8080"}, "", 8080, "127.0.0.1", ""},
      {{"--web=[::1]:8081"}, "", 8081, "::1", ""},
      {{"--web", "127.0.0.2:8082"}, "", 8082, "127.0.0.2", ""},
      {{}, "web = 8083\n", 8083, "127.0.0.1", ""},
      {{"--web", "8084"}, "web = 8083\n", 8084, "127.0.0.1", ""},
      {{"--web", "0.0.0.0:8085"}, "web_token = " + token + "\n", 8085, "0.0.0.0", token},
      {{}, "web = [::]:8086\nweb-token = " + token + "\n", 8086, "::", token},
  };
  for (const Case& c : cases) {
    // Unlike the simulated radio cases, an empty text here is a file that exists and is empty, and
    // it must parse without error.
    const IniFiles ini{{{".", c.ini}}};
    const PlatformOptions o = Ok(c.args, ini);
    // web_port is optional; one that is not set compares unequal to any number, so this also
    // checks that it is set.
    EXPECT_EQ(o.web_port, c.port) << c.ini;
    EXPECT_EQ(o.web_address, c.address) << c.ini;
    EXPECT_EQ(o.web_token, c.token) << c.ini;
  }
  EXPECT_FALSE(Ok({}).web_port);

  struct Refused {
    std::vector<std::string> args;
    std::string ini;
    std::string message;
  };
  // The token given as an option would pass as a value and is refused for where it stands.
  // "short-secret" has 12 characters, fewer than 16, and the next one is long enough but holds
  // spaces and quotes. Both messages name the rule that was broken and leave the value out, while
  // the port message quotes its value.
  const Refused refused[] = {
      {{"--web", "0.0.0.0:8080"},
       "",
       "--web on 0.0.0.0 (beyond loopback) needs a web-token in pelmo.ini"},
      {{}, "web = [::]:8080\n", "--web on :: (beyond loopback) needs a web-token in pelmo.ini"},
      {{"--web-token", token},
       "",
       "--web-token can be given only in pelmo.ini, which others cannot read"},
      {{},
       "web-token = short-secret\n",
       "pelmo.ini line 1: web-token: a token needs at least 16 characters"},
      {{},
       "web-token = with space and \"quotes\" in it\n",
       "pelmo.ini line 1: web-token: only letters, digits and - . _ ~ may make a token"},
      {{"--web", "0"}, "", "--web: '0': not a port from 1 to 65535"},
  };
  for (const Refused& r : refused) {
    const IniFiles ini{{{".", r.ini}}};
    EXPECT_EQ(Error(r.args, ini), r.message) << r.ini;
  }
}

TEST(PlatformOptions, TheTokenIsNoOptionOfTheHelp) {
  const std::string help = UsageText();
  EXPECT_NE(help.find("  --web [ADDR:]TCP_PORT"), std::string::npos);
  // The help shows the token as a pelmo.ini key, without leading dashes, so this search finds
  // nothing while the next one succeeds.
  EXPECT_EQ(help.find("--web-token"), std::string::npos);
  EXPECT_NE(help.find("web-token = TOKEN"), std::string::npos);
}

}  // namespace
}  // namespace pelmo
