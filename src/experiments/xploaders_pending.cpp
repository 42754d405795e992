// Placeholder of the ITC writer until it is built: saving such a fit says that it is not
// available.
#include <string>

#include "experiments/xperimnt.h"
#include "experiments/xpshell.h"
#include "platform/ui/ui.h"

namespace {
bool WriterNotAvailable(const char* what) {
  std::string text = std::string("\"") + what + "\"\n\nThis command is not available yet in this version.";
  XPMessageBox(nullptr, text.c_str(), "NOT AVAILABLE", plat::MB_OK);
  return false;
}
}  // namespace

void CExperiment::SaveITC(const char*) { WriterNotAvailable("save ITC data"); }
