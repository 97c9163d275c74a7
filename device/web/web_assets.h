#pragma once

#include <span>
#include <string_view>

namespace pelmo {

// One file of the page, embedded in the program when it is built: nothing is read from disk
// when a browser asks for it.
struct WebAsset {
  std::string_view path;  // as the browser asks for it: "/", "/pelmo.js"
  std::string_view content_type;
  std::string_view body;
};

// The page (index.html at "/"), its script and its style.
std::span<const WebAsset> WebAssets();

// Where index.html puts the access token, for the server to fill in.
inline constexpr std::string_view kWebTokenMark = "{{token}}";

}  // namespace pelmo
