#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "experiments/xpcollection.h"
#include "experiments/xpshell.h"
#include "fitting/floatstore.h"
#include "parameters/modeltable.h"
#include "platform/ui/answers.h"
#include "platform/ui/ui.h"
#include "shell/analysiskeeper.h"
#include "shell/zeziwindow.h"

namespace {
// Depth of commands running from the response table (a command may run another).
int g_dispatchDepth = 0;
int g_commandSerial = 0;
int g_outermostCommand = 0;
}  // namespace

bool InCommandDispatch() { return g_dispatchDepth > 0; }
int CommandSerial() { return g_commandSerial; }

bool FirstUnderThisCommand(int& under) {
  if (under == g_commandSerial) return false;
  under = g_commandSerial;
  return true;
}
int OutermostCommand() { return g_dispatchDepth > 0 ? g_outermostCommand : 0; }

void CommandWorkDone(int id) {
  if (OutermostCommand() == id) plat::NoteWorkDone();
}

void CommandNotAvailable(const char* label) {
  if (!InCommandDispatch()) return;
  std::string text = std::string("\"") + label + "\"\n\nThis command is not available yet in this version.";
  plat::MessageBox(text, "NOT AVAILABLE", plat::MB_OK | plat::MB_ICONINFORMATION, true);
}

bool NoDataSaid(const std::string& caption, const char* work) {
  if (GetNExpAllocated() > 0) return false;
  plat::MessageBox(std::string("no data: ") + work + " - load data first", caption, plat::MB_OK);
  return true;
}

bool NoiseFittedOrSaid(bool fitted, int experiment, const char* noise, const std::string& caption) {
  if (fitted) return true;
  const std::string n = std::to_string(experiment);
  plat::MessageBox("experiment #" + n + " has no " + noise + " noise fitted: the noise taken is the " + noise +
                       " noise a fit determines with the experiment",
                   caption, plat::MB_OK);
  return false;
}

void WrongModelSaid(int id, const std::string& nothing, const std::string& served) {
  plat::MessageBox(nothing + " with the model " + SelectedModelName() + ": " + served +
                       " - select such a model in the Model menu first",
                   CommandLabel(id), plat::MB_OK);
}

const std::vector<ZEZIWindow::CommandEntry>& ZEZIWindow::ResponseTable() {
  static const std::vector<CommandEntry> table = {
#define TALVORN_COMMAND(id, name, handler, text) {name, &ZEZIWindow::handler},
#include "resources/commands.def"
#undef TALVORN_COMMAND
  };
  return table;
}

bool ZEZIWindow::Find(int id) const {
  for (const CommandEntry& e : ResponseTable())
    if (e.id == id) return true;
  return false;
}

bool ZEZIWindow::Command(int id) {
  for (const CommandEntry& e : ResponseTable()) {
    if (e.id != id) continue;
    // The command the user gave is a transaction on the open analysis: cancelled before it did
    // its work, it leaves the analysis as it was, whatever its dialogs before the Cancel wrote
    // (a command marks its work with plat::NoteWorkDone).
    std::unique_ptr<AnalysisKeeper> kept;
    // The float store is a command's own record of the fit flags (remembered and restored within
    // the command that borrows the parameter dialogs): no command leaves it changed, answered
    // through or not.
    std::vector<int> floatStore;
    if (g_dispatchDepth == 0) {
      kept = std::make_unique<AnalysisKeeper>(this);
      plat::BeginCommandAnswers();
      floatStore.assign(FLOATSTORE, FLOATSTORE + NFLOATSTORE + 1);
    }
    struct Depth {
      explicit Depth(int id) {
        if (g_dispatchDepth++ == 0) {
          ++g_commandSerial;
          g_outermostCommand = id;
        }
      }
      ~Depth() { --g_dispatchDepth; }
    } depth(id);
    (this->*e.handler)();
    if (!floatStore.empty()) std::copy(floatStore.begin(), floatStore.end(), FLOATSTORE);
    // An experiment the command removed is work done (it cannot come back).
    if (kept && plat::CommandCancelled() && !plat::WorkDone() && !kept->ExperimentGone() &&
        !plat::backend().quitRequested()) {
      if (std::getenv("TALVORN_PUTBACK_LOG"))
        std::fprintf(stderr, "put back after a Cancel: command %d %s\n%s", id, CommandLabel(id).c_str(),
                     kept->Changes().c_str());
      const std::string lost = kept->PutBack();
      if (!lost.empty())
        plat::MessageBox("The command was cancelled, and the analysis was put back as it was before it, except:\n" +
                             lost,
                         CommandLabel(id), plat::MB_OK | plat::MB_ICONEXCLAMATION);
    } else if (kept && !plat::backend().quitRequested()) {
      kept->WipeStaleResultText();
    }
    return true;
  }
  return false;
}
