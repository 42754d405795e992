// Messages about data files that the readers refused or warned about.
#include <string>

#include "experiments/xpshell.h"
#include "kit/filenumbers.h"
#include "kit/winutil.h"
#include "platform/ui/ui.h"

void XPReportRefusedFile(ZEZIWindow* w, const char* path) {
  std::string text = path ? path : "";
  const FileReadReport& r = CurrentFileReport();
  if (r.refused && r.refusal.file == text) {
    FileProblem reason = r.refusal;
    reason.file.clear();
    text += "\n" + reason.Text();
  } else {
    // Refused before its reader ran: the file is missing or cannot be opened.
    text += file_exists(text.c_str()) ? "\nthe file cannot be read" : "\nno such file";
  }
  XPMessageBox(w, text.c_str(), "LOAD ERROR", plat::MB_OK);
}

void XPReportFileWarnings(ZEZIWindow* w) {
  const std::string text = FileWarningsText();
  if (!text.empty()) XPMessageBox(w, text.c_str(), "LOAD WARNING", plat::MB_OK);
}
