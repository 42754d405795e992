// Placeholders of the isotherm and ITC writers until they are built: saving such a fit says
// that it is not available.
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

bool CExperiment::SaveSpectroscopyIsotherm(const char*, float) {
  return WriterNotAvailable("save spectroscopy isotherm");
}
bool CExperiment::SaveAnisotropyIsotherm(const char*, float) {
  return WriterNotAvailable("save anisotropy isotherm");
}
void CExperiment::SaveITC(const char*) { WriterNotAvailable("save ITC data"); }
