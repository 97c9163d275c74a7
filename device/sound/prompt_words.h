#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace pelmo {

// A voice prompt's name and the words a speech synthesiser says for it.
struct PromptWords {
  std::string_view name;
  std::string_view words;
};

// Every prompt the program plays, by its name as the program's command lines give it.
std::span<const PromptWords> KnownPrompts();

// What to say for a prompt (its name matched without regard to case): the words of the table,
// or else the name itself when it is made of letters and digits only; nothing for a name of
// other characters, which no synthesiser should be handed.
std::optional<std::string> WordsForPrompt(std::string_view name);

}  // namespace pelmo
