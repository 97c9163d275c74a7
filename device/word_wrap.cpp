/*
 * Breaks text greedily: each word joins the current line if it still fits together with the blanks
 * before it, otherwise it starts a new one.
 */
#include "device/word_wrap.h"

#include <algorithm>
#include <utility>

namespace pelmo {

std::vector<std::string> WordWrap(std::string_view text, size_t width) {
  // With a width of 0 the cutting loop below would never shorten the word.
  width = std::max<size_t>(width, 1);
  std::vector<std::string> lines;
  std::string line;
  size_t at = 0;
  while (at < text.size()) {
    const size_t word_start = std::min(text.find_first_not_of(' ', at), text.size());
    if (word_start == text.size()) break;  // blanks at the end
    const size_t word_end = std::min(text.find(' ', word_start), text.size());
    const std::string_view gap = text.substr(at, word_start - at);
    std::string_view word = text.substr(word_start, word_end - word_start);
    at = word_end;
    if (!line.empty() && line.size() + gap.size() + word.size() <= width) {
      line.append(gap);
      line.append(word);
      continue;
    }
    if (!line.empty()) lines.push_back(std::exchange(line, std::string()));
    while (word.size() > width) {
      lines.emplace_back(word.substr(0, width));
      word.remove_prefix(width);
    }
    // The tail of a cut word can still take more words: "abcdef g" at width 4 gives "abcd" and "ef
    // g".
    line = word;
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

}  // namespace pelmo
