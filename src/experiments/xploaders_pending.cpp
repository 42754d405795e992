// Placeholders of the loaders of the other methods and of the result text until they are built:
// a load of those kinds fails, and the result text draws nothing.
#include "experiments/xperimnt.h"

void CExperiment::DisplayGlobBestParams(ZEZIWindow*) {}
void CExperiment::DisplayLocBestParams(ZEZIWindow*) {}
void CExperiment::PrintDisplayGlobBestParams(ZEZIWindow*, TDC*, int, int) {}
void CExperiment::PrintDisplayLocBestParams(ZEZIWindow*, TDC*, int, int) {}

#include "shell/zeziwindow.h"

// The exports of data, fits and noise are built with the export commands.
bool CExperiment::ExportsAvailable() { return false; }
bool CExperiment::SaveFit(ZEZIWindow*, const char*, float) {
  CommandNotAvailable("Save Fit Data");
  return false;
}
bool CExperiment::SaveRawDataFilesLim(const char*, bool) {
  CommandNotAvailable("save partial boundary raw data set");
  return false;
}
bool CExperiment::SaveTimeIndependentNoise(const char*) {
  CommandNotAvailable("save TI Noise in file");
  return false;
}
