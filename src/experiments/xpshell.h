// The main-window services the experiments use, in one place: message boxes owned by the
// window, path validation, repaint requests, menu updates, transient drawing, and the load
// settings of the shell. Each call accepts a null window (tests and tools without a window).
// Experiment code reaches the window only through these (settings: shell/settings.h).
#pragma once

#include <memory>
#include <string>
#include <vector>

class ZEZIWindow;
namespace plat::gdi {
class DC;
}

// Load settings kept by the shell.
extern int nskipfiles;                  // load every n-th file (1)
extern std::string NotesFileName;       // folder of the first data file + "notes" + extension
extern bool bScaleColorTime;            // colour scans on the continuous time scale (true)

int XPMessageBox(ZEZIWindow* w, const char* text, const char* caption, unsigned type);
// Counts the commands started from the response table (menu, accelerator, script): a message
// shown once per command remembers the count it was shown under.
int CommandSerial();
// Whether a message said once per command has yet to be said under this one: `under` holds the
// command it was last said under (-1: none), and becomes this one.
bool FirstUnderThisCommand(int& under);
// How many boxes XPMessageBox has shown so far: a caller learns whether a failure below it
// has already told the user why.
int XPMessagesShown();
// After a failed load: "could not load data from <source>" (caption "LOADING FAILED"),
// unless a box has told the user why since `shownBefore` (an XPMessagesShown() value).
void XPReportLoadFailed(ZEZIWindow* w, int shownBefore, const std::string& source);
// The path when the file exists; otherwise, with `fix`, lets the user locate it ("FILE
// ERROR"); false when it stays missing. `path` receives the located file.
bool XPValidatePath(ZEZIWindow* w, std::string& path, bool fix);
// The names of a load list: separated by line feeds when it holds any (a name may hold
// blanks), else by blanks.
std::vector<std::string> XPSplitNames(const char* names);
// Name and extension of a list entry: a folder inside the entry is ignored (either separator).
std::string XPNameAndExtension(const std::string& entry);
// "LOAD ERROR" for a file that could not be read: its path, and on a second line what the
// reader refused in it when the last read on this thread was of that file.
void XPReportRefusedFile(ZEZIWindow* w, const char* path);
// "LOAD WARNING" with the warnings of the last read (a cut last row); nothing when none.
void XPReportFileWarnings(ZEZIWindow* w);
// A DC in client pixels for transient drawing over the window; null without a window.
std::unique_ptr<plat::gdi::DC> XPClientDC(ZEZIWindow* w);
// Asks for a file with the window's file dialog (title `title`) into `filename` (nchar
// characters); false when cancelled or without a window.
bool XPGetAPath(ZEZIWindow* w, char* filename, int nchar, const char* title);
// Pushes an x range (and, with `withY`, a y range) onto the view-range history of experiment
// xp (1..30; at most 9 levels), as the window's "previous range" command takes them back.
void XPRecordViewRange(int xp, float xmin, float xmax, bool withY, float ymin, float ymax);
void XPExPaint(ZEZIWindow* w);
void XPCmUpdateView(ZEZIWindow* w);
void XPUpdateXPDependentMenu(ZEZIWindow* w);
void XPConfigUnknown(ZEZIWindow* w);
void XPCmDataRange(ZEZIWindow* w);
void XPDisplayConcLinkButtons(ZEZIWindow* w);
// Asks the variation ranges of experiment xp's floated meniscus and bottom.
void XPCmGetMinMaxMenBot(ZEZIWindow* w, int xp);
// Opens the "Experimental Parameters" dialog for experiment `nb`.
// Opens the experiment dialog of slot nb; false when it was cancelled (or no window).
bool XPCmModifyExperiment(ZEZIWindow* w, int nb);
