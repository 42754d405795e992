#include "resources/menus.h"

#include <string>
#include <vector>

namespace {

using plat::MenuItem;
MenuItem C(const char* text, int id, bool checked = false) {
  MenuItem m = MenuItem::command(text, id);
  m.checked = checked;
  return m;
}
MenuItem S() { return MenuItem::separator(); }
MenuItem P(const char* text, std::vector<MenuItem> items) { return MenuItem::popup(text, std::move(items)); }

// The label of the F-statistics convention entry (591).
constexpr const char* kFStatLabel = "F-statistics after the 1992 Eq. 5 convention";

std::vector<MenuItem> FullDataPopup() {
  return {C("Load Experiment\t^E", 523), C("Save Experiment", 524),
          C("Save All Experiments\t^A", 548), C("Remove Experiment", 239), S(),
          C("&Load New Sedimentation Velocity Data\t^L", 200),
          C("Load New Sedimentation Equilibrium Data", 236),
          C("Load New Multi-Speed Equilibrium Data", 514), C("Load New DLS Data", 298),
          C("Load New AUC Isotherm Data", 735), C("Load New ITC Data", 905),
          C("Load New Surface Binding Equilibrium Data (Flow)", 936),
          C("Load New Competitive Surface Binding/Solution Equilibrium Data (Flow)", 166),
          C("Load New Steady-State Anisotropy Data", 167), C("Load New Spectroscopy Data", 176), S(),
          C("&Edit Data Files", 201), S(), C("&Save Fit Data\t^S", 203),
          C("save TI Noise in file", 252), S(),
          P("Model", {C("save current global parameters in file", 717),
                      C("read global parameters from file", 718),
                      C("save current global parameters as default", 715),
                      C("read default global parameters from file", 716), S(),
                      C("set current model as startup default", 801)}),
          S(), C("Update Current Configuration \t^U", 819),
          C("Save Current Configuration As \t^W", 803),
          C("Read Configuration From File \t^C", 804),
          C("Set Current Configuration As Startup Default", 802),
          C("Reset Default Configuration", 805), C("Copy All Data And Save As New Config", 928), S(),
          C("Exit", 230)};
}

std::vector<MenuItem> FullDisplayPopup() {
  return {C("Set Range", 207), C("Full Range", 208), C("Data Range\t^D", 517), C("Update", 257), S(),
          C("Zoom In 1 Data Set", 519), S(), C("Display 2d Isotherms", 1018), S(),
          C("Data Mark Size", 211), C("Continuous Color Temp", 971, true),
          C("Show Data", 232, true), C("Show Residuals", 209, true),
          C("Show Experiments Stacked", 671, true), C("Suppress Screen Redraw", 969),
          C("Show only every 4th IF scan", 343, true), C("Switch Order of Experiments", 956), S(),
          C("Subtract All Systematic Noise From Raw Data \t^N", 518),
          C("Restore Systematic Noise", 960), S(), C("Show Last Fit Info Again \t^O", 543), S(),
          C("Display Thermodynamic Information \t^T", 963), S(),
          P("Pretty Curves", {C("# of points in pretty curves", 496), C("distance factor", 497),
                              C("manual entry", 1085), C("force single curve in isotherms", 498)})};
}

std::vector<MenuItem> FullModelPopup() {
  return {
      C("Species Analysis", 198), C("Linear Fractional Boundary Model", 931), S(),
      C("Species Analysis with Mass Conservation Constraints", 522),
      C("Global Discrete Distribution", 513), S(),
      C("Hybrid Local Continuous Distribution and Global Discrete Species", 549),
      C("Hybrid Global Continuous Distribution and Global Discrete Species", 348),
      C("Multiwavelength Discrete/Continuous Distribution Analysis", 739),
      C("Monohromatic Multicomponent Fluorescence Distribution Analysis", 1022), S(),
      C("Single Nonideal Species", 521), S(), C("A (Single Species of Interacting System)", 906),
      C("A <-> A* (Single Species in Two Conformations)", 935), S(),
      C("Monomer-Dimer Self-Association", 197), C("Monomer-Trimer Self-Association", 229),
      C("Monomer-n-mer Self-Association", 539), C("Monomer-Dimer-Tetramer Self-Association", 228),
      C("Monomer-Tetramer-Octamer Self-Association", 540),
      C("Monomer-'m-mer'-'n-mer' Self-Association", 546),
      C("Two-step Isodesmic Self-Association", 563), S(), C("A+B <-> AB Hetero-Association", 267),
      C("A+B+B <-> {AB}+B <-> ABB; with 2 symmetric sites, macroscop K", 481),
      C("A+B+B <-> AB+B <-> BA + B <-> BAB; with 2 non-symmetric sites, microscop K", 357),
      C("A+B+B+B <-> AB+B+B <-> ABB+B <-> ABBB; with 3 symmetric sites, macroscop K", 175), S(),
      C("(A+A)+B+B forming complexes (AA), AB, (AA)B, (AA)BB; self-asso. A with 2 symmetric sites, "
        "macroscop K",
        683),
      C("(A+A)+(B+B) <-> A+AB+B <-> (AA)B+B <-> A+A(BB) <-> (AA)(BB); self-assoc A and B, "
        "macroscop K",
        684),
      C("(A+A)+(B+B) forming complexes (AA), (BB), AB, (AB)(AB); self-assoc w heterodimer of "
        "homodimers",
        340),
      S(), C("A+B+C <-> AB + C <-> AC + B; competing B and C for A", 358),
      C("A+B+C <-> AB + C <-> AC + B <-> ABC; triple complex", 888),
      C("A+B+B+C forming complexes AB, BA, BAB, BC, CB, BCB; competing A and C for B, microscop K",
        359),
      C("A+B+B+C forming complexes AB, BA, BAB, BC, CB, BCB; competing A and C for B, macroscopic "
        "K",
        553),
      C("A+B+B+C+C forming complexes AB, BA, BAB, AC, CA, CAC, BAC, CAB; competing B and C for 2 "
        "Sites on A, microscop K",
        395),
      C("A+B+B+C forming complexes AB, BA, BAB, AC, ABC, BAC, BABC; quadruple complex, microscop K",
        941),
      C("A+B+B+C+C forming complexes AB, BA, BAB, CB, CBA, ABC, CBAB, BABC, CBABC, quintuple "
        "complex, microsc. K",
        947),
      S(),
      C("Quad Ring: (A + B + C + D) <-> (A+B)+(C+D) <-> (D+A) + (B+C) <-> (ABC)+D <->... <-> ABCD",
        1084)};
}

std::vector<MenuItem> FullStatisticsPopup() {
  return {C("Automatic confidence interval search w projection method", 574),
          C("Critical chi-square for error surface projections", 882), C(kFStatLabel, 591), S(),
          C("Monte-Carlo for non-linear regression", 547),
          C("Monte-Carlo for MCMC SV analysis", 1081), S(),
          C("Generate 1-dimensional error surface projection", 577),
          C("Generate 2-dimensional error surface projection", 578), C("Covariance matrix", 541),
          S(), C("GMMA information matrix", 584), C("GMMA consistency matrix", 585),
          C("GMMA adjust weights", 595), C("GMMA examine weight range", 597), S(),
          P("Regularization", {C("MaxEnt", 295), C("Tikhonov-Phillips 2nd derivative", 294),
                               C("None", 542)}),
          S(), C("Integrate Distribution\t^I", 940)};
}

std::vector<MenuItem> FullOptionsPopup() {
  return {C("Set VBAR20", 218),
          P("Interaction Calculator",
            {C("Mass Action Law", 955), C("Species Population Plot", 550),
             C("Effective Particle Model Sedimentation Boundary Structure", 335),
             C("Effective Particle Movies", 334), S(),
             C("MSSV Condition and D-norm Calculator", 599), C("MCMC Condition Calculator", 1032),
             S(), C("Ebel B-v Plot of Detergent Binding from Density Contrast SV", 1020), S(),
             C("Pipetting Planner", 1082)}),
          P("Loading Options", {C("Don't Load Spikes", 247, true),
                                C("Check VUZ/I Scan Timestamps", 600, true), S(),
                                C("Subtract Reference Titration for ITC", 598), S(),
                                C("Display Local RMS Errors", 883)}),
          P("Fitting Options", {C("Fit &M and s", 217, true), C("Marquardt-Levenberg", 818),
                                C("Simplex", 959, true), C("Simulated Annealing", 958), S(),
                                C("Save Fit Trajectory", 552)}),
          // Alt+G opens the Lamm options (Ctrl+G runs the GUSSI export), so that is what it shows.
          C("Lamm Equation Options\tAlt+G", 711), C("Compute With Multiple Threads", 130),
          C("Sounds", 131), C("Save Preferences", 133), S(), C("Groups", 596)};
}

}  // namespace

plat::MenuBar LoadMenuMENU1() {
  plat::MenuBar bar;
  bar.name = "MENU_1";
  bar.popups = {
      P("&Data", FullDataPopup()),
      P("&Copy", {C("Copy &Data Table", 258), C("Copy &Fit Data Table", 259),
                  C("Copy Distribution Table", 274), C("Copy Prior Table", 127),
                  C("Copy &Residuals Table", 260), C("Copy &TI Noise Table", 262),
                  C("Copy &RI Noise Table", 261), S(), C("Copy Current Config. To Clipboard", 964),
                  C("Paste Config. From Clipboard \t^V", 965)}),
      P("D&isplay", FullDisplayPopup()),
      P("M&odel", FullModelPopup()),
      C("&Global Parameters", 212),
      P("Concentrations", {C("&Concentrations (indep + associating species)", 515)}),
      C("&Experiment Parameters", 525),
      P("Run", {C("Global Run", 213), C("Single Experiment Run", 536)}),
      P("Fit", {C("&Global Fit\t^F", 215), C("&Single Experiment Fit", 516)}),
      P("Constraints", {C("Constraints On/Off", 587), C("Modify/Add New Constraint", 589),
                        C("List Constraints", 588), C("Reset All Constraints", 590)}),
      P("Statistics", FullStatisticsPopup()),
      P("Generate", {C("ITC xp", 579), S(), C("Sedimentation Equilibrium xp", 581),
                     C("Sedimentation Velocity Boundary xp", 1012),
                     C("Sedimentation Velocity Isotherm xp", 1013), S(), C("Spectroscopy xp", 1015),
                     C("Steady-State Anisotropy xp", 1014), S(),
                     C("Surface Binding Steady-State xp", 1016), C("Surface Competition xp", 1017),
                     S(), C("Use Simulation Defaults", 1019)}),
      P("&Options", FullOptionsPopup()),
      P("Plot", {C("GUSSI data, fit & residuals", 592), C("GUSSI distribution", 593)}),
      P("&Help", {C("switch to Quben mode", 1036), C("Keyboard Shortcuts", 164),
                  C("&How to Get Help", 268), C("About", 221)}),
  };
  return bar;
}

namespace {

std::vector<MenuItem> QubenModelPopup() {
  return {
      C("A+B <-> AB Hetero-Association", 267),
      C("A+B+B <-> {AB}+B <-> ABB; with 2 symmetric sites, macroscop K", 481),
      C("A+B+B <-> AB+B <-> BA + B <-> BAB; with 2 non-symmetric sites, microscop K", 357),
      C("A+B+B+B <-> AB+B+B <-> ABB+B <-> ABBB; with 3 symmetric sites, macroscop K", 175), S(),
      C("(A+A)+B+B <-> A+AB+B <-> (AA)B+B <-> (AA)BB; self-associating A with 2 symmetric sites",
        683),
      C("(A+A)+(B+B) <-> A+AB+B <-> (AA)B+B <-> A+A(BB) <-> (AA)(BB); self-assoc A and B", 684),
      C("(A+A)+(B+B) <-> A+AB+B <-> (AB)(AB); self-assoc w heterodimer of homodimers", 340), S(),
      C("A+B+C <-> AB + C <-> AC + B; competing B and C for A", 358),
      C("A+B+B+C forming complexes AB, BA, BAB, BC, CB, BCB; competing A and C for B, microscop K",
        359),
      C("A+B+B+C forming complexes AB, BA, BAB, BC, CB, BCB; competing A and C for B, macroscopic "
        "K",
        553),
      C("A+B+B+C+C forming complexes AB, BA, BAB, AC, CA, CAC, BAC, CAB; competing B and C for 2 "
        "Sites on A, microscop K",
        395),
      C("A+B+C <-> AB + C <-> AC + B <-> ABC; triple complex", 888),
      C("A+B+B+C forming complexes AB, BA, BAB, AC, ABC, BAC, BABC; quadruple complex, microscop K",
        941),
      C("A+B+B+C+C forming complexes AB, BA, BAB, CB, CBA, ABC, CBAB, BABC, CBABC, quintuple "
        "complex, microsc. K",
        947),
      S(),
      C("Quad Ring: (A + B + C + D) <-> (A+B)+(C+D) <-> (D+A) + (B+C) <-> (ABC)+D <->... <-> ABCD",
        1084),
      S(), C("A + B <-> AB Hetero-Association Global Linked Co-Solvent Analysis", 567),
      C("A + B <-> AB Hetero-Association Global Temperature Variation Analysis", 568),
      C("A + B <-> AB Hetero-Association Global Proton Linkage Analysis", 569),
      C("A + B <-> AB Hetero-Association Global Buffer Ionization Enthalpy Analysis", 575)};
}

}  // namespace

plat::MenuBar LoadMenuMQUBEN() {
  plat::MenuBar bar;
  bar.name = "MQUBEN";
  bar.popups = {
      P("&Data", {C("Load New ITC Data", 905), S(), C("Exclude Titration Data Points", 566),
                  C("Subtract Reference Titration for ITC", 598), S(),
                  C("Load Experiment\t^E", 523), C("Save Experiment", 524),
                  C("Save All Experiments\t^A", 548), C("Remove Experiment", 239), S(),
                  C("update current configuration \t^U", 819),
                  C("save current configuration as \t^W", 803),
                  C("read configuration from file \t^C", 804),
                  C("copy all data and save as new config", 928), S(), C("Exit", 230)}),
      P("&Copy", {C("Copy &Data Table", 258), C("Copy &Fit Data Table", 259),
                  C("Copy &Residuals Table", 260), S(),
                  C("Copy Individual Heat Contribution", 129)}),
      P("D&isplay", {C("Set Range", 207), C("Full Range", 208), C("Data Range", 517),
                     C("Update", 257), S(), C("Zoom In 1 Data Set", 519), C("Data Mark Size", 211),
                     C("Switch Order of Experiments", 956), S(), C("Show Last Fit Info Again", 543),
                     S(), C("Display Thermodynamic Information", 963), S(),
                     C("Show Individual Heat Contribution", 128)}),
      P("M&odel", QubenModelPopup()),
      C("&Global Parameters", 212),
      C("Experiment Parameters", 525),
      P("Run", {C("Global Run", 213), C("Single Experiment Run", 536)}),
      P("Fit", {C("&Global Fit", 215), C("&Single Experiment Fit", 516), S(),
                P("Constraints", {C("Constraints On/Off", 587), C("Modify/Add New Constraint", 589),
                                  C("List Constraints", 588), C("Reset All Constraints", 590)}),
                P("Fitting Options", {C("Marquardt-Levenberg", 818), C("Simplex", 959, true),
                                      C("Simulated Annealing", 958), S(),
                                      C("Save Fit Trajectory", 552)})}),
      P("Statistics", {C("Automatic confidence interval search w projection method", 574),
                       C("Critical chi-square for error surface projections", 882),
                       C(kFStatLabel, 591), S(), C("Monte-Carlo for non-linear regression", 547),
                       C("Monte-Carlo for MCMC SV analysis", 1081), S(),
                       C("Generate 1-dimensional error surface projection", 577),
                       C("Generate 2-dimensional error surface projection", 578),
                       C("Covariance matrix", 541)}),
      P("&Options", {C("Generate", 579),
                     P("Interaction Calculator",
                       {C("Mass Action Law", 955), C("Species Population Plot", 550)}),
                     C("Use Simulation Defaults", 1019), C("Save Preferences", 133)}),
      C("Plot", 592),
      P("&Help", {C("switch to GMMA TALVORN mode", 1036), C("&Index", 249),
                  C("Keyboard Shortcuts", 164), C("&How to Get Help", 268), C("About", 221)}),
  };
  return bar;
}

plat::AcceleratorTable LoadAccelerators(int resourceId) {
  struct Row {
    const char* key;
    bool alt;
    int id;
    bool inQuben;
  };
  static const Row rows[] = {
      {"A", false, 548, true}, {"C", false, 804, true}, {"D", false, 517, true},
      {"E", false, 523, true}, {"F", false, 215, true}, {"G", false, 594, true},
      {"G", true, 711, false}, {"I", false, 940, false}, {"L", false, 200, false},
      {"M", true, 134, false}, {"N", false, 518, false}, {"O", false, 543, true},
      {"P", false, 212, true}, {"R", false, 213, true}, {"S", false, 203, true},
      {"T", false, 963, true}, {"U", false, 819, true}, {"V", false, 965, false},
      {"W", false, 803, false}, {"X", false, 525, true},
  };
  plat::AcceleratorTable t;
  if (resourceId != IDA_MENU1 && resourceId != IDA_MQUBEN) return t;
  t.resourceId = resourceId;
  for (const Row& r : rows) {
    if (resourceId == IDA_MQUBEN && !r.inQuben) continue;
    plat::Accelerator a;
    a.key = r.key;
    a.alt = r.alt;
    a.ctrl = !r.alt;
    a.id = r.id;
    t.entries.push_back(a);
  }
  return t;
}
