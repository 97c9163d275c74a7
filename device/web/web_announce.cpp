#include <unistd.h>

#include <cstdio>

#include "device/device_error.h"
#include "device/host_file.h"
#include "device/visible_text.h"
#include "device/web/web_server.h"

namespace pelmo {

std::string AnnounceWebPageTo(const WebServer& server, const std::filesystem::path& station_dir,
                              bool stderr_is_terminal) {
  const std::string address = server.PageAddress();
  if (!server.token_made()) {
    return "the station's page is at " + address + "?t= and pelmo.ini's web-token";
  }
  const std::string url = address + "?t=" + server.token();
  if (stderr_is_terminal) return "open the station's page at " + url;
  // A service's standard error goes to a journal that others may read: the token goes into a
  // file of the user's alone, made anew each start, never through a symlink planted there.
  const std::filesystem::path path = station_dir / kWebUrlFileName;
  if (const std::optional<std::string> fault = WriteWholeFile(path, url + "\n", 0600)) {
    throw DeviceError(kErrPathAccess, "the page's address cannot be written to " +
                                          VisibleText(path.string()) + ": " + *fault);
  }
  return "the station's page is at " + address + ", its address with the token in " +
         VisibleText(path.string());
}

void AnnounceWebPage(const WebServer& server, const std::filesystem::path& station_dir) {
  const std::string line = AnnounceWebPageTo(server, station_dir, ::isatty(STDERR_FILENO) == 1);
  std::fprintf(stderr, "pelmo: %s\n", line.c_str());
}

}  // namespace pelmo
