// Commands whose work belongs to parts of the system that are not built yet. Each shows that it
// is not available; the subsystem that builds the command removes its line here and defines
// the method in its own folder.
#include "shell/zeziwindow.h"

// shell: loading and saving

// shell: window commands
void ZEZIWindow::CmExtraSound() { CommandNotAvailable("Extra Sound"); }
void ZEZIWindow::CmHelpShowKeyboardAccels() { CommandNotAvailable("Keyboard Shortcuts"); }
void ZEZIWindow::CmTest() { CommandNotAvailable("Test"); }
void ZEZIWindow::CmGenerate() { CommandNotAvailable("Generate"); }
void ZEZIWindow::CmNotes() { CommandNotAvailable("Notes"); }
void ZEZIWindow::CmHelpAbout() { CommandNotAvailable("About"); }
void ZEZIWindow::CmPageSetup() { CommandNotAvailable("Page Setup"); }
void ZEZIWindow::CmPrint() { CommandNotAvailable("Print"); }
void ZEZIWindow::CmNoSpikes() { CommandNotAvailable("Don't Load Spikes"); }
void ZEZIWindow::CmRampOmega() { CommandNotAvailable("Ramp Omega"); }
void ZEZIWindow::CmHelpIndex() { CommandNotAvailable("Index"); }
void ZEZIWindow::CmSetnCols() { CommandNotAvailable("Setn Cols"); }
void ZEZIWindow::CmHowHelp() { CommandNotAvailable("How to Get Help"); }
void ZEZIWindow::CmRegbySecondDeriv() { CommandNotAvailable("Tikhonov-Phillips 2nd derivative"); }
void ZEZIWindow::CmRegbyMaxEnt() { CommandNotAvailable("MaxEnt"); }
void ZEZIWindow::CmRawMinusTIRI() { CommandNotAvailable("Subtract All Systematic Noise From Raw Data"); }
void ZEZIWindow::CmNoReg() { CommandNotAvailable("None"); }
void ZEZIWindow::CmMonteCarloNonlinearRegression() { CommandNotAvailable("Monte-Carlo for non-linear regression"); }
void ZEZIWindow::CmCriticalChisqure() { CommandNotAvailable("Critical chi-square for error surface projections"); }
void ZEZIWindow::CmIntegrate() { CommandNotAvailable("Integrate Distribution"); }
void ZEZIWindow::CmRawDataRestoreTIRI() { CommandNotAvailable("Restore Systematic Noise"); }
void ZEZIWindow::CmGenerateSimulationDefaults() { CommandNotAvailable("Use Simulation Defaults"); }
void ZEZIWindow::CmPrettyCurvesManual() { CommandNotAvailable("manual entry"); }

// shell: clipboard tables
void ZEZIWindow::CmCopyPriorTable() { CommandNotAvailable("Copy Prior Table"); }
void ZEZIWindow::CmCopyVisualizeSpecies() { CommandNotAvailable("Copy Individual Heat Contribution"); }
void ZEZIWindow::CmCopyDataTable() { CommandNotAvailable("Copy Data Table"); }
void ZEZIWindow::CmCopyFitTable() { CommandNotAvailable("Copy Fit Data Table"); }
void ZEZIWindow::CmCopyResTable() { CommandNotAvailable("Copy Residuals Table"); }
void ZEZIWindow::CmCopyRITable() { CommandNotAvailable("Copy RI Noise Table"); }
void ZEZIWindow::CmCopyTITable() { CommandNotAvailable("Copy TI Noise Table"); }
void ZEZIWindow::CmCopyDistribTable() { CommandNotAvailable("Copy Distribution Table"); }

// shell: view ranges

// shell: line glide
void ZEZIWindow::CmMouseSlideToggle() { CommandNotAvailable("Mouse Sliding On/Off"); }

// shell: concentration links
void ZEZIWindow::CmShowConcLinkButtons() { CommandNotAvailable("Show Concentration Entry and Link Buttons"); }

// experiments
void ZEZIWindow::CmPlotIsotherm3D() { CommandNotAvailable("Plot Isotherm 3D"); }
void ZEZIWindow::CmPlotIsotherm2D() { CommandNotAvailable("Plot Isotherm 2D"); }

// data files and outside programs
void ZEZIWindow::CmGussidfr() { CommandNotAvailable("GUSSI data, fit  residuals"); }
void ZEZIWindow::CmGussidist() { CommandNotAvailable("GUSSI distribution"); }
void ZEZIWindow::CmGussiAll() { CommandNotAvailable("GUSSI data, fit, residuals and distribution"); }

// interaction models
void ZEZIWindow::CmPPPredict() { CommandNotAvailable("Effective Particle Model Sedimentation Boundary Structure"); }
void ZEZIWindow::CmSpeciesRelPopPlot() { CommandNotAvailable("Species Population Plot"); }
void ZEZIWindow::CmMassActionLaw() { CommandNotAvailable("Mass Action Law"); }

// global parameters and model selection
void ZEZIWindow::CmIsoConcCorrection() { CommandNotAvailable("Concentration Correction Factors"); }
void ZEZIWindow::CmFitParams() { CommandNotAvailable("Global Parameters"); }
void ZEZIWindow::CmSimulate() { CommandNotAvailable("Global Run"); }
void ZEZIWindow::CmFitStart() { CommandNotAvailable("Global Fit"); }
void ZEZIWindow::CmInitializeParams() { CommandNotAvailable("Concentrations (indep + associating species)"); }
void ZEZIWindow::CmLocalOptimize() { CommandNotAvailable("Single Experiment Fit"); }
void ZEZIWindow::CmLocalSimulate() { CommandNotAvailable("Single Experiment Run"); }
void ZEZIWindow::CmCovarMat() { CommandNotAvailable("Covariance matrix"); }
void ZEZIWindow::CmNonidealSedCoeffInIsotherm() { CommandNotAvailable("Corrections for Hydrodynamic Interactions"); }
void ZEZIWindow::CmSaveFitTrajectory() { CommandNotAvailable("Save Fit Trajectory"); }
void ZEZIWindow::CmImportDistribution() { CommandNotAvailable("Import Distribution"); }
void ZEZIWindow::CmRecalculateInternal() { CommandNotAvailable("Recalculate Internal"); }
void ZEZIWindow::CmLocalConcNonParti() { CommandNotAvailable("Concentrations (non-participating species)"); }
void ZEZIWindow::CmMLFit() { CommandNotAvailable("Marquardt-Levenberg"); }
void ZEZIWindow::CmSimAnnealFit() { CommandNotAvailable("Simulated Annealing"); }
void ZEZIWindow::CmSimplexFit() { CommandNotAvailable("Simplex"); }

// fitting and error analysis
void ZEZIWindow::CmAutoConfidenceInterval() { CommandNotAvailable("Automatic confidence interval search w projection method"); }
void ZEZIWindow::CmAutoTraceErrorProjection1Param() { CommandNotAvailable("Generate 1-dimensional error surface projection"); }
void ZEZIWindow::CmAutoTraceErrorProjection2Param() { CommandNotAvailable("Generate 2-dimensional error surface projection"); }
void ZEZIWindow::CmGMMMInformationMat() { CommandNotAvailable("GMMA information matrix"); }
void ZEZIWindow::CmGMMMConsistencyMat() { CommandNotAvailable("GMMA consistency matrix"); }
void ZEZIWindow::CmConstraints() { CommandNotAvailable("Constraints On/Off"); }
void ZEZIWindow::CmListConstraints() { CommandNotAvailable("List Constraints"); }
void ZEZIWindow::CmConstraintsNew() { CommandNotAvailable("Modify/Add New Constraint"); }
void ZEZIWindow::CmConstraintsReset() { CommandNotAvailable("Reset All Constraints"); }
void ZEZIWindow::CmGMMMAdjustWeights() { CommandNotAvailable("GMMA adjust weights"); }
void ZEZIWindow::CmGroupExperiments() { CommandNotAvailable("Groups"); }
void ZEZIWindow::CmGMMAExamineRange() { CommandNotAvailable("GMMA examine weight range"); }

// configuration and parameter files
void ZEZIWindow::CmSaveGlobalParamsAsDefault() { CommandNotAvailable("save current global parameters as default"); }
void ZEZIWindow::CmReadDefaultGlobalParams() { CommandNotAvailable("read default global parameters from file"); }
void ZEZIWindow::CmSaveGlobalParams() { CommandNotAvailable("save current global parameters in file"); }
void ZEZIWindow::CmReadGlobalParams() { CommandNotAvailable("read global parameters from file"); }
void ZEZIWindow::CmSetDefaultModel() { CommandNotAvailable("set current model as startup default"); }
void ZEZIWindow::CmSetDefaultConfig() { CommandNotAvailable("Set Current Configuration As Startup Default"); }
void ZEZIWindow::CmSaveConfig() { CommandNotAvailable("Save Current Configuration As"); }
void ZEZIWindow::CmReadConfig() { CommandNotAvailable("Read Configuration From File"); }
void ZEZIWindow::CmResetDefaultConfig() { CommandNotAvailable("Reset Default Configuration"); }
void ZEZIWindow::CmUpdateConfig() { CommandNotAvailable("Update Current Configuration"); }
void ZEZIWindow::CmDeepCopyConfig() { CommandNotAvailable("Copy All Data And Save As New Config"); }
void ZEZIWindow::CmCopyConfigToClpb() { CommandNotAvailable("Copy Current Config. To Clipboard"); }
void ZEZIWindow::CmPasteConfigFromClpb() { CommandNotAvailable("Paste Config. From Clipboard"); }

// titration calorimetry
void ZEZIWindow::CmGenerateITCxpsConfig() { CommandNotAvailable("Generate ITCxps Config"); }
void ZEZIWindow::CmSerialAnalysisSimulatedITCConfigs() { CommandNotAvailable("Serial Analysis Simulated ITCConfigs"); }
void ZEZIWindow::CmSerialAnalysisPlot() { CommandNotAvailable("Serial Analysis Plot"); }
void ZEZIWindow::CmSubtractRefITC() { CommandNotAvailable("Subtract Reference Titration for ITC"); }
void ZEZIWindow::CmDisplayThermoInfo() { CommandNotAvailable("Display Thermodynamic Information"); }

// multi-signal sedimentation
void ZEZIWindow::CmDNormCalculator() { CommandNotAvailable("MSSV Condition and D-norm Calculator"); }
void ZEZIWindow::CmCMCMConditionCalculator() { CommandNotAvailable("MCMC Condition Calculator"); }
void ZEZIWindow::CmMCMCMonteCarlo() { CommandNotAvailable("Monte-Carlo for MCMC SV analysis"); }

// simulation and tools
void ZEZIWindow::CmPPPredictS() { CommandNotAvailable("Effective Particle Movies"); }
void ZEZIWindow::CmGenerateITCxp() { CommandNotAvailable("ITC xp"); }
void ZEZIWindow::CmGenerateSExp() { CommandNotAvailable("Sedimentation Equilibrium xp"); }
void ZEZIWindow::CmGenerateSVxp() { CommandNotAvailable("Sedimentation Velocity Boundary xp"); }
void ZEZIWindow::CmGenerateSVIsoxp() { CommandNotAvailable("Sedimentation Velocity Isotherm xp"); }
void ZEZIWindow::CmGenerateAnisoIsoxp() { CommandNotAvailable("Steady-State Anisotropy xp"); }
void ZEZIWindow::CmGenerateSpectroscopyIsoxp() { CommandNotAvailable("Spectroscopy xp"); }
void ZEZIWindow::CmGenerateSurfBindIsoxp() { CommandNotAvailable("Surface Binding Steady-State xp"); }
void ZEZIWindow::CmGenerateSurfCompIsoxp() { CommandNotAvailable("Surface Competition xp"); }
void ZEZIWindow::CmDisplaySurfCompIsoxp() { CommandNotAvailable("Display 2d Isotherms"); }
void ZEZIWindow::CmEbelPlot() { CommandNotAvailable("Ebel B-v Plot of Detergent Binding from Density Contrast SV"); }
void ZEZIWindow::CmPipetting() { CommandNotAvailable("Pipetting Planner"); }
