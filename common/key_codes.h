#pragma once

namespace pelmo {

// The character codes of the keys the menus act on, as PollKey gives them.
inline constexpr char kEsc = 27;
inline constexpr char kEnter = 13;
inline constexpr char kBackspace = 8;

}  // namespace pelmo
