#include "device/window/window_picture.h"

#include <gtest/gtest.h>

#include <vector>

#include "device/screen_model.h"

namespace pelmo {
namespace {

TEST(WindowPicture, LargestWholeScaleCentredOnTheWindow) {
  struct Case {
    int width;
    int height;
    PictureRect rect;
  };
  const Case cases[] = {
      {640, 350, {0, 0, 1}},
      {1279, 699, {319, 174, 1}},  // one pixel short of twice in each direction
      {1280, 700, {0, 0, 2}},
      {1920, 1080, {0, 15, 3}},  // full HD: three times, a band above and below
      {3000, 700, {860, 0, 2}},  // wide: the height decides, bands left and right
      {1280, 2000, {0, 650, 2}},
      {600, 300, {0, 0, 1}},  // smaller than the picture: cut, never scaled down
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PictureRectFor(c.width, c.height), c.rect) << c.width << "x" << c.height;
  }
}

// A 640x350 picture with a colour that changes along both axes, so a misplaced pixel shows.
std::vector<uint8_t> TestPicture() {
  std::vector<uint8_t> picture(static_cast<size_t>(ScreenModel::kWidth) * ScreenModel::kHeight);
  for (int y = 0; y < ScreenModel::kHeight; ++y) {
    for (int x = 0; x < ScreenModel::kWidth; ++x) {
      picture[static_cast<size_t>(y) * ScreenModel::kWidth + x] =
          static_cast<uint8_t>((x / 3 + y * 7) % 16);
    }
  }
  return picture;
}

// Colours that are their own index plus a mark, to tell a drawn pixel from the border's 0.
std::array<uint32_t, 16> MarkedColours() {
  std::array<uint32_t, 16> colours{};
  for (uint32_t i = 0; i < colours.size(); ++i) colours[i] = 0x100 + i;
  return colours;
}

TEST(WindowPicture, EachPixelBecomesASquareAndTheBorderIsLeftAlone) {
  const std::vector<uint8_t> picture = TestPicture();
  constexpr int kWidth = 1300;
  constexpr int kHeight = 720;
  constexpr int kPitch = 1310;  // rows of the buffer may be longer than the window
  std::vector<uint32_t> buffer(static_cast<size_t>(kPitch) * kHeight, 0);
  const PictureRect rect = PictureRectFor(kWidth, kHeight);
  ASSERT_EQ(rect, (PictureRect{10, 10, 2}));
  DrawScaledPicture(picture, MarkedColours(), rect, buffer.data(), kPitch, kWidth, kHeight);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kPitch; ++x) {
      const bool inside = x >= 10 && x < 1290 && y >= 10 && y < 710;
      const uint32_t expected =
          inside
              ? 0x100 +
                    picture[static_cast<size_t>((y - 10) / 2) * ScreenModel::kWidth + (x - 10) / 2]
              : 0;
      ASSERT_EQ(buffer[static_cast<size_t>(y) * kPitch + x], expected) << x << "," << y;
    }
  }
}

TEST(WindowPicture, AWindowSmallerThanThePictureShowsItsTopLeft) {
  const std::vector<uint8_t> picture = TestPicture();
  constexpr int kWidth = 600;
  constexpr int kHeight = 300;
  std::vector<uint32_t> buffer(static_cast<size_t>(kWidth) * kHeight + 1, 0);
  DrawScaledPicture(picture, MarkedColours(), PictureRectFor(kWidth, kHeight), buffer.data(),
                    kWidth, kWidth, kHeight);
  EXPECT_EQ(buffer[0], 0x100u + picture[0]);
  EXPECT_EQ(buffer[static_cast<size_t>(kWidth) * kHeight - 1],
            0x100u + picture[static_cast<size_t>(299) * ScreenModel::kWidth + 599]);
  EXPECT_EQ(buffer.back(), 0u) << "written beyond the buffer";
}

}  // namespace
}  // namespace pelmo
