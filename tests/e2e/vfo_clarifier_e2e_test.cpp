// The V and C menus against the built-in simulated radio: each key's effect shows in the status
// area on the next polls, while the menu stays open.

#include "tests/e2e/pelmo_run.h"

namespace pelmo::e2e {
namespace {

// Each entry gives row, column and text. The trailing blanks belong to the text, so characters
// left over from a longer text make the match fail.
const PlacedText kVfoTitle = {10, 52, "     VFO FUNTIONS     "};
const PlacedText kDualOn = {7, 18, "DUAL                 "};
// As wide as kDualOn, so it matches only once the whole word is gone.
const PlacedText kDualOff = {7, 18, "                     "};
const PlacedText kClarifierTitle = {9, 52, "      CLARIFIER         "};
// Differs from kClarifierOff only in the last two of its ten cells, columns 11 and 12.
const PlacedText kRxClarifierOn = {5, 3, " *   *  Rx"};
const PlacedText kClarifierOff = {5, 3, " *   *  * "};

using MenusOnSim = SimMainScreenTest;

TEST_F(MenusOnSim, VOneShowsDualWhileTheMenuStaysAndTwoTakesItAway) {
  // The field must start blank, or the DUAL awaited below would not prove that key 1 set it.
  ASSERT_TRUE(Until([](const auto& s) { return Shows(s, kDualOff); })) << "row 7: " << Row(7);
  run_.tmux->SendKeys({"v"});
  // Keys wait for the title, so that 1 reaches this menu and not the main one.
  ASSERT_TRUE(Until([](const auto& s) { return Shows(s, kVfoTitle); })) << "row 10: " << Row(10);
  run_.tmux->SendKeys({"1"});
  // Both texts must stand in one and the same screen, so a menu that closes on the key fails here.
  EXPECT_TRUE(Until([](const auto& s) { return Shows(s, kDualOn) && Shows(s, kVfoTitle); }))
      << "row 7: " << Row(7);
  run_.tmux->SendKeys({"2"});
  EXPECT_TRUE(Until([](const auto& s) { return Shows(s, kDualOff) && Shows(s, kVfoTitle); }))
      << "row 7: " << Row(7);
  run_.tmux->SendKeys({"Escape"});
  EXPECT_TRUE(Until([](const auto& s) { return Shows(s, kMainMenuQuit); }))
      << "row 20: " << Row(20);
  // Escape must leave the menu only, not end the program.
  EXPECT_TRUE(run_.Running());
}

TEST_F(MenusOnSim, COneShowsTheRxClarifierStripAndTwoClearsIt) {
  ASSERT_TRUE(Until([](const auto& s) { return Shows(s, kClarifierOff); })) << "row 5: " << Row(5);
  run_.tmux->SendKeys({"c"});
  ASSERT_TRUE(Until([](const auto& s) { return Shows(s, kClarifierTitle); }))
      << "row 9: " << Row(9);
  run_.tmux->SendKeys({"1"});
  EXPECT_TRUE(Until([](const auto& s) {
    return Shows(s, kRxClarifierOn) && Shows(s, kClarifierTitle);
  })) << "row 5: "
      << Row(5);
  run_.tmux->SendKeys({"2"});
  // The title is asked for again because the cleared strip alone would also match with the menu
  // closed.
  EXPECT_TRUE(Until([](const auto& s) {
    return Shows(s, kClarifierOff) && Shows(s, kClarifierTitle);
  })) << "row 5: "
      << Row(5);
  run_.tmux->SendKeys({"Escape"});
  EXPECT_TRUE(Until([](const auto& s) { return Shows(s, kMainMenuQuit); }))
      << "row 20: " << Row(20);
  EXPECT_TRUE(run_.Running());
}

}  // namespace
}  // namespace pelmo::e2e
