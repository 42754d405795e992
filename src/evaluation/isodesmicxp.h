// The two-step isodesmic model evaluated for the loaded experiments: the profiles and
// isotherms of one experiment, and the report texts that depend on the collection.
#pragma once

#include <string>

class CExperiment;

// Model profile of every scan of a sedimentation-equilibrium experiment (into its fit arrays,
// or the common-grid arrays when linear parameters are solved there); with mass conservation
// the fitted free monomer at the bottom is written back to the linked experiment's per-scan
// reference concentration.
void SedEqCalculate2StepIsodesmic(CExperiment* pxp);
// Weight-average s and weight-average molar mass isotherms at every data point and, outside a
// fit, at every point of the smooth curve; nothing while bPartialPop is set (Mw also nothing
// with equilibrium non-ideality).
void SwIsothermCalculate2StepIsodesmic(CExperiment* pxp);
void MwIsothermCalculate2StepIsodesmic(CExperiment* pxp);

// The thermodynamic summary at the average temperature of the experiment in collection slot 1
// (20 °C when the collection is empty or slot 1 is).
void GetIsodesmicInfoThermoText(std::string& text);
// The display lines, with the s-values when a sedimentation-velocity experiment is loaded.
void IsodesMakeKdandMDisplayInfo(std::string& str1, std::string& str2);
