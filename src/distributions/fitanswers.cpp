// The questions and notices of a distribution run that every run of one fit would repeat (the
// run that ends the fit, the runs of its end-point test) come once per fit: the answer given at
// the first is taken by the fit's later runs, and the next fit asks again; the fits of one error
// analysis (Monte Carlo iterations, the steps of a search) ask once for the command.
#include <map>
#include <string>

#include "distributions/distributionruns.h"
#include "experiments/xpshell.h"
#include "platform/ui/ui.h"
#include "shell/zeziwindow.h"

namespace {

// The command whose fit the answers belong to (CommandSerial), 0 when no fit keeps them.
int gFitCommand = 0;
// Each question's or notice's text, with the button that answered it.
std::map<std::string, int> gFitAnswers;

bool FitAnswersOpen() { return gFitCommand != 0 && InCommandDispatch() && CommandSerial() == gFitCommand; }

}  // namespace

void OpenFitAnswers(bool keepCommands) {
  const int command = InCommandDispatch() ? CommandSerial() : 0;
  if (keepCommands && command != 0 && command == gFitCommand) return;
  gFitAnswers.clear();
  gFitCommand = command;
}

int MessageBoxOncePerFit(const std::string& text, const char* caption, unsigned style, bool owned) {
  if (!FitAnswersOpen()) return plat::MessageBox(text, caption, style, owned);
  const auto kept = gFitAnswers.find(text);
  if (kept != gFitAnswers.end()) return kept->second;
  const int answer = plat::MessageBox(text, caption, style, owned);
  gFitAnswers[text] = answer;
  return answer;
}
