// The values a physical quantity can take: one table shared by the fits (the domains
// Marquardt-Levenberg keeps its steps in, the limits a fit reports ending on) and by the
// dialogs and files that check a typed or read value. Random-start limits are not domains.
#ifndef TALVORN_KIT_PHYSDOMAIN_H
#define TALVORN_KIT_PHYSDOMAIN_H

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

enum class PhysDomain {
  Signed,         // any finite value: enthalpies, heat capacities, s of a non-interacting species
                  // (flotation), second virial coefficients, baselines, spectral changes
  Positive,       // above 0: molar masses, D, ratios and levels
  NonNegative,    // 0 or more: concentrations, loadings
  Fraction,       // from 0 to 1: species fractions
  FrictionRatio,  // 1 or more: f/f0

  // Values of data files, checked where a reader takes them.
  ScatteringAngle,  // above 0 and at most 180 degrees
  RefractiveIndex,  // from 1 to 3: a solvent's refractive index
  LaserWavelength,  // above 0 and at most 1e-3 m: light, in metres (633 nm is 6.33e-7)
  Correlation,      // from -1 to 10: g2 - 1 or g1 of a normalised correlation function
  NodeAmount,       // from 0 to kMaxModelSignal: the signal of one node of a distribution
  GridStep,         // above 0 and at most kMaxGridStep: the increment of a distribution grid
  // The signals of data files, bounded by what an instrument or a simulation in signal units
  // can hold (kMaxSignal), so that a damaged number or a misplaced exponent in one row is
  // refused at its line instead of swamping a fit whose squares it enters.
  Signal,            // a scan's absorbance (or its deviation), fringes or detector counts, an
                     // isotherm's signal (S, RU, populations ...): within +-kMaxSignal
  ScanWavelength,    // the wavelength (nm) of a wavelength scan's row: above 0, at most 1e5
  // A scan's signal, bounded by what its instrument can hold (kMaxScanAbsorbance ...), so that
  // a misplaced exponent far below the file's kMaxSignal is refused at its line too.
  ScanAbsorbance,    // an absorbance scan's (or wavelength scan's) OD and its deviation
  ScanFringes,       // an interference scan's fringes
  ScanCounts,        // an intensity or fluorescence scan's detector counts
  LagTime,           // the lag time (s) of a DLS correlation row: kMinLagTime to kMaxLagTime
  InjectionHeat,     // the heat of one injection, in ucal or uJ: within +-kMaxInjectionHeat
  MolarHeat,         // the heat per mole of injectant, in cal/mol: within +-kMaxMolarHeat
  MolarRatio,        // a molar ratio (an injection's, a loading's, a mixture's): 0 to
                     // kMaxMolarRatio
  ThermogramPower,   // a thermogram's power, in ucal/s: within +-kMaxInjectionHeat
  ThermogramTime,    // a thermogram's time, in s: within +-1e9 (some 30 years)
  // The model dialogs: hybrid, multi-signal, fluorescence, species.
  SedimentationCoefficient,  // s in S, signed (flotation), within +-kMaxSedimentationS
  MolarMass,                 // g/mol: kMinMolarMass to kMaxMolarMass
  LaserPowerDrift,           // relative change per hour: signed (a decaying laser drifts below 0)
  DiffusionCoefficient,      // D in 1e-7 cm^2/s: 0 (no diffusion) to kMaxDiffusion
  // The same quantities where a dialog, prompt or file takes a part of their range.
  GridSedimentation,     // an s from 0: the s a Lamm grid is made for, a lower s limit; 0 to
                         // kMaxSedimentationS
  SpeciesFrictionRatio,  // f/f0 of a species a dialog or file names: 1 to kMaxFrictionRatio
  LoadingConcentration,  // a loading concentration in uM (or the molar ratio or correction
                         // factor a loading field shows in its place): 0 to kMaxMicromolar
  Micromolar,            // a concentration in uM that must be there (an ITC syringe, a stock):
                         // kMinMicromolar to kMaxMicromolar
  // Decimal logarithms of the interaction models, as the fits keep them.
  LogAssociation,    // log K of an association: kMinLogConstant to kMaxLogAssociation
  LogCooperativity,  // log of a cooperativity (a ratio of association constants):
                     // kMinLogConstant to kMaxLogCooperativity
  LogAcidity,        // the pKa of the pH-buffer model: 1 to kMaxLogAssociation
  DecimalLog,        // any other decimal logarithm (rate constants, ratios): within
                     // +-kMaxDecimalLog, so that its power stays a finite double
  ScaleExponent,     // the exponent of the s of larger oligomers, s_x = s_n (x/n)^e: above 0
                     // (larger ones sediment faster), at most 1 (s grows at most as the mass)
  // Counts: whole numbers, within what an int holds.
  Stoichiometry,           // the monomers of an oligomer, or added per step: 1 or more
  FirstStepStoichiometry,  // the oligomer an isodesmic series starts from: 2 or more
  OligomerSize,            // the sizes of a monomer-m-mer-n-mer model: 2 to 1e6
  SegmentResolution,       // the nodes of a distribution segment: 0 (none) or more
  WholeNumber,             // a whole number whose range the model's own check names
  // The number fields of the dialogs and the prompts: physical quantities within the limits the
  // models stay meaningful in, codes and counts as whole numbers inside their range (checked
  // before any cast), and solver settings with their steps above 0 and their grid sizes within
  // what can be allocated.
  NoiseLevel,       // a noise level in signal units: 0 (none given: the data are not weighed by
                    // it), or kMinNoise to kMaxSignal
  Pathlength,       // cm: above 0, at most 100
  RadialSpan,       // a distance along the radius, cm: 0 to kMaxCellRadius (the Lamm settings'
                    // range of convolution, the fluorescence model's convolution radius)
  Radius,           // cm from the rotor axis, within a cell: above 0, at most kMaxCellRadius
  CellRadius,       // a cell's meniscus or bottom, cm from the rotor axis: kMinCellRadius to
                    // kMaxCellRadius
  PartialVolume,    // v-bar, ml/g: kMinPartialVolume to 5
  Density,          // g/ml: kMinDensity to 5
  Viscosity,        // poise: kMinViscosity to 1000
  Celsius,          // a temperature in degrees C: above absolute zero, at most 1000
  PH,               // 0 to 14
  ConfidenceLevel,  // at least kMinConfidenceLevel and below 1
  Centerpiece,      // the cell code, 0 to 6
  Rotor,            // the rotor code: 0, 4 or 8 holes
  ExperimentNumber, // a whole experiment number
  GridSize,         // a whole number of radial grid points the Lamm solver can allocate
  GridPointsPerS,   // radial grid points per width of a boundary ("points per sigma"):
                    // kFieldGridPointsPerSMin to the largest grid
  BackDiffusionLevel,  // the back-diffusion level of the Lamm settings: 0 to
                       // kFieldBackDiffusionLevelMax
  StepBound,        // a relative change allowed per step: above 0, at most 100
  MaxDcc,           // max dc/c, the relative change a Lamm time step may make: kFieldMaxDccMin
                    // to kFieldMaxDccMax (below, the steps of a run of some scans number
                    // millions; above, the steps are too long for the answer)
  CorrectionLevel,  // the predictor-corrector level of the reacting solver: whole, 1 to 3
  LogCutOff,        // decimal logarithm of a relative cut-off: -30 to kMaxLogGridCutOff
  Extinction,       // an extinction coefficient: 0 to kMaxMolarSignal
  SignalChange,     // a molar signal or signal change, signed: within +-kMaxMolarSignal
  DlsAmplitude,     // the amplitude of a correlation function: above 0, at most 10
  SyringeMicromolar,  // the ITC syringe concentration: Micromolar, or 0 while not entered (the
                      // program then asks for it)
  CorrectionFactor,   // a concentration correction factor: above 0, at most 100
  SurfaceConcentration,  // the surface concentration of surface binding, in signal units:
                         // above 0, at most kMaxModelSignal
  ItcCellVolume,    // the cell volume of a titration in ul: kMinItcCellVolume to kMaxItcCellVolume
  RotorSpeed,       // rpm: 0 to kMaxRotorSpeed
  CoSoluteMillimolar,  // the linked co-solute of an ITC analysis, in mM, whose logarithm the
                       // model takes: 1e-6 mM (1 nM; 1e-45 was 0 in molar) to 1e4 mM (10 M)
  Microlitres,      // a volume of a sample or an injection, or a syringe's, in ul: kMinMicrolitres
                    // to 100 ml
  Anisotropy,       // a species' fluorescence anisotropy in the units of its data: 0 to 1000.
                    // The model averages the species' values, so they share the data's units,
                    // which the reader takes as they stand: r itself (at most 1) or milli-units
                    // (mA, or mP of a plate reader's polarization, at most 1000). The fits keep
                    // species anisotropies at 0 or more.
};

// The bounds of the values data files hold. Signals are in signal units: an instrument's
// absorbance reads to some 4 OD, its fringes to some thousand, its detectors' counts to some
// 1e5, but a simulated scan holds a loading of up to kMaxMicromolar in them, piled up at the
// cell's base a thousandfold, so 1e10 bounds both (a damaged 1e30 in one row gave a reduced
// chi-square of 2e61). Heats: 1e7 ucal (10 cal) in one injection is some thousand times what
// a calorimeter's cell gives, and 1e7 cal/mol (1e4 kcal/mol) a hundred times any binding
// enthalpy.
constexpr double kMaxSignal = 1e10;
// The bounds of a scan's signal by its optics. Absorbance: a photometer reads to some 4 OD, but
// the program's own simulated scans pile their loading up at the cell's base (a pellet of 103.8
// OD from a loading of 1 OD, some hundredfold), so 1e4 OD holds a simulated loading of up to
// some 100 OD; the generator writes no scan beyond it. Fringes: an interference scan holds
// displacements relative to an arbitrary zero of its own, with integral fringe jumps and
// offsets; a 12 mm cell shows some 3.3 fringes per mg/ml of protein (dn/dc 0.186 ml/g at
// 655 nm), so a plateau of 400 mg/ml, beyond the most concentrated solutions studied, spans
// some 1300 fringes, and the rows beyond the fit window (the pellet, the cell base, where the
// count loses track) reach further still: 1e4 holds these with a margin of some sevenfold, and
// still refuses a misplaced exponent. Counts: the detectors' converters read to 65535 (16 bits);
// 1e6 holds averaged or summed readings.
constexpr double kMaxScanAbsorbance = 1e4;
constexpr double kMaxScanFringes = 1e4;
constexpr double kMaxScanCounts = 1e6;
// The lag times (s) of a DLS correlation function: correlators count from some nanoseconds to
// some thousand seconds; 1 ps and 1e5 s (a day) lie far beyond both, and 1e13 s (a misplaced
// exponent) is no lag of a measurement.
constexpr double kMinLagTime = 1e-12;
constexpr double kMaxLagTime = 1e5;
// The first lag of a correlation function: a correlator's first channel lies at some
// nanoseconds to some microseconds (12.5 ns to 1 us). A first lag above 0.01 s lies where none
// does; a function written in microseconds (12.5 ns as 0.0125) gives one, and read as seconds
// would put every decay a millionfold too slow, so the read asks for the lags' units.
constexpr double kMaxFirstLagTime = 1e-2;
// The largest radius (m) of the particles light scattering sizes in solution: some micrometres
// (larger ones settle out of the beam); 100 um leaves a tenfold margin. Lags written in
// microseconds and read as seconds make every particle a millionfold larger: a protein of
// 3 nm decays as a sphere of 3 mm.
constexpr double kMaxScatteringRadius = 1e-4;
// The largest signal a model holds beside its data's, in signal units: a node of a distribution,
// the binding capacity of a surface. The largest signal per molar concentration: an extinction
// coefficient, a molar signal change (its product with a concentration stays a float).
constexpr double kMaxModelSignal = 1e12;
constexpr double kMaxMolarSignal = 1e12;
// The largest increment of a distribution grid (in the grid's own unit: S, g/mol ...).
constexpr double kMaxGridStep = 1e10;
constexpr double kMaxInjectionHeat = 1e7;
constexpr double kMaxMolarHeat = 1e7;

// The largest |s| (S) a dialog takes: beyond the largest particles sedimented (about 1e4 S);
// 1e30 would reach the solvers as a boundary that leaves the cell within the first step.
constexpr double kMaxSedimentationS = 1e5;

// The largest molar mass (g/mol) a dialog takes: beyond the largest particles sedimented (a
// virus of a few 1e9 g/mol); 1e30 would make D vanish and the reacting solvers' boundaries a
// step no grid can follow.
constexpr double kMaxMolarMass = 1e12;

// The least molar mass (g/mol): a hydrogen atom. A run takes it (its D is large, its boundary
// flat); far below it the Lamm solver's matrices became singular ("Error in tridag" at 1e-45).
constexpr double kMinMolarMass = 1;

// The largest D (1e-7 cm^2/s) a dialog takes: 1e-3 cm^2/s, ten times the fastest ion in water
// (H+, about 9e-5 cm^2/s), where molecules diffuse far slower; far beyond it (1e20) the Lamm
// solver's matrix loses every digit and becomes singular.
constexpr double kMaxDiffusion = 1e4;

// The largest concentration (uM) a dialog or prompt takes: 10 M, beyond any solution of
// macromolecules.
constexpr double kMaxMicromolar = 1e7;
// The least concentration (uM) that must be there (an ITC cell or syringe, a stock, a reference
// Kd): 1 fM, far below what a calorimeter or a plate reader detects and below the tightest
// binding known (streptavidin and biotin, about 10 fM).
constexpr double kMinMicromolar = 1e-9;
// The largest molar ratio: the ratio of the largest concentration to the least. A ratio the
// program forms of two concentrations it takes (a titration's injectant to its cell content, a
// loading's partner to its own) lies within it, so a prompt and a file take the same ratios
// and every titration file the program wrote loads.
constexpr double kMaxMolarRatio = kMaxMicromolar / kMinMicromolar;

// The largest frictional ratio a dialog takes: beyond the most elongated particles sedimented
// (a rod of axial ratio 10^4 has about 50). Far beyond it the molar mass made from s and f/f0
// leaves the float range: 1e30 wrote M = inf into the tables. The fits keep a fitted f/f0
// within the same range.
constexpr double kMaxFrictionRatio = 100;

// The decimal logarithms of the interaction models: log K of an association up to 12 (the
// fits go no higher), log cooperativities up to 10, both from -20; other decimal logarithms
// within +-300, where their powers stay finite doubles.
constexpr double kMinLogConstant = -20;
constexpr double kMaxLogAssociation = 12;
constexpr double kMaxLogCooperativity = 10;
constexpr double kMaxDecimalLog = 300;
// The largest count: what an int holds.
constexpr double kMaxWholeCount = 2147483647.0;

// The cell volume of a calorimeter in µl: from 1 µl (below the smallest chip calorimeters) to
// 100 ml (cells hold about 0.2 to 2 ml).
constexpr double kMinItcCellVolume = 1;
constexpr double kMaxItcCellVolume = 1e5;
// The least volume of a sample, an injection or a syringe in µl: 10 nl, below the smallest
// injections of chip calorimeters.
constexpr double kMinMicrolitres = 0.01;
// The least noise in signal units: far below any instrument's (absorbance and fringes about
// 1e-3, heats about 1e-2 µcal). A noise weighs its data by 1/noise^2: 1e-45 made reduced
// chi-squares of 1e87.
constexpr double kMinNoise = 1e-10;
// The least v-bar (ml/g): below the densest matter (osmium and iridium about 0.044 ml/g).
constexpr double kMinPartialVolume = 0.01;
// The least buoyancy 1 - v-bar x density, in magnitude, a run takes: a particle within a
// thousandth of its solvent's density hardly sediments or floats, and the s and D a model makes
// of its s at 20 C in water grow without bound as the buoyancy there nears 0 (1.3e-7, a v-bar of
// 1.001773 ml/g, made s = 4.8e6 S and D = 0.76 cm^2/s of the example's species). Real particles
// lie far from it (proteins 0.27, lipoproteins about 0.03 in water).
constexpr double kMinBuoyancy = 1e-3;
// The least radius of a cell's meniscus or bottom (cm): no rotor holds a cell within 1 cm of its
// axis (analytical rotors from about 5.7 cm). A meniscus of 1e-45 cm ran silently to a loading
// of 958.7 in fringes.
constexpr double kMinCellRadius = 1;
// The largest radius (cm) from the rotor axis: a cell's bottom, a data radius, a radial span or
// step. Beyond the cells of every analytical rotor (whose bottoms lie near 7.3 cm).
constexpr double kMaxCellRadius = 20;
// The least buffer density (g/ml): below the lightest solvents a sedimentation runs in (hexane
// 0.66); 1e-45, a vacuum, ran to a zero model without a word.
constexpr double kMinDensity = 0.5;
// The least buffer viscosity (P): below the least viscous liquids (diethyl ether 0.0022 P). The
// dialogs show it in P and keep it in Pa s, a tenth of it: 1e-45 P was kept as 0.
constexpr double kMinViscosity = 1e-4;
// The least confidence level: a level of 1e-45 gave every error ±0.
constexpr double kMinConfidenceLevel = 0.01;
// The fastest rotor speed (rpm) a run, a prompt or a file takes: beyond every ultracentrifuge
// (about 1.5e5 rpm).
constexpr double kMaxRotorSpeed = 200000;
// The slowest rotor acceleration (rpm/s) a velocity run with an acceleration phase takes: the
// Lamm solver refuses slower ones ("too slow rotor acceleration"); instruments take about 200.
constexpr double kMinRotorAcceleration = 150;
// The least spacing (cm) of the radii of a scan the generators write: scan files hold radii to
// four decimals, so closer points would be written onto the same radius.
constexpr double kMinScanRadialStep = 1e-4;
// The latest time (s) of a scan that a scan file's reader takes.
constexpr double kMaxScanSeconds = 1e12;

// The limits the solvers' grids are allocated within. The largest is one whose run a user can
// wait for: a Global Run of the example (examples/two-species) at 50000 points takes 23 CPU-s,
// at 100000 90 CPU-s (the time grows as the square of the size).
constexpr int kFieldGridSizeMin = 10;
constexpr int kFieldGridSizeMax = 50000;
// The least max dc/c: one Global Run of the example takes about 25 CPU-s at 0.005, the time
// growing as 1/max dc/c (130 CPU-s at 0.001; bench/bench_lamm.cpp, BM_LammMaxDcc).
constexpr double kFieldMaxDccMin = 0.005;
// The ends of the Lamm settings that change the answer of a run beyond 1 % of its reduced
// chi-square while it looks fine, measured by Global Runs of the example's c(s) and s x f/f0 on
// one machine (the reduced chi-square of c(s) against the finest value of the setting):
// - max dc/c: 1 -0.14 %, 2 -0.55 %, 3 -1.2 %, 5 -3.2 %, 100 -8.4 %;
// - points per sigma: 5 +0.2 %, 3 +0.6 %, 2.5 +0.8 %, 2 +1.4 %, 1 +2.8 %, 0.1 and below -20 %;
// - the back-diffusion level is the share of the loading that a back-diffusion shut off may
//   leave out at the end of the fit window: held to 1 % (the example's c(s) moves by none up to
//   0.4, by -2.3 % at 0.5 and -28 % at 1; s x f/f0 by +0.25 % at 0.3, +1.6 % at 1).
constexpr double kFieldMaxDccMax = 2;
constexpr double kFieldGridPointsPerSMin = 3;
constexpr double kFieldBackDiffusionLevelMax = 0.01;
// The largest log10 of the relative cut-off below which a truncated grid leaves nodes out: at
// -3 the example's loadings move by 0.1 %, at -2 by 1 %, at -1 by 18 %, and from -0.1 up the
// grid leaves out the second species (its loading 0).
constexpr double kMaxLogGridCutOff = -3;

struct PhysRange {
  double lo;
  double hi;
  bool loOpen;  // the lower end itself is outside (Positive)
  // The end is the limit a dialog or a run takes (kMaxSedimentationS, kMaxMolarMass ...), far
  // beyond the values the quantity takes: it bounds a value (a fit keeps its entries within it)
  // but gives the quantity no scale.
  bool loCap = false;
  bool hiCap = false;
  bool whole = false;  // whole numbers only (counts)
  bool orZero = false;  // 0 is a value too, beside the range (a setting 0 switches off)
  bool hiOpen = false;  // the upper end itself is outside (a confidence level below 1)
};

inline PhysRange PhysDomainRange(PhysDomain d) {
  const double inf = std::numeric_limits<double>::infinity();
  switch (d) {
    case PhysDomain::Positive:
      return {0.0, inf, true};
    case PhysDomain::NonNegative:
      return {0.0, inf, false};
    case PhysDomain::Fraction:
      return {0.0, 1.0, false};
    case PhysDomain::FrictionRatio:
      return {1.0, inf, false};
    case PhysDomain::ScatteringAngle:
      return {0.0, 180.0, true};
    case PhysDomain::RefractiveIndex:
      return {1.0, 3.0, false};
    case PhysDomain::LaserWavelength:
      return {0.0, 1e-3, true};
    case PhysDomain::Correlation:
      return {-1.0, 10.0, false};
    case PhysDomain::NodeAmount:
      return {0.0, kMaxModelSignal, false};
    case PhysDomain::GridStep:
      return {0.0, kMaxGridStep, true};
    case PhysDomain::Signal:
      return {-kMaxSignal, kMaxSignal, false};
    case PhysDomain::ScanWavelength:
      return {0.0, 1e5, true};
    case PhysDomain::ScanAbsorbance:
      return {-kMaxScanAbsorbance, kMaxScanAbsorbance, false};
    case PhysDomain::ScanFringes:
      return {-kMaxScanFringes, kMaxScanFringes, false};
    case PhysDomain::ScanCounts:
      return {-kMaxScanCounts, kMaxScanCounts, false};
    case PhysDomain::LagTime:
      return {kMinLagTime, kMaxLagTime, false};
    case PhysDomain::InjectionHeat:
    case PhysDomain::ThermogramPower:
      return {-kMaxInjectionHeat, kMaxInjectionHeat, false};
    case PhysDomain::MolarHeat:
      return {-kMaxMolarHeat, kMaxMolarHeat, false};
    case PhysDomain::MolarRatio:
      return {0.0, kMaxMolarRatio, false};
    case PhysDomain::ThermogramTime:
      return {-1e9, 1e9, false};
    case PhysDomain::SedimentationCoefficient:
      return {-kMaxSedimentationS, kMaxSedimentationS, false, true, true};
    case PhysDomain::MolarMass:
      return {kMinMolarMass, kMaxMolarMass, false, true, true};
    case PhysDomain::DiffusionCoefficient:
      return {0.0, kMaxDiffusion, false, false, true};
    case PhysDomain::GridSedimentation:
      return {0.0, kMaxSedimentationS, false, false, true};
    case PhysDomain::SpeciesFrictionRatio:
      return {1.0, kMaxFrictionRatio, false, false, true};
    case PhysDomain::LoadingConcentration:
      return {0.0, kMaxMicromolar, false, false, true};
    case PhysDomain::Micromolar:
      return {kMinMicromolar, kMaxMicromolar, false, true, true};
    case PhysDomain::LogAssociation:
      return {kMinLogConstant, kMaxLogAssociation, false};
    case PhysDomain::LogCooperativity:
      return {kMinLogConstant, kMaxLogCooperativity, false};
    case PhysDomain::LogAcidity:
      return {1.0, kMaxLogAssociation, false};
    case PhysDomain::DecimalLog:
      return {-kMaxDecimalLog, kMaxDecimalLog, false};
    case PhysDomain::ScaleExponent:
      return {0.0, 1.0, true};
    case PhysDomain::Stoichiometry:
      return {1.0, kMaxWholeCount, false, false, false, true};
    case PhysDomain::FirstStepStoichiometry:
      return {2.0, kMaxWholeCount, false, false, false, true};
    case PhysDomain::OligomerSize:
      return {2.0, 1e6, false, false, false, true};
    case PhysDomain::SegmentResolution:
      return {0.0, kMaxWholeCount, false, false, false, true};
    case PhysDomain::WholeNumber:
      return {-inf, inf, false, false, false, true};
    case PhysDomain::NoiseLevel:
      return {.lo = kMinNoise, .hi = kMaxSignal, .loOpen = false, .orZero = true};
    case PhysDomain::Pathlength:
      return {0.0, 100.0, true};
    case PhysDomain::RadialSpan:
      return {0.0, kMaxCellRadius, false};
    case PhysDomain::Radius:
      return {0.0, kMaxCellRadius, true};
    case PhysDomain::CellRadius:
      return {kMinCellRadius, kMaxCellRadius, false};
    case PhysDomain::PartialVolume:
      return {kMinPartialVolume, 5.0, false};
    case PhysDomain::Density:
      return {kMinDensity, 5.0, false};
    case PhysDomain::Viscosity:
      return {kMinViscosity, 1000.0, false};
    case PhysDomain::Celsius:
      return {-273.15, 1000.0, true};  // above absolute zero
    case PhysDomain::PH:
      return {0.0, 14.0, false};
    case PhysDomain::ConfidenceLevel:
      return {.lo = kMinConfidenceLevel, .hi = 1.0, .loOpen = false, .hiOpen = true};
    case PhysDomain::Centerpiece:
      return {.lo = 0.0, .hi = 6.0, .loOpen = false, .whole = true};
    case PhysDomain::Rotor:
      return {.lo = 0.0, .hi = 8.0, .loOpen = false, .whole = true};
    case PhysDomain::ExperimentNumber:
      return {.lo = 1.0, .hi = kMaxWholeCount, .loOpen = false, .whole = true};
    case PhysDomain::GridSize:
      return {.lo = kFieldGridSizeMin, .hi = kFieldGridSizeMax, .loOpen = false, .whole = true};
    case PhysDomain::GridPointsPerS:
      return {kFieldGridPointsPerSMin, kFieldGridSizeMax, false};
    case PhysDomain::BackDiffusionLevel:
      return {0.0, kFieldBackDiffusionLevelMax, false};
    case PhysDomain::StepBound:
      return {0.0, 100.0, true};
    case PhysDomain::MaxDcc:
      return {kFieldMaxDccMin, kFieldMaxDccMax, false};
    case PhysDomain::CorrectionLevel:
      return {.lo = 1.0, .hi = 3.0, .loOpen = false, .whole = true};
    case PhysDomain::LogCutOff:
      return {-30.0, kMaxLogGridCutOff, false};
    case PhysDomain::Extinction:
      return {0.0, kMaxMolarSignal, false};
    case PhysDomain::SignalChange:
      return {-kMaxMolarSignal, kMaxMolarSignal, false};
    case PhysDomain::DlsAmplitude:
      return {0.0, 10.0, true};
    case PhysDomain::SyringeMicromolar:
      return {.lo = kMinMicromolar, .hi = kMaxMicromolar, .loOpen = false, .loCap = true, .hiCap = true, .orZero = true};
    case PhysDomain::CorrectionFactor:
      return {0.0, 100.0, true};
    case PhysDomain::SurfaceConcentration:
      return {0.0, kMaxModelSignal, true};
    case PhysDomain::ItcCellVolume:
      return {kMinItcCellVolume, kMaxItcCellVolume, false};
    case PhysDomain::RotorSpeed:
      return {0.0, kMaxRotorSpeed, false};
    case PhysDomain::CoSoluteMillimolar:
      return {1e-6, 1e4, false};
    case PhysDomain::Microlitres:
      return {kMinMicrolitres, 1e5, false};
    case PhysDomain::Anisotropy:
      return {0.0, 1000.0, false};
    case PhysDomain::LaserPowerDrift:
    case PhysDomain::Signed:
      break;
  }
  return {-inf, inf, false};
}

// Whether `v` lies at or above the lower end `lo` (above it, `open`), and at or below the upper
// end `hi`. A value kept in a float whose float is the end's is the end: 0.01 is kept as
// 0.0099999998, which is the least v-bar, not one below it. (A value typed, 100000.004, is
// compared as it is.)
inline bool AtOrAbove(double v, double lo, bool open) {
  const bool same = std::isfinite(lo) && std::fabs(lo) <= 3.4028234663852886e38 &&
                    static_cast<double>(static_cast<float>(v)) == v &&
                    static_cast<float>(v) == static_cast<float>(lo);
  return open ? v > lo && !same : v >= lo || same;
}
inline bool AtOrBelow(double v, double hi, bool open) { return AtOrAbove(-v, -hi, open); }

// False for NaN and the infinities whatever the domain.
inline bool InPhysDomain(PhysDomain d, double v) {
  if (!std::isfinite(v)) return false;
  const PhysRange r = PhysDomainRange(d);
  if (r.orZero && v == 0) return true;
  // Counts are compared as they are: 2147483648 is no int, though its float is that of the
  // largest one.
  if (r.whole) return (r.loOpen ? v > r.lo : v >= r.lo) && v <= r.hi && v == std::floor(v);
  return AtOrAbove(v, r.lo, r.loOpen) && AtOrBelow(v, r.hi, r.hiOpen);
}

// ---- Typed numbers: what a number prompt takes ----
// A range of typed values: whole numbers (counts, slot numbers) or real values, each end open
// or closed. Whole ranges stay within what a long holds, so a typed count is compared as a
// double first and converted only once it is known to fit.
struct TypedRange {
  double lo;
  double hi;
  bool loOpen;
  bool hiOpen;
  bool whole;
  bool orZero = false;  // 0 is a value too, beside the range ("0 or from 1e-10 to 1e10")
};

constexpr TypedRange WholeRange(double lo, double hi) { return {lo, hi, false, false, true}; }
constexpr TypedRange RealRange(double lo, double hi, bool loOpen = false, bool hiOpen = false) {
  return {lo, hi, loOpen, hiOpen, false};
}
// A value stored in a float: within the float range.
constexpr double kTypedFloatMax = 3.4028234663852886e38;
inline TypedRange TypedRangeOf(PhysDomain d) {
  const PhysRange r = PhysDomainRange(d);
  return {std::fmax(r.lo, -kTypedFloatMax), std::fmin(r.hi, kTypedFloatMax), r.loOpen, r.hiOpen, r.whole, r.orZero};
}

// False for NaN and the infinities whatever the range.
inline bool InTypedRange(const TypedRange& r, double v) {
  if (!std::isfinite(v)) return false;
  if (r.orZero && v == 0) return true;
  if (r.whole) return v >= r.lo && v <= r.hi && v == std::floor(v);
  return AtOrAbove(v, r.lo, r.loOpen) && AtOrBelow(v, r.hi, r.hiOpen);
}

// The value of `r` nearest to `v`, for a stored value beyond the range: held to the end it passed
// (whole ranges rounded first); a value between 0 and the lower end of a range that takes 0
// besides keeps meaning a value, so it takes the lower end. NaN where there is none: a value not
// finite, or below an open lower end.
inline double NearestInRange(const TypedRange& r, double v) {
  if (!std::isfinite(v)) return std::nan("");
  if (InTypedRange(r, v)) return v;
  if (r.whole) {
    v = std::nearbyint(v);
    return std::fmin(std::fmax(v, r.lo), r.hi);
  }
  if (r.orZero && v < 0 && r.lo > 0) return 0;
  if (!AtOrBelow(v, r.hi, r.hiOpen)) return r.hiOpen ? std::nan("") : r.hi;
  if (!AtOrAbove(v, r.lo, r.loOpen)) return r.loOpen ? std::nan("") : r.lo;
  return v;
}

// The one wording of a range, shared by prompts, dialog fields and file readers: "above 0 and
// at most 20", "from 0 to 14", "a whole number from 1 to 1000000", "0 or more", "strictly
// between 0 and 1", "a finite number", "0 or from 1e-10 to 1e+10". `unit` follows the last
// number ("180 degrees").
inline std::string RangeWords(const TypedRange& r, const char* unit = "") {
  if (r.orZero) {
    TypedRange rest = r;
    rest.orZero = false;
    return "0 or " + RangeWords(rest, unit);
  }
  const std::string u = *unit ? std::string(" ") + unit : std::string();
  auto num = [&u](double v, bool last = false) {
    char b[32];
    std::snprintf(b, sizeof b, "%.10g", v);
    return last ? b + u : std::string(b);
  };
  const bool noLo = r.lo <= -kTypedFloatMax, noHi = r.hi >= kTypedFloatMax;
  if (r.whole) {
    if (noLo && noHi) return "a whole number";
    if (noHi) return "a whole number of " + num(r.lo, true) + " or more";
    return "a whole number from " + num(r.lo) + " to " + num(r.hi, true);
  }
  if (noLo && noHi) return "a finite number";
  if (noHi) return r.loOpen ? "above " + num(r.lo, true) : num(r.lo, true) + " or more";
  if (noLo) return r.hiOpen ? "below " + num(r.hi, true) : num(r.hi, true) + " or less";
  if (r.loOpen && r.hiOpen) return "strictly between " + num(r.lo) + " and " + num(r.hi, true);
  if (r.loOpen) return "above " + num(r.lo) + " and at most " + num(r.hi, true);
  if (r.hiOpen) return "at least " + num(r.lo) + " and below " + num(r.hi, true);
  return "from " + num(r.lo) + " to " + num(r.hi, true);
}

// The range after "must": "be above 0 and at most 20", "lie strictly between 0 and 1".
inline std::string TypedRangeText(const TypedRange& r, const char* unit = "") {
  const std::string words = RangeWords(r, unit);
  return (words.rfind("strictly ", 0) == 0 ? "lie " : "be ") + words;
}

// The unit a domain's range is worded with ("" for none).
inline const char* PhysDomainUnit(PhysDomain d) {
  switch (d) {
    case PhysDomain::ScatteringAngle: return "degrees";
    case PhysDomain::LaserWavelength: return "(metres)";
    case PhysDomain::SedimentationCoefficient: return "S";
    case PhysDomain::MolarMass: return "g/mol";
    case PhysDomain::DiffusionCoefficient: return "(1e-7 cm^2/s)";
    case PhysDomain::LagTime: return "s";
    default: return "";
  }
}

// The domain in words, for a message naming a refused value ("must be above 0").
inline std::string PhysDomainText(PhysDomain d) { return RangeWords(TypedRangeOf(d), PhysDomainUnit(d)); }

// ---- The number fields of the dialogs ------------------------------------------------------
// A dialog field's quantity is a row of the table above: the dialogs, prompts, files and fits
// name one vocabulary of quantities, each with one range.
using FieldQuantity = PhysDomain;
// A dialog field's range is a typed range like a prompt's.
using FieldRange = TypedRange;

// The row's range as typed values (not narrowed to the float range: a stored double beyond it
// stays checkable).
inline FieldRange FieldQuantityRange(FieldQuantity q) {
  const PhysRange r = PhysDomainRange(q);
  return {r.lo, r.hi, r.loOpen, r.hiOpen, r.whole, r.orZero};
}

// Why `v` is no value of `q` ("must be above 0 and at most 20"), or "" when it is one.
inline std::string FieldQuantityFault(FieldQuantity q, double v) {
  if (!std::isfinite(v)) return "must be a finite number";
  if (q == PhysDomain::Rotor) return v == 0 || v == 4 || v == 8 ? "" : "must be 0, 4 or 8";
  const FieldRange r = FieldQuantityRange(q);
  if (InTypedRange(r, v)) return "";
  return "must " + TypedRangeText(r);
}

#endif  // TALVORN_KIT_PHYSDOMAIN_H
