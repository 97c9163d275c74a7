#include "app/trace_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "tests/support/test_console.h"

namespace pelmo {
namespace {

namespace fs = std::filesystem;

TEST(TraceFile, StationFileNamesWithoutRegardToCase) {
  for (const char* name :
       {"VOLK.CFG", "volk.cfg", "pelmo.ini", "PELMO.INI", "CALSIGN.db", "calsign.DB", "calpre.pdb",
        "CALPRE.PDB", "40M.SCF", "x.scf", "1.MEM", "RPTP.VOC", "hello.Wav"}) {
    EXPECT_TRUE(IsStationFileName(name)) << name;
  }
  for (const char* name : {"line.trace", "VOLK.CFG.trace", "SCF", "MEM.log", "calpre.pdb~"}) {
    EXPECT_FALSE(IsStationFileName(name)) << name;
  }
}

// The trace starts its file anew, so it must not be pointed at the station's own files, whatever
// name leads there.
TEST(TraceFile, RefusedOverTheStationsFilesAndDirectories) {
  TempDir station;
  const fs::path dir = station.path();
  station.Write("VOLK.CFG", "\"1\",\"3\",\"N\",\"N\"\r\n");
  fs::create_directory(dir / "logs");
  fs::create_symlink(dir / "VOLK.CFG", dir / "innocent.log");
  TempDir elsewhere;
  fs::create_symlink(dir, elsewhere.path() / "station-link");

  struct Case {
    fs::path trace;
    std::optional<std::string> fault;
  };
  const Case cases[] = {
      {dir / "VOLK.CFG", "is one of the station's own files"},
      {dir / "volk.cfg", "is one of the station's own files"},  // not there yet: the name counts
      {dir / "40M.scf", "is one of the station's own files"},
      {dir / "logs" / ".." / "CALSIGN.DB", "is one of the station's own files"},
      {dir / "innocent.log", "is one of the station's own files"},  // a symlink to VOLK.CFG
      {elsewhere.path() / "station-link" / "pelmo.ini", "is one of the station's own files"},
      {dir, "is the station directory"},
      {dir / ".", "is the station directory"},
      {elsewhere.path() / "station-link", "is the station directory"},
      {dir / "logs", "is a directory"},
      {elsewhere.path(), "is a directory"},
      {dir / "line.trace", std::nullopt},
      {dir / "logs" / "VOLK.CFG", std::nullopt},  // not the station's: it lives in logs
      {elsewhere.path() / "1.MEM", std::nullopt},
      // Nothing but a new name or a regular file: a symlink would lead the writing elsewhere
      // (one that leads nowhere would make its target), a FIFO would hold the program.
      {dir / "dangling.log", "is a symlink"},
      {dir / "null.log", "is a symlink"},
      {dir / "elsewhere.log", "is a symlink"},
      {dir / "fifo.log", "is a FIFO"},
      {dir / "old.log", std::nullopt},
  };
  fs::create_symlink(dir / "calpre.pdb", dir / "dangling.log");
  fs::create_symlink("/dev/null", dir / "null.log");
  fs::create_symlink(elsewhere.path() / "1.MEM", dir / "elsewhere.log");
  ASSERT_EQ(mkfifo((dir / "fifo.log").c_str(), 0600), 0);
  station.Write("old.log", "an old trace");
  for (const Case& c : cases) {
    EXPECT_EQ(OutputFileFault(c.trace, dir), c.fault) << c.trace;
  }
  EXPECT_EQ(station.Read("VOLK.CFG"), "\"1\",\"3\",\"N\",\"N\"\r\n");
  EXPECT_FALSE(fs::exists(dir / "calpre.pdb"));
}

}  // namespace
}  // namespace pelmo
