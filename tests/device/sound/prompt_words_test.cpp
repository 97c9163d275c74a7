/*
 * Holds the prompt names used by the menus against the table of spoken words, and the words
 * against the file names they are cached under. A name goes through WordsForPrompt to its words,
 * and the words through SpeechFileName to a file, so a gap or a clash at either step would lose a
 * prompt or play another one's sound. The menu lists here are a copy: a prompt added to a menu has
 * to be added to them too.
 */
#include "device/sound/prompt_words.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>

#include "device/sound/prompt_speech.h"

namespace pelmo {
namespace {

// The prompts each part of the program plays, as its menus name them.
struct MenuPrompts {
  const char* menu;
  std::vector<std::string> names;
};

// A name may stand under several menus, as rptp does; each use is looked up by itself.
const MenuPrompts kMenus[] = {
    {"clarifier menu", {"clairo", "rptp", "rpt-", "rpts", "rxon", "rxof", "txon", "txof", "clcl"}},
    {"sound option and set-up", {"voice", "test"}},
    {"hour chime", {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "oclock"}},
    {"frequency entry", {"freqs", "mainf", "subf", "point", "mhz"}},
    {"mode select",
     {"modes", "1m", "2m", "3m", "4m", "5m", "6m", "7m", "8m", "9m", "0m", "-m", "rptp", "rpt-",
      "rpts"}},
    {"bandpass filter", {"bandws", "1bw", "2bw", "3bw", "4bw"}},
    {"VFO functions", {"vfos", "dualo", "dualof", "splito", "splitof", "abswap", "atob"}},
    {"memory functions", {"cmem", "wmem", "sch", "wch"}},
};

// Looks in the table itself, by exact name. WordsForPrompt would not do for this check: it also
// answers for plain names without a row, as abc12 gives "abc12", so a forgotten "clairo" would
// pass unnoticed.
bool FromTheTable(std::string_view name) {
  for (const PromptWords& prompt : KnownPrompts()) {
    if (prompt.name == name) return true;
  }
  return false;
}

TEST(PromptWords, EveryPromptOfTheProgramHasWordsOfItsOwn) {
  for (const MenuPrompts& menu : kMenus) {
    for (const std::string& name : menu.names) {
      EXPECT_TRUE(FromTheTable(name)) << menu.menu << ": " << name;
    }
  }
  // Upper and lower case name the same prompt, and names with a hyphen, such as -m, get their
  // words from the table.
  const struct {
    const char* name;
    const char* words;
  } spoken[] = {
      {"rptp", "repeater plus"},
      {"RPTP", "repeater plus"},
      {"rpt-", "repeater minus"},
      {"mhz", "megahertz"},
      {"MHz", "megahertz"},
      {"0", "zero"},
      {"9", "nine"},
      {"10", "ten"},
      {"12", "twelve"},
      {"oclock", "o'clock"},
      {"-m", "packet F M"},
      {"1bw", "two point four kilohertz"},
  };
  for (const auto& s : spoken) EXPECT_EQ(WordsForPrompt(s.name), s.words) << s.name;
}

TEST(PromptWords, EachTableRowHasAFileOfItsOwnInTheCache) {
  std::set<std::string> names;
  std::set<std::string> files;
  for (const PromptWords& prompt : KnownPrompts()) {
    EXPECT_TRUE(names.insert(std::string(prompt.name)).second) << "twice: " << prompt.name;
    const std::string file = SpeechFileName(prompt.words);
    for (const char c : file) {
      // No slash and no space may come through, so the name stays a single path component.
      const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                         (c >= '0' && c <= '9') || c == '_' || c == '.' || c == '-' || c == '\'';
      EXPECT_TRUE(plain) << prompt.name << ": " << file;
    }
    files.insert(file);
  }
  // Words said by two prompts are one file; any other clash would play the wrong words.
  std::set<std::string_view> words;
  for (const PromptWords& prompt : KnownPrompts()) words.insert(prompt.words);
  // Two different texts with one file name would leave fewer files than texts.
  EXPECT_EQ(files.size(), words.size());
  EXPECT_EQ(SpeechFileName("repeater plus"), "repeater_plus.wav");
}

// The hyphen in -q is refused although rpt- is spoken, because rpt- has a table row. The last name
// is a terminal escape sequence. Names that pass keep their case, as Hello does.
TEST(PromptWords, OtherNamesAreSpokenAsTheyStandOnlyWhenPlainLettersAndDigits) {
  const struct {
    const char* name;
    std::optional<std::string> words;
  } cases[] = {
      {"abc12", "abc12"},    {"Hello", "Hello"},     {"", std::nullopt},
      {"a b", std::nullopt}, {"x/y", std::nullopt},  {"-q", std::nullopt},
      {"..", std::nullopt},  {"rpt+", std::nullopt}, {"\x1b[2J", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(WordsForPrompt(c.name), c.words) << c.name;
}

}  // namespace
}  // namespace pelmo
