// Placeholders of the experiment exports until they are built.
#include "experiments/xperimnt.h"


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
