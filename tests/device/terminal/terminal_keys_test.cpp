#include "device/terminal/terminal_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pelmo {
namespace {

constexpr uint8_t kPlain = kShiftNumLock;
constexpr uint8_t kBlock = kShiftNumLock | kShiftCursorBlock;

KeyPress Char(uint8_t ch) { return KeyPress{ch, 0, kPlain}; }
KeyPress Ext(uint8_t scan, uint8_t shift) { return KeyPress{0, scan, shift}; }

struct Case {
  std::string bytes;
  std::vector<KeyPress> keys;
};

TEST(TerminalKeysTest, DecodesTheKeysOfXtermTmuxAndTheLinuxConsole) {
  const std::vector<Case> cases = {
      {"a", {Char('a')}},
      {"Z~ ", {Char('Z'), Char('~'), Char(' ')}},
      {"\r", {Char(13)}},
      {"\n", {Char(13)}},
      {"\x7f", {Char(8)}},
      {"\x08", {Char(127)}},
      {"\t", {Char(9)}},
      {"\x03", {Char(3)}},
      {std::string(1, '\0'), {}},
      // The step keys, every form: they must carry the exact shift state of the step events.
      {"\x1b[2~", {Ext(scan::kIns, 0xA0)}},
      {"\x1b[3~", {Ext(scan::kDel, 0xA0)}},
      {"\x1b[1~", {Ext(scan::kHome, 0xA0)}},
      {"\x1b[7~", {Ext(scan::kHome, 0xA0)}},
      {"\x1b[H", {Ext(scan::kHome, 0xA0)}},
      {"\x1bOH", {Ext(scan::kHome, 0xA0)}},
      {"\x1b[4~", {Ext(scan::kEnd, 0xA0)}},
      {"\x1b[8~", {Ext(scan::kEnd, 0xA0)}},
      {"\x1b[F", {Ext(scan::kEnd, 0xA0)}},
      {"\x1bOF", {Ext(scan::kEnd, 0xA0)}},
      {"\x1b[5~", {Ext(scan::kPgUp, 0xA0)}},
      {"\x1b[6~", {Ext(scan::kPgDn, 0xA0)}},
      {"\x1b[A\x1b[B\x1b[C\x1b[D",
       {Ext(scan::kUp, kBlock), Ext(scan::kDown, kBlock), Ext(scan::kRight, kBlock),
        Ext(scan::kLeft, kBlock)}},
      {"\x1bOA\x1bOD", {Ext(scan::kUp, kBlock), Ext(scan::kLeft, kBlock)}},
      // Function keys.
      {"\x1bOP\x1bOQ\x1bOR\x1bOS",
       {Ext(scan::kF1, kPlain), Ext(scan::kF2, kPlain), Ext(scan::kF3, kPlain),
        Ext(scan::kF4, kPlain)}},
      {"\x1b[15~\x1b[17~\x1b[18~\x1b[19~",
       {Ext(scan::kF5, kPlain), Ext(scan::kF6, kPlain), Ext(scan::kF7, kPlain),
        Ext(scan::kF8, kPlain)}},
      {"\x1b[20~\x1b[21~\x1b[23~\x1b[24~",
       {Ext(scan::kF9, kPlain), Ext(scan::kF10, kPlain), Ext(scan::kF11, kPlain),
        Ext(scan::kF12, kPlain)}},
      {"\x1b[11~\x1b[[A\x1b[[E",
       {Ext(scan::kF1, kPlain), Ext(scan::kF1, kPlain), Ext(scan::kF5, kPlain)}},
      // Modifiers: the same key in another shift state no longer matches a step event.
      {"\x1b[5;2~", {Ext(scan::kPgUp, kBlock | kShiftBoth)}},
      {"\x1b[5;5~", {Ext(scan::kPgUp, kBlock | kShiftCtrl)}},
      {"\x1b[3;3~", {Ext(scan::kDel, kBlock | kShiftAlt)}},
      {"\x1b[1;5A", {Ext(scan::kUp, kBlock | kShiftCtrl)}},
      {"\x1b[1;6H", {Ext(scan::kHome, kBlock | kShiftCtrl | kShiftBoth)}},
      {"\x1b[1;2P", {Ext(scan::kF1, kPlain | kShiftBoth)}},
      {"\x1b[24;5~", {Ext(scan::kF12, kPlain | kShiftCtrl)}},
      {"\x1bO2P", {Ext(scan::kF1, kPlain | kShiftBoth)}},
      // Sequences of no key are swallowed whole, and what follows them is intact.
      {"\x1b[99~x", {Char('x')}},
      {"\x1b[?1;2cx", {Char('x')}},
      {"\x1b[200~y", {Char('y')}},
      {"\x1b[1;2;3Az", {Char('z')}},
      {"\x1b[E\x1bOx", {}},
      {"\x1b[12345678901234567890~q", {Char('q')}},
      // A control byte cuts a sequence short and counts as itself.
      {"\x1b[2\r", {Char(13)}},
      // Esc typed and followed at once by another key (tmux send-keys, scripts).
      {"\x1bq", {Char(27), Char('q')}},
      {"\x1b\r", {Char(27), Char(13)}},
      {"\x1b\x1b", {Char(27), Char(27)}},
      {"\x1b\x1b[A", {Char(27), Ext(scan::kUp, kBlock)}},
      {"\x1b", {Char(27)}},
      {"\x1b[", {Char(27), Char('[')}},
      // UTF-8 typed on the terminal becomes the PC's character, if it has one.
      {"\xc3\xa9", {Char(0x82)}},
      {"\xe2\x95\x94", {Char(0xC9)}},
      {"\xe2\x82\xac!", {Char('!')}},
      {"\xff\x80!", {Char('!')}},
      {"\xc3!", {Char('!')}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(KeysFromTerminalBytes(c.bytes), c.keys)
        << "bytes: " << testing::PrintToString(c.bytes);
  }
}

TEST(TerminalKeysTest, LoneEscIsTheEscKeyOnlyAfterItsTimeOut) {
  TerminalKeyDecoder decoder;
  EXPECT_TRUE(decoder.Feed(0x1B, 10.0).empty());
  ASSERT_TRUE(decoder.Deadline().has_value());
  EXPECT_DOUBLE_EQ(*decoder.Deadline(), 10.050);
  EXPECT_TRUE(decoder.Flush(10.049).empty());
  EXPECT_EQ(decoder.Flush(10.050), std::vector<KeyPress>{Char(27)});
  EXPECT_FALSE(decoder.Deadline().has_value());
  EXPECT_TRUE(decoder.Flush(11.0).empty());
}

TEST(TerminalKeysTest, SequenceSplitAcrossReadsIsOneKeyWhileBytesKeepComing) {
  TerminalKeyDecoder decoder;
  EXPECT_TRUE(decoder.Feed(0x1B, 1.000).empty());
  EXPECT_TRUE(decoder.Flush(1.030).empty());
  EXPECT_TRUE(decoder.Feed('[', 1.040).empty());
  EXPECT_TRUE(decoder.Feed('5', 1.080).empty());  // 40 ms after '[', 80 ms after ESC
  EXPECT_TRUE(decoder.Flush(1.120).empty());
  EXPECT_EQ(decoder.Feed('~', 1.125), std::vector<KeyPress>{Ext(scan::kPgUp, 0xA0)});
  EXPECT_FALSE(decoder.Deadline().has_value());
}

TEST(TerminalKeysTest, LateByteAfterEscGivesEscThenTheKey) {
  TerminalKeyDecoder decoder;
  decoder.Feed(0x1B, 2.0);
  EXPECT_EQ(decoder.Feed('A', 2.060), (std::vector<KeyPress>{Char(27), Char('A')}));
  decoder.Feed(0x1B, 3.0);
  // The ESC is over before '[' comes, so "ESC [ A" spread out is three keys, not Up.
  EXPECT_EQ(decoder.Feed('[', 3.060), (std::vector<KeyPress>{Char(27), Char('[')}));
  EXPECT_EQ(decoder.Feed('A', 3.070), std::vector<KeyPress>{Char('A')});
}

TEST(TerminalKeysTest, UnfinishedSequenceTimesOutWithoutLeakingBytes) {
  TerminalKeyDecoder decoder;
  decoder.Feed(0x1B, 5.0);
  decoder.Feed('[', 5.0);
  decoder.Feed('1', 5.0);
  decoder.Feed(';', 5.0);
  EXPECT_TRUE(decoder.Flush(5.2).empty());
  EXPECT_EQ(decoder.Feed('x', 5.3), std::vector<KeyPress>{Char('x')});
}

}  // namespace
}  // namespace pelmo
