/*
 * Writes the three texts as given; blanking an old title takes texts of blanks.
 */
#include "common/title_box.h"

namespace pelmo {

void WriteTitleBox(Console& console, std::string_view row9, std::string_view row10,
                   std::string_view row11) {
  console.WriteAt(9, 52, row9);
  console.WriteAt(10, 52, row10);
  console.WriteAt(11, 52, row11);
}

}  // namespace pelmo
