// Placeholders of the loaders of the other methods and of the result text until they are built:
// a load of those kinds fails, and the result text draws nothing.
#include "experiments/xperimnt.h"

bool CExperiment::LoadDLSData(ZEZIWindow*, const char*, const char*) { return false; }
bool CExperiment::LoadIsothermData(ZEZIWindow*, const char*, const char*) { return false; }
bool CExperiment::LoadITCData(ZEZIWindow*, const char*, const char*) { return false; }
void CExperiment::DisplayGlobBestParams(ZEZIWindow*) {}
void CExperiment::DisplayLocBestParams(ZEZIWindow*) {}
void CExperiment::PrintDisplayGlobBestParams(ZEZIWindow*, TDC*, int, int) {}
void CExperiment::PrintDisplayLocBestParams(ZEZIWindow*, TDC*, int, int) {}

// Loading a saved experiment file is not built yet: nothing is added.
#include "experiments/xpcollection.h"
#include "shell/zeziwindow.h"
#include <string>
int AddExperiment(ZEZIWindow* window, const char* experimentFileName) {
  std::string text = std::string("could not load ") + experimentFileName +
                     "\nLoading experiment files is not available yet in this version.";
  if (window) window->MessageBox(text.c_str(), "LOADING FAILED", 0);
  return 0;
}
