// Commands whose work belongs to parts of the system that are not built yet. Each shows that it
// is not available; the subsystem that builds the command removes its line here and defines
// the method in its own folder.
#include "shell/zeziwindow.h"

// shell: loading and saving

// shell: window commands
void ZEZIWindow::CmExtraSound() { CommandNotAvailable("Extra Sound"); }
// This one-line body is the method's full definition, so a subsystem that adds its own must delete
// this line in the same change: two definitions fail at link time, and deleting it too early
// leaves callers without one. The string is handed to CommandNotAvailable and has no other use
// here.
void ZEZIWindow::CmHelpShowKeyboardAccels() { CommandNotAvailable("Keyboard Shortcuts"); }
void ZEZIWindow::CmTest() { CommandNotAvailable("Test"); }
void ZEZIWindow::CmGenerate() { CommandNotAvailable("Generate"); }
void ZEZIWindow::CmNotes() { CommandNotAvailable("Notes"); }
void ZEZIWindow::CmHelpAbout() { CommandNotAvailable("About"); }
void ZEZIWindow::CmPageSetup() { CommandNotAvailable("Page Setup"); }
void ZEZIWindow::CmPrint() { CommandNotAvailable("Print"); }
// The body sets no flag of its own, so choosing this command does not by itself alter how data are
// loaded.
void ZEZIWindow::CmNoSpikes() { CommandNotAvailable("Don't Load Spikes"); }
void ZEZIWindow::CmRampOmega() { CommandNotAvailable("Ramp Omega"); }
void ZEZIWindow::CmHelpIndex() { CommandNotAvailable("Index"); }
void ZEZIWindow::CmSetnCols() { CommandNotAvailable("Setn Cols"); }
void ZEZIWindow::CmHowHelp() { CommandNotAvailable("How to Get Help"); }
// The regularization choices here are independent stubs. Picking one neither sets nor clears
// another, so a subsystem that builds one has to bring the shared selection state with it.
void ZEZIWindow::CmRegbySecondDeriv() { CommandNotAvailable("Tikhonov-Phillips 2nd derivative"); }
void ZEZIWindow::CmRegbyMaxEnt() { CommandNotAvailable("MaxEnt"); }
// Subtracting and restoring systematic noise are two separate commands, and neither body touches
// the data. Choosing one after the other therefore leaves the raw data as they were.
void ZEZIWindow::CmRawMinusTIRI() { CommandNotAvailable("Subtract All Systematic Noise From Raw Data"); }
// The label is the bare word "None", which makes sense beside the other regularization choices but
// says little when read alone.
void ZEZIWindow::CmNoReg() { CommandNotAvailable("None"); }
void ZEZIWindow::CmMonteCarloNonlinearRegression() { CommandNotAvailable("Monte-Carlo for non-linear regression"); }
void ZEZIWindow::CmSetLammOptions() { CommandNotAvailable("Lamm Equation Options"); }
void ZEZIWindow::CmCriticalChisqure() { CommandNotAvailable("Critical chi-square for error surface projections"); }
void ZEZIWindow::CmIntegrate() { CommandNotAvailable("Integrate Distribution"); }
void ZEZIWindow::CmRawDataRestoreTIRI() { CommandNotAvailable("Restore Systematic Noise"); }
void ZEZIWindow::CmGenerateSimulationDefaults() { CommandNotAvailable("Use Simulation Defaults"); }
// This is the one pretty-curve command still answered here. The number of points, the distance
// factor and the forced single curve are already handled in prefcommands.cpp and stored at
// positions 7, 8 and 6 of the settings file.
void ZEZIWindow::CmPrettyCurvesManual() { CommandNotAvailable("manual entry"); }

// shell: clipboard tables
void ZEZIWindow::CmCopyPriorTable() { CommandNotAvailable("Copy Prior Table"); }
// The label speaks of heat contribution while the method name speaks of species, so a search for
// the menu wording will not find the method by name. CmVisualizeSpecies pairs the same two
// wordings.
void ZEZIWindow::CmCopyVisualizeSpecies() { CommandNotAvailable("Copy Individual Heat Contribution"); }
void ZEZIWindow::CmCopyDataTable() { CommandNotAvailable("Copy Data Table"); }
// The table copies are separate commands for data, fit, residuals, noise and distribution. None
// calls another, so building one does not make the rest work.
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
// The label covers what the two commands before it cover together, but the body does not call
// them. Building those two leaves this one still answering that it is not available.
void ZEZIWindow::CmGussiAll() { CommandNotAvailable("GUSSI data, fit, residuals and distribution"); }

// interaction models
void ZEZIWindow::CmPPPredict() { CommandNotAvailable("Effective Particle Model Sedimentation Boundary Structure"); }
void ZEZIWindow::CmSpeciesRelPopPlot() { CommandNotAvailable("Species Population Plot"); }
void ZEZIWindow::CmMassActionLaw() { CommandNotAvailable("Mass Action Law"); }

// global parameters and model selection
void ZEZIWindow::CmVisualizeSpecies() { CommandNotAvailable("Show Individual Heat Contribution"); }
void ZEZIWindow::CmIsoConcCorrection() { CommandNotAvailable("Concentration Correction Factors"); }
// Macroscopic constants count all arrangements with the same number of bound B together. For three
// equal, independent sites with site association constant k, the steps are 3k, k and k/3, so k = 9
// gives 27, 9 and 3.
void ZEZIWindow::CmHetABTrimer() { CommandNotAvailable("A+B+B+B <-> AB+B+B <-> ABB+B <-> ABBB; with 3 symmetric sites, macroscop K"); }
void ZEZIWindow::CmMonoDimer() { CommandNotAvailable("Monomer-Dimer Self-Association"); }
void ZEZIWindow::CmSpeciesAnalysis() { CommandNotAvailable("Species Analysis"); }
void ZEZIWindow::CmFitParams() { CommandNotAvailable("Global Parameters"); }
// A run and a fit are two commands with two bodies, and the single-experiment pair is separate
// again. These four share no code here.
void ZEZIWindow::CmSimulate() { CommandNotAvailable("Global Run"); }
void ZEZIWindow::CmFitStart() { CommandNotAvailable("Global Fit"); }
void ZEZIWindow::CmFitMandS() { CommandNotAvailable("Fit M and s"); }
void ZEZIWindow::CmMonoDimerTetramer() { CommandNotAvailable("Monomer-Dimer-Tetramer Self-Association"); }
void ZEZIWindow::CmMonoTrimer() { CommandNotAvailable("Monomer-Trimer Self-Association"); }
void ZEZIWindow::CmHetABC() { CommandNotAvailable("A+B <-> AB Hetero-Association"); }
void ZEZIWindow::CmHetAABBCCHomoHetero() { CommandNotAvailable("(A+A)+(B+B) forming complexes (AA), (BB), AB, (AB)(AB); self-assoc w heterodimer of homodimers"); }
// The label differs from that of CmMixContiDisc in one word: here the continuous distribution is
// global, there it is local. The discrete species are global in both, so keep that word when
// either label is edited.
void ZEZIWindow::CmGlobalMixContiDisc() { CommandNotAvailable("Hybrid Global Continuous Distribution and Global Discrete Species"); }
// With microscopic constants AB and BA are distinct species, one for each site, and each has its
// own constant. That is why the label lists them apart, where the symmetric-site model writes a
// single {AB}.
void ZEZIWindow::CmHetABC2SiteIndep() { CommandNotAvailable("A+B+B <-> AB+B <-> BA + B <-> BAB; with 2 non-symmetric sites, microscop K"); }
// B and C compete for A, so no complex holds all three. CmHetABCTriple starts from the same
// components but adds ABC.
void ZEZIWindow::CmHetABCTripleComp() { CommandNotAvailable("A+B+C <-> AB + C <-> AC + B; competing B and C for A"); }
// CmHetABC2SiteCompMACRO lists the same components and complexes. The two labels differ only in
// microscopic against macroscopic K, and constants entered for one do not carry over unchanged to
// the other.
void ZEZIWindow::CmHetABC2SiteComp() { CommandNotAvailable("A+B+B+C forming complexes AB, BA, BAB, BC, CB, BCB; competing A and C for B, microscop K"); }
void ZEZIWindow::CmHetABC2SiteComp2() { CommandNotAvailable("A+B+B+C+C forming complexes AB, BA, BAB, AC, CA, CAC, BAC, CAB; competing B and C for 2 Sites on A, microscop K"); }
// {AB} stands for both ways of filling one of two equal sites. For independent sites with site
// association constant k, the macroscopic steps are 2k and k/2, so k = 4 gives 8 and 2.
void ZEZIWindow::CmHetABC2Site() { CommandNotAvailable("A+B+B <-> {AB}+B <-> ABB; with 2 symmetric sites, macroscop K"); }
void ZEZIWindow::CmDiscreteDistribution() { CommandNotAvailable("Global Discrete Distribution"); }
void ZEZIWindow::CmInitializeParams() { CommandNotAvailable("Concentrations (indep + associating species)"); }
// This is the single-experiment counterpart of CmFitStart, whose label says "Global Fit". The two
// names do not show the pairing, but the labels do.
void ZEZIWindow::CmLocalOptimize() { CommandNotAvailable("Single Experiment Fit"); }
void ZEZIWindow::CmContinuousSDistribution() { CommandNotAvailable("Continuous SDistribution"); }
void ZEZIWindow::CmNonidealSedimentation() { CommandNotAvailable("Single Nonideal Species"); }
void ZEZIWindow::CmSpeciesMassBalance() { CommandNotAvailable("Species Analysis with Mass Conservation Constraints"); }
void ZEZIWindow::CmFitVBar() { CommandNotAvailable("Fit VBAR20, invariant particle model"); }
// The 2d labels are the method names split by blanks, not descriptive menu texts. They are also
// not all kept together: a further pair stands after the covariance command.
void ZEZIWindow::Cm2dDistSFF() { CommandNotAvailable("2d Dist SFF"); }
void ZEZIWindow::Cm2dDistMFF() { CommandNotAvailable("2d Dist MFF"); }
void ZEZIWindow::Cm2dLoadPreviousData() { CommandNotAvailable("2d Load Previous Data"); }
void ZEZIWindow::Cm2dPlotMff() { CommandNotAvailable("2d Plot Mff"); }
void ZEZIWindow::Cm2dPlotSff() { CommandNotAvailable("2d Plot Sff"); }
void ZEZIWindow::Cm2dPlotRff() { CommandNotAvailable("2d Plot Rff"); }
void ZEZIWindow::Cm2dPlotSD() { CommandNotAvailable("2d Plot SD"); }
void ZEZIWindow::Cm2dPlotSM() { CommandNotAvailable("2d Plot SM"); }
void ZEZIWindow::CmLocalSimulate() { CommandNotAvailable("Single Experiment Run"); }
void ZEZIWindow::Cm2dPlotRM() { CommandNotAvailable("2d Plot RM"); }
void ZEZIWindow::Cm2dPlotMR() { CommandNotAvailable("2d Plot MR"); }
void ZEZIWindow::CmMonoNmer() { CommandNotAvailable("Monomer-n-mer Self-Association"); }
void ZEZIWindow::CmMonoTetraOctamer() { CommandNotAvailable("Monomer-Tetramer-Octamer Self-Association"); }
// InitializeDirectories already gives COVARFILE its path in the work folder at start-up, but this
// body writes nothing there.
void ZEZIWindow::CmCovarMat() { CommandNotAvailable("Covariance matrix"); }
void ZEZIWindow::Cm2dDistSR() { CommandNotAvailable("2d Dist SR"); }
void ZEZIWindow::Cm2dPlotSR() { CommandNotAvailable("2d Plot SR"); }
// Two free sizes, m and n, set this apart from CmMonoNmer, which has one, and from the dimer,
// trimer and tetramer commands, whose sizes are fixed in the label.
void ZEZIWindow::CmMonoMmerNmer() { CommandNotAvailable("Monomer-'m-mer'-'n-mer' Self-Association"); }
void ZEZIWindow::CmMixContiDisc() { CommandNotAvailable("Hybrid Local Continuous Distribution and Global Discrete Species"); }
void ZEZIWindow::CmNonidealSedCoeffInIsotherm() { CommandNotAvailable("Corrections for Hydrodynamic Interactions"); }
void ZEZIWindow::CmSaveFitTrajectory() { CommandNotAvailable("Save Fit Trajectory"); }
void ZEZIWindow::CmHetABC2SiteCompMACRO() { CommandNotAvailable("A+B+B+C forming complexes AB, BA, BAB, BC, CB, BCB; competing A and C for B, macroscopic K"); }
void ZEZIWindow::CmIsodesmic() { CommandNotAvailable("Two-step Isodesmic Self-Association"); }
// Four commands share the opening "A + B <-> AB Hetero-Association Global". Only the end of the
// label tells the user which analysis was chosen, so shortening these texts from the right would
// make them alike.
void ZEZIWindow::CmHetABCGlobalITCSalt() { CommandNotAvailable("A + B <-> AB Hetero-Association Global Linked Co-Solvent Analysis"); }
void ZEZIWindow::CmHetABCGlobalITCTemp() { CommandNotAvailable("A + B <-> AB Hetero-Association Global Temperature Variation Analysis"); }
void ZEZIWindow::CmHetABCGlobalITCTempPHBuffer() { CommandNotAvailable("A + B <-> AB Hetero-Association Global Proton Linkage Analysis"); }
void ZEZIWindow::CmHetABCGlobalITCBuffer() { CommandNotAvailable("A + B <-> AB Hetero-Association Global Buffer Ionization Enthalpy Analysis"); }
// Only A associates with itself here. In the command that follows B does so too, which adds the
// species A+A(BB) and (AA)(BB) to its scheme.
void ZEZIWindow::CmHetAABC2Site() { CommandNotAvailable("(A+A)+B+B forming complexes (AA), AB, (AA)B, (AA)BB; self-asso. A with 2 symmetric sites, macroscop K"); }
void ZEZIWindow::CmHetAABBCC2Site() { CommandNotAvailable("(A+A)+(B+B) <-> A+AB+B <-> (AA)B+B <-> A+A(BB) <-> (AA)(BB); self-assoc A and B, macroscop K"); }
void ZEZIWindow::CmImportDistribution() { CommandNotAvailable("Import Distribution"); }
void ZEZIWindow::CmRecalculateInternal() { CommandNotAvailable("Recalculate Internal"); }
void ZEZIWindow::CmLocalConcNonParti() { CommandNotAvailable("Concentrations (non-participating species)"); }
void ZEZIWindow::CmMultiWLContiDisc() { CommandNotAvailable("Multiwavelength Discrete/Continuous Distribution Analysis"); }
void ZEZIWindow::CmMultiWLAssign() { CommandNotAvailable("Assign Multi-Wavelength Sets"); }
void ZEZIWindow::CmCompressibility() { CommandNotAvailable("Solvent Compressibility"); }
// The three optimizer commands do not touch bSimAnnealMin or bMarquardLevenbergMin. In
// preferences.cpp that pair is set from position 3 of the settings file: 1 clears both, 2 selects
// the first and 3 the second.
void ZEZIWindow::CmMLFit() { CommandNotAvailable("Marquardt-Levenberg"); }
void ZEZIWindow::CmHetABCTriple() { CommandNotAvailable("A+B+C <-> AB + C <-> AC + B <-> ABC; triple complex"); }
void ZEZIWindow::CmIASingleSpec() { CommandNotAvailable("A (Single Species of Interacting System)"); }
void ZEZIWindow::CmVelBoundSlope() { CommandNotAvailable("Linear Fractional Boundary Model"); }
void ZEZIWindow::CmConfChangeKin() { CommandNotAvailable("A <-> A* (Single Species in Two Conformations)"); }
// Unlike the two-site competition models, this scheme lets A and C sit on B-bearing complexes
// together, up to BABC. The next command adds a second C and so reaches CBABC.
void ZEZIWindow::CmHetABBCTriple() { CommandNotAvailable("A+B+B+C forming complexes AB, BA, BAB, AC, ABC, BAC, BABC; quadruple complex, microscop K"); }
void ZEZIWindow::CmHetABBCCTriple() { CommandNotAvailable("A+B+B+C+C forming complexes AB, BA, BAB, CB, CBA, ABC, CBAB, BABC, CBABC, quintuple complex, microsc. K"); }
void ZEZIWindow::CmSimAnnealFit() { CommandNotAvailable("Simulated Annealing"); }
void ZEZIWindow::CmSimplexFit() { CommandNotAvailable("Simplex"); }
void ZEZIWindow::CmMonoChromFloMultiContiDisc() { CommandNotAvailable("Monohromatic Multicomponent Fluorescence Distribution Analysis"); }
// The scheme is a ring: the label pairs A with B and C with D, or D with A and B with C, and shows
// no A-C or B-D pair.
void ZEZIWindow::CmQuadABCD() { CommandNotAvailable("Quad Ring: (A + B + C + D) <-> (A+B)+(C+D) <-> (D+A) + (B+C) <-> (ABC)+D <->... <-> ABCD"); }

// fitting and error analysis
void ZEZIWindow::CmAutoConfidenceInterval() { CommandNotAvailable("Automatic confidence interval search w projection method"); }
// The one-parameter and two-parameter projections are separate commands, so the number of
// parameters is fixed by which method runs and is not passed as an argument.
void ZEZIWindow::CmAutoTraceErrorProjection1Param() { CommandNotAvailable("Generate 1-dimensional error surface projection"); }
void ZEZIWindow::CmAutoTraceErrorProjection2Param() { CommandNotAvailable("Generate 2-dimensional error surface projection"); }
void ZEZIWindow::CmGMMMInformationMat() { CommandNotAvailable("GMMA information matrix"); }
void ZEZIWindow::CmGMMMConsistencyMat() { CommandNotAvailable("GMMA consistency matrix"); }
// This is labelled as an on/off switch, yet the body keeps no state. Calling it twice is the same
// as calling it once, and listing, adding and resetting constraints are likewise independent of
// it.
void ZEZIWindow::CmConstraints() { CommandNotAvailable("Constraints On/Off"); }
void ZEZIWindow::CmListConstraints() { CommandNotAvailable("List Constraints"); }
void ZEZIWindow::CmConstraintsNew() { CommandNotAvailable("Modify/Add New Constraint"); }
void ZEZIWindow::CmConstraintsReset() { CommandNotAvailable("Reset All Constraints"); }
void ZEZIWindow::CmGMMMAdjustWeights() { CommandNotAvailable("GMMA adjust weights"); }
void ZEZIWindow::CmGroupExperiments() { CommandNotAvailable("Groups"); }
void ZEZIWindow::CmGMMAExamineRange() { CommandNotAvailable("GMMA examine weight range"); }

// configuration and parameter files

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
// The generators are one method for each kind of experiment, with no shared helper here, so they
// can be built and removed from this list one at a time.
void ZEZIWindow::CmGenerateITCxp() { CommandNotAvailable("ITC xp"); }
void ZEZIWindow::CmGenerateSExp() { CommandNotAvailable("Sedimentation Equilibrium xp"); }
void ZEZIWindow::CmGenerateSVxp() { CommandNotAvailable("Sedimentation Velocity Boundary xp"); }
void ZEZIWindow::CmGenerateSVIsoxp() { CommandNotAvailable("Sedimentation Velocity Isotherm xp"); }
void ZEZIWindow::CmGenerateAnisoIsoxp() { CommandNotAvailable("Steady-State Anisotropy xp"); }
void ZEZIWindow::CmGenerateSpectroscopyIsoxp() { CommandNotAvailable("Spectroscopy xp"); }
void ZEZIWindow::CmGenerateSurfBindIsoxp() { CommandNotAvailable("Surface Binding Steady-State xp"); }
void ZEZIWindow::CmGenerateSurfCompIsoxp() { CommandNotAvailable("Surface Competition xp"); }
// This command displays, although it stands at the end of the generators and shares most of its
// name with the surface competition one just before it.
void ZEZIWindow::CmDisplaySurfCompIsoxp() { CommandNotAvailable("Display 2d Isotherms"); }
void ZEZIWindow::CmEbelPlot() { CommandNotAvailable("Ebel B-v Plot of Detergent Binding from Density Contrast SV"); }
void ZEZIWindow::CmPipetting() { CommandNotAvailable("Pipetting Planner"); }
