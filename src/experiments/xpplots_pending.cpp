// Placeholders of the plot-dependent display until the plot engine is present.
#include "experiments/xpcollection.h"

// Lets callers of the plot and button functions link and run without a plot engine. The frame
// setters and RescaleToShowAllExperiments still recompute the x frame through CalculateXFrame,
// whereas RescaleToShowThisExperimentOnly leaves it alone. The two metafile getters return null,
// so a caller must cope with having no picture. The remaining functions are empty and change no
// state.
void CExperiment::SetBothFrames() { CalculateXFrame(); }
void CExperiment::SetDataFrameOnly() { CalculateXFrame(); }
void CExperiment::SetResFrameOnly() { CalculateXFrame(); }
void CExperiment::RescaleToShowAllExperiments() { CalculateXFrame(); }
void CExperiment::RescaleToShowThisExperimentOnly() {}
void CExperiment::MakePlot() {}
void CExperiment::UpdateDataMF(bool) {}
void CExperiment::UpdateResMF(bool) {}
void* CExperiment::GetDataMetaFile() { return nullptr; }
void* CExperiment::GetResMetaFile() { return nullptr; }
void CExperiment::SetDisplayOnlyEveryNthPoint() {}
void CExperiment::ResetDisplayOnlyEveryNthPoint() {}
void CExperiment::DeleteScanViews(int) {}
void CExperiment::DeletePlots() {}
void CExperiment::RebuildDataMetaFile(bool) {}
void CExperiment::MakeScanViews(int) {}
void CExperiment::LimitResidualCurves() {}
void PlotTightMode() {}
void PlotRelaxedMode() {}
void PlayAllExperimentButtons(ZEZIWindow*) {}
void ToggleExperimentButton(ZEZIWindow*, int) {}
void ExperimentButtonAction(ZEZIWindow*, int, int) {}
void CExperiment::ExpandComponentCIsZero() {}
void CExperiment::ExpandComponentDIsZero() {}
