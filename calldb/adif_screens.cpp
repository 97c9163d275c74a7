#include "calldb/adif_screens.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "calldb/adif_transfer.h"
#include "calldb/contact_log.h"
#include "common/file_name_entry.h"
#include "common/replacing_file.h"
#include "device/word_wrap.h"

namespace pelmo {

namespace {

// The ADIF file's channel; the log's own channel stays free for the transfer.
constexpr int kAdifChannel = 2;
// What every ADIF file of the station directory is called by; no station file ends so.
constexpr std::string_view kAdifExtension = ".ADI";

constexpr FileNamePrompt kExportPrompt = {22, 15, "Export Log to ADIF File (.ADI added) >"};
constexpr FileNamePrompt kImportPrompt = {22, 15, "Add to Log from ADIF File (.ADI added) >"};

constexpr int kFaultRow = 24;
// Row 24 from column 2 to 79: the fault is cut there, so it never runs onto the next row.
constexpr size_t kFaultWidth = 78;
constexpr size_t kBlankRowWidth = 79;

std::optional<std::string> AdifFileName(CallBookPoll& poll, const FileNamePrompt& prompt) {
  const std::optional<std::string> name =
      EnterFileNameAt(poll.session().console(), prompt, [&poll] { return poll.WaitForKey(); });
  if (!name) return std::nullopt;
  return *name + std::string(kAdifExtension);
}

// The summary of an import stands on rows 23 and 24, over the options' lines, from column 2 to
// 79; one too long for them ends in "..." on row 24.
constexpr int kSummaryRow = 23;
constexpr size_t kSummaryRows = 2;
constexpr std::string_view kCutMark = "...";

void ShowSummary(Console& console, const std::string& summary) {
  std::vector<std::string> lines = WordWrap(summary, kFaultWidth);
  if (lines.size() > kSummaryRows) {
    lines.resize(kSummaryRows);
    std::string& last = lines.back();
    last = last.substr(0, kFaultWidth - kCutMark.size()) + std::string(kCutMark);
  }
  for (size_t i = 0; i < kSummaryRows; ++i) {
    const int row = kSummaryRow + static_cast<int>(i);
    console.WriteAt(row, 1, std::string(kBlankRowWidth, ' '));
    if (i < lines.size()) console.WriteAt(row, 2, lines[i]);
  }
}

void ShowFault(CallBookPoll& poll, const std::string& fault) {
  Console& console = poll.session().console();
  for (const int row : {23, 24, 25}) console.WriteAt(row, 1, std::string(kBlankRowWidth, ' '));
  console.WriteAt(kFaultRow, 2, fault.substr(0, kFaultWidth));
  console.WriteAt(25, 27, "Press Any Key To Continue");
  poll.WaitForKey();
}

}  // namespace

void ExportLogToAdifFile(CallBookPoll& poll) {
  Console& console = poll.session().console();
  const std::optional<std::string> name = AdifFileName(poll, kExportPrompt);
  if (!name) return;
  const AdifExport exported = ExportLogAsAdif(console);
  if (exported.fault) {
    ShowFault(poll, *exported.fault);
    return;
  }
  ReplacingFile file(console, kAdifChannel, *name);
  file.Write(exported.text, false);
  file.Commit();
  ShowLogDone(console);
}

void ImportAdifFileIntoLog(CallBookPoll& poll) {
  Console& console = poll.session().console();
  const std::optional<std::string> name = AdifFileName(poll, kImportPrompt);
  if (!name) return;
  if (!console.FileSize(*name)) {
    ShowFault(poll, *name + " is not in the station directory");
    return;
  }
  const AdifImport imported =
      ImportAdifIntoLog(console, StationFileText(console, kAdifChannel, *name));
  if (imported.fault) {
    ShowFault(poll, *name + " " + *imported.fault);
    return;
  }
  ShowSummary(console, ImportSummary(imported, *name));
  ShowLogDone(console);
}

}  // namespace pelmo
