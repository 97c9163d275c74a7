# Writes OUTPUT, a C++ source holding the page's files (from PAGE_DIR) as byte arrays, for
# web_assets.h. Run as cmake -DPAGE_DIR=... -DOUTPUT=... -P embed_page.cmake.
set(assets
    "index.html|/|text/html" "pelmo.js|/pelmo.js|text/javascript" "pelmo.css|/pelmo.css|text/css")
set(arrays "")
set(rows "")
set(index 0)
foreach(asset IN LISTS assets)
  string(REPLACE "|" ";" fields "${asset}")
  list(GET fields 0 file)
  list(GET fields 1 path)
  list(GET fields 2 type)
  file(READ "${PAGE_DIR}/${file}" hex HEX)
  string(LENGTH "${hex}" digits)
  math(EXPR size "${digits} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
  string(APPEND arrays "constexpr char kAsset${index}[] = {${bytes} '\\0'};\n")
  # Every file of the page is UTF-8 text.
  string(APPEND rows "    {\"${path}\", \"${type}; charset=utf-8\", {kAsset${index}, ${size}}},\n")
  math(EXPR index "${index} + 1")
endforeach()
file(WRITE "${OUTPUT}"
     "// Made at build time from device/web/page/ by embed_page.cmake.\n"
     "#include \"device/web/web_assets.h\"\n\n#include <array>\n\nnamespace pelmo {\nnamespace {\n"
     "${arrays}"
     "constexpr std::array<WebAsset, ${index}> kAssets = {{\n${rows}}};\n"
     "}  // namespace\n\n"
     "std::span<const WebAsset> WebAssets() { return kAssets; }\n\n}  // namespace pelmo\n")
