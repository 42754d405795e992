// The effective-particle calculator's figure: the colour map of the chosen quantity with the
// phase-transition line, the equimolar line and a trajectory, its fifteen buttons, the clicks,
// the pointer read-out, the mouse-drawn sample series with its mixing plan, and the hand-over
// to the 3-D plot helper.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "kit/cwinplot.h"
#include "kit/screenbutton.h"
#include "kit/wincurve.h"
#include "kit/numberprompt.h"
#include "kit/winutil.h"
#include "kit/winvecmo.h"
#include "models/ept.h"
#include "parameters/globalparams.h"
#include "parameters/ormodels.h"
#include "platform/sys/process.h"
#include "platform/ui/ui.h"
#include "platform/ui/window.h"
#include "tools/mixplan.h"
#include "tools/ppmovie.h"
#include "tools/pppredict.h"
#include "tools/toolshell.h"

// Draws the calculator's figure and answers its buttons and clicks. MakePPPlot rebuilds the grid,
// curves and plot from global settings; the button actions change such settings, for example
// PPType or bPPCropConc, and call it again. bPPCursor and bPPCursorI are the movie and info modes
// that PPPlotAction consults when the plot is clicked. PPMouseTrajStart and PPMouseTrajEnd take
// the two ends of a drawn sample series and turn it into a mixing plan. Plot coordinates are log10
// of µM, which Totals converts back.
CWINPlot* pPPPlot = nullptr;
bool bShowPPPlot = false;
CScreenButton *pPPSvalueButton = nullptr, *pPPMvalueButton = nullptr, *pPPSwvalueButton = nullptr,
              *pPPSunvalueButton = nullptr, *pPPCompositionButton = nullptr,
              *pPPUndistFractButton = nullptr, *pPPBoundaryRatioButton = nullptr,
              *pPPConcInputButton = nullptr, *pPPParamInputButton = nullptr,
              *pPPCancelButton = nullptr, *pPPSaveToFileButton = nullptr,
              *pPPMovieButton = nullptr, *pPPExport3dButton = nullptr, *pPPInfoButton = nullptr,
              *pPPCropConcButton = nullptr;
bool bPPCursor = false;
bool bPPCursorI = false;

namespace {

using plat::gdi::RGB;
const char kCaption[] = "EFFECTIVE PARTICLE CALCULATOR";
// The fixed first argument the 3-D plot helper expects.
const char kHelperToken[] = "31415926";

// The curves are built on raw pointers to these vectors, and the vectors on the grid's arrays, so
// DeletePPPlot takes them down in that order: plot, curves, vectors, grid.
struct Figure {
  std::unique_ptr<CVector> trA, trB, eqA, eqB, gA, gB, ptA, ptB;
  std::unique_ptr<CCurve> tr, eq, grid, pt;
};
Figure fig;

std::unique_ptr<CVector> Wrap(float* arr, int n) {
  auto v = std::make_unique<CVector>();
  // The count is raised to at least 1 before the cast, since a negative one would turn into a huge
  // unsigned length.
  v->UseNRCArray(arr, unsigned(std::max(n, 1)), 1);
  return v;
}

// The buttons as data: pointer, texts, rows, when on at creation, colours (0: kit default).
struct ButtonRow {
  // Points at the global button pointer, so creation and deletion can run over the table and still
  // update the named globals.
  CScreenButton** button;
  const char* off;
  const char* on;
  int top, bottom;
  bool (*onAtCreation)();
  unsigned long background, onColour;
};
// Means that the kit's own colour is kept. It lies above the 24-bit range of RGB, so it cannot
// collide with a real colour, black included.
constexpr unsigned long kDefault = 0xFFFFFFFF;
// The lambdas read the globals when a button is created, not when this table is initialised, so
// buttons made anew after a movie show the current quantity and modes.
const ButtonRow kButtons[] = {
    {&pPPSvalueButton, "s-value of reaction boundary", nullptr, 50, 74, [] { return PPType == 1; }, kDefault, RGB(255, 150, 150)},
    {&pPPSunvalueButton, "s-value of undisturbed boundary", nullptr, 75, 99, [] { return PPType == 6; }, kDefault, RGB(255, 150, 150)},
    {&pPPCompositionButton, "composition of reaction boundary", nullptr, 100, 124, [] { return PPType == 2; }, kDefault, RGB(255, 150, 150)},
    {&pPPMvalueButton, "Mapp-value of reaction boundary", nullptr, 125, 149, [] { return PPType == 7; }, kDefault, RGB(255, 150, 150)},
    {&pPPUndistFractButton, "[Yundist/Ytot] of 2nd component", nullptr, 150, 174, [] { return PPType == 3; }, kDefault, RGB(255, 150, 150)},
    {&pPPBoundaryRatioButton, "signal ratio undist/total", nullptr, 178, 202, [] { return PPType == 4; }, RGB(175, 200, 200), RGB(255, 150, 150)},
    {&pPPSwvalueButton, "sw of both boundaries", nullptr, 203, 227, [] { return PPType == 5; }, RGB(175, 200, 200), RGB(255, 150, 150)},
    {&pPPConcInputButton, "new trajectories", "showing trajectories", 233, 257, [] { return bPPShowTrajectory; }, kDefault, kDefault},
    {&pPPCropConcButton, "crop to limits", "cropping", 258, 282, [] { return bPPCropConc; }, kDefault, kDefault},
    {&pPPParamInputButton, "new parameters", nullptr, 283, 307, [] { return false; }, kDefault, RGB(255, 150, 150)},
    {&pPPInfoButton, "show info", nullptr, 313, 337, [] { return bPPCursorI; }, RGB(175, 175, 200), RGB(150, 255, 150)},
    {&pPPMovieButton, "show movie", nullptr, 338, 362, [] { return bPPCursor; }, RGB(150, 150, 250), RGB(150, 255, 150)},
    {&pPPExport3dButton, "export 3d plot", nullptr, 363, 387, [] { return false; }, RGB(175, 175, 200), RGB(255, 150, 150)},
    {&pPPSaveToFileButton, "save data to file", nullptr, 391, 415, [] { return false; }, RGB(220, 220, 220), RGB(255, 150, 150)},
    {&pPPCancelButton, "cancel PP calculator", nullptr, 416, 441, [] { return false; }, RGB(150, 150, 150), RGB(255, 150, 150)},
};
CScreenButton** const kQuantityButtons[] = {&pPPSvalueButton,      &pPPSunvalueButton,
                                            &pPPCompositionButton, &pPPMvalueButton,
                                            &pPPUndistFractButton, &pPPBoundaryRatioButton,
                                            &pPPSwvalueButton};

void Show(CScreenButton* b, bool on) {
  // A missing button is ignored, so the actions and the mode switches also work after
  // PPKillButtons.
  if (!b) return;
  b->bonstate = on;
  b->DrawScreenButtonMetaFile();
  b->PlayButton(nullptr);
}

void QuantityButtonsOff() {
  for (CScreenButton** b : kQuantityButtons) Show(*b, false);
}

void ModesOff(ZEZIWindow* w) {
  PPMovieButtonSwitchOff(w);
  PPInfoButtonSwitchOff(w);
}

// Offers the current value as the default and writes the answer back only on acceptance; a
// cancelled prompt leaves *value as it was.
bool Ask(NumberPrompt row, float* value, const char* prompt) {
  float v = *value;
  if (!AskNumber(row, &v, *value, true, prompt, kCaption)) return false;
  *value = v;
  return true;
}

bool Yes(const std::string& q) { return plat::MessageBox(q, kCaption, plat::MB_YESNO) == plat::IDYES; }

// The format must hold exactly one conversion, for a double. Text beyond 399 characters is cut.
std::string Format(const char* format, double a) {
  char buf[400];
  std::snprintf(buf, sizeof buf, format, a);
  return buf;
}

}  // namespace

void PPSetupButtons(ZEZIWindow*) {
  for (const ButtonRow& r : kButtons) {
    // An existing button is skipped and keeps its on state, so MakePPPlot can call this on each
    // rebuild.
    if (*r.button) continue;
    auto* b = new CScreenButton;
    b->SetFrame(float(r.top), 30, float(r.bottom), 220);
    std::string off = r.off, on = r.on ? r.on : r.off;
    // The length passed includes the terminating zero.
    b->SetButtonText(off.data(), int(off.size()) + 1, on.data(), int(on.size()) + 1);
    if (r.background != kDefault) b->ButtonBackgroundColor = r.background;
    if (r.onColour != kDefault) b->ButtonBackgroundColorON = r.onColour;
    b->bonstate = r.onAtCreation();
    b->DrawScreenButtonMetaFile();
    b->PlayButton(nullptr);
    *r.button = b;
  }
}

void PPKillButtons() {
  for (const ButtonRow& r : kButtons) {
    delete *r.button;
    *r.button = nullptr;
  }
}

void DeletePPPlot(ZEZIWindow* w, bool bKillButtons) {
  delete pPPPlot;
  pPPPlot = nullptr;
  fig.tr.reset();
  fig.eq.reset();
  fig.grid.reset();
  fig.pt.reset();
  for (auto* v : {&fig.trA, &fig.trB, &fig.eqA, &fig.eqB, &fig.gA, &fig.gB, &fig.ptA, &fig.ptB})
    v->reset();
  // The grid goes last, after the curves and vectors that were wrapped round its arrays.
  PPReleaseGrid();
  if (bKillButtons) PPKillButtons();
  bShowPPPlot = false;
  ToolsRepaint(w);
}

void MakePPPlot(ZEZIWindow* w) {
  // Equality is resolved by raising the global SHetAB itself, for example from 4 to 4.001, so the
  // change outlasts this figure.
  if (bHetABC && (SHetAB == SHetB || SHetAB == SHetA)) {
    plat::MessageBox(
        "error - PP model not applicable here.\nsab must be greater than both sa and sb\n"
        "increasing sab by 0.001",
        kCaption, plat::MB_OK);
    SHetAB += 0.001f;
  }
  // Must come before PPBuildGrid, because DeletePPPlot also releases the grid and would otherwise
  // take the new one. The buttons are kept.
  if (pPPPlot) DeletePPPlot(w, false);
  PPBuildGrid();
  const bool haveTraj = (bPPShowTrajectory || bPPUserMouseTraj) && pATraj && pBTraj;
  // Keeps the small component on the x axis: with bSwitchAB the curves are built as (B, A), and
  // the ranges and labels at the end must be exchanged to match.
  const bool sw = bSwitchAB;
  fig.eqA = Wrap(pAEQM, nEQMpoints);
  fig.eqB = Wrap(pBEQM, nEQMpoints);
  fig.gA = Wrap(pAi, npptheo);
  fig.gB = Wrap(pBi, npptheo);
  fig.ptA = Wrap(pPhaseTransLineA, npp1d);
  fig.ptB = Wrap(pPhaseTransLineB, npp1d);
  fig.grid = sw ? std::make_unique<CCurve>(fig.gB.get(), fig.gA.get())
                : std::make_unique<CCurve>(fig.gA.get(), fig.gB.get());
  fig.pt = sw ? std::make_unique<CCurve>(fig.ptB.get(), fig.ptA.get())
              : std::make_unique<CCurve>(fig.ptA.get(), fig.ptB.get());
  fig.eq = std::make_unique<CCurve>(fig.eqA.get(), fig.eqB.get());
  if (haveTraj) {
    fig.trA = Wrap(pATraj, ntrPoints);
    fig.trB = Wrap(pBTraj, ntrPoints);
    fig.tr = sw ? std::make_unique<CCurve>(fig.trB.get(), fig.trA.get())
                : std::make_unique<CCurve>(fig.trA.get(), fig.trB.get());
  }
  pPPPlot = new CWINPlot;
  CWINPlot& p = *pPPPlot;
  p.SetFrame(PPPFRAMEtop, PPPFRAMEleft, PPPFRAMEbottom, PPPFRAMEright);
  // The grid has to be curve 0, since the colour density and the symbol settings below address it
  // by that index.
  p.AddCurve(fig.grid.get());
  p.AddColorDensity(0, pPPXi, 1, npptheo, false);
  p.AddColorDensityBar(50);
  if (bPPCropConc) p.SetColorDensityMinus1BlackON();
  p.AddColorDensityTicks();
  float lo, hi;
  if (const char* caption = PPTypeCaption(PPType)) {
    p.AddColorDensityBarCaption(0, -10, caption);
    // lo and hi are set only when PPTypeRange returns true; otherwise no fixed limits are handed
    // to the colour scale.
    if (PPTypeRange(PPType, &lo, &hi)) p.AddColorDensityFixMinMax(lo, hi);
  }
  p.SetSymbol(0, SOLIDSQUARE);
  if (nphasediagsym >= 0) p.SetSymbolSize(nphasediagsym);
  CWINPlot::ErrorBarCaption = int(std::floor(1.5 * p.GetSymbolSize()));
  if (haveTraj) {
    p.AddCurve(fig.tr.get());
    const int k = p.GetKurvenZahl() - 1;
    p.SetSymbol(k, bPPUserMouseTraj ? BOLDLINECIRCLES : BOLDLINE);
    p.SetCurveColor(k, RGB(0, 0, 0));
  }
  p.AddCurve(fig.eq.get());
  // The trajectory is optional, so the later curves are addressed from the end of the list: this
  // line is curve 1 without a trajectory and curve 2 with one.
  p.SetSymbol(p.GetKurvenZahl() - 1, DASH);
  p.SetCurveColor(p.GetKurvenZahl() - 1, RGB(100, 100, 100));
  p.AddCurve(fig.pt.get());
  p.SetSymbol(p.GetKurvenZahl() - 1, BOLDLINE);
  p.SetCurveColor(p.GetKurvenZahl() - 1, RGB(0, 0, 255));
  if (!sw) {
    p.SetRange(PPAmin, PPAmax, PPBmin, PPBmax);
    p.SetXLabel("log10([A]/uM) (small component)");
    p.SetYLabel("log10([B]/uM) (large component)");
  } else {
    p.SetRange(PPBmin, PPBmax, PPAmin, PPAmax);
    p.SetXLabel("log10([B]/uM) (small component)");
    p.SetYLabel("log10([A]/uM) (large component)");
  }
  p.MakeMetaFile();
  PPSetupButtons(w);
  bShowPPPlot = true;
  ToolsRepaint(w);
}

void PPPredictCommand(ZEZIWindow* w) {
  if (!bHetABC && !bHetABC2Site && !bHetABTrimer) return;
  PPType = 1;
  MakePPPlot(w);
}

// ---- the quantity group ----
namespace {

// Shared by the seven quantity buttons: ends the click modes, asks for extinction coefficients
// where the quantity depends on them, then moves the highlight and redraws.
void QuantityAction(ZEZIWindow* w, int type, CScreenButton* button) {
  ModesOff(w);
  if (type == 4 || type == 5) {
    float e = PPExtA;
    if (AskNumber(NumberPrompt::ExtinctionCoefficient, &e, PPExtA, true, "molar extinction coefficient of A", kCaption))
      PPExtA = e;
    else
      bPPShowTrajectory = false;
    e = PPExtB;
    if (AskNumber(NumberPrompt::ExtinctionCoefficient, &e, PPExtB, true, "molar extinction coefficient of B", kCaption))
      PPExtB = e;
    else
      bPPShowTrajectory = false;
  }
  if (type == 7 && !bHetABC) return;
  if (PPType == type) {
    // The quantity is unchanged, but the coefficients may just have been edited, so types 4 and 5
    // are redrawn. For the other types a second click has nothing to update.
    if (type == 4 || type == 5) MakePPPlot(w);
    return;
  }
  for (CScreenButton** b : kQuantityButtons) Show(*b, *b == button);
  PPType = type;
  MakePPPlot(w);
}

}  // namespace

void PPSvalueButtonAction(ZEZIWindow* w) { QuantityAction(w, 1, pPPSvalueButton); }
void PPSunvalueButtonAction(ZEZIWindow* w) { QuantityAction(w, 6, pPPSunvalueButton); }
void PPCompositionButtonAction(ZEZIWindow* w) { QuantityAction(w, 2, pPPCompositionButton); }
void PPMvalueButtonAction(ZEZIWindow* w) { QuantityAction(w, 7, pPPMvalueButton); }
void PPUndistFractButtonAction(ZEZIWindow* w) { QuantityAction(w, 3, pPPUndistFractButton); }
void PPBoundaryRatioButtonAction(ZEZIWindow* w) { QuantityAction(w, 4, pPPBoundaryRatioButton); }
void PPSwvalueButtonAction(ZEZIWindow* w) { QuantityAction(w, 5, pPPSwvalueButton); }

// ---- the other buttons ----
void PPConcInputButtonAction(ZEZIWindow* w) {
  ModesOff(w);
  if (bPPShowTrajectory) {
    if (pPPConcInputButton) Show(pPPConcInputButton, !pPPConcInputButton->bonstate);
    MakePPPlot(w);
    bPPShowTrajectory = false;
    bPPUserMouseTraj = false;
    MakePPPlot(w);
    return;
  }
  // Needed here because GetPPPlotInput returns early when the previous trajectory is reused,
  // without clearing the flag itself.
  bPPUserMouseTraj = false;
  QuantityButtonsOff();
  if (CScreenButton* b = pPPConcInputButton) {
    b->ButtonBackgroundColorON = RGB(255, 150, 150);
    Show(b, true);
  }
  GetPPPlotInput(w);
  if (CScreenButton* b = pPPConcInputButton) {
    b->ButtonBackgroundColorON = RGB(230, 230, 230);
    Show(b, false);
  }
  QuantityButtonsOff();
  MakePPPlot(w);
}

void PPCropConcButtonAction(ZEZIWindow* w) {
  ModesOff(w);
  if (bPPCropConc) {
    if (pPPCropConcButton) Show(pPPCropConcButton, !pPPCropConcButton->bonstate);
    bPPCropConc = false;
    MakePPPlot(w);
    MakePPPlot(w);
    return;
  }
  QuantityButtonsOff();
  unsigned long oldOn = 0;
  if (CScreenButton* b = pPPCropConcButton) {
    // The usual on colour is saved, replaced by a stronger red while the prompts are open, and put
    // back below.
    oldOn = b->ButtonBackgroundColorON;
    b->ButtonBackgroundColorON = RGB(255, 50, 50);
    Show(b, true);
  }
  // A cancelled prompt yields false, so cropping stays off and the button follows the result, not
  // the click.
  bPPCropConc = GetPPPlotCroppingInput(w);
  if (CScreenButton* b = pPPCropConcButton) {
    b->ButtonBackgroundColorON = oldOn;
    Show(b, bPPCropConc);
  }
  QuantityButtonsOff();
  MakePPPlot(w);
}

void PPParamInputButtonAction(ZEZIWindow* w) {
  ModesOff(w);
  Show(pPPParamInputButton, true);
  QuantityButtonsOff();
  ToolsOpenGlobalParameters(w);
  Show(pPPParamInputButton, false);
  QuantityButtonsOff();
  // Without this test, closing the parameter dialogue would bring up the figure and its buttons
  // even where no plot exists.
  if (bShowPPPlot || pPPPlot) MakePPPlot(w);
}

void PPInfoButtonAction(ZEZIWindow* w) {
  // Info and movie mode exclude each other, so each button switches the other mode off first. A
  // second click on the same button ends its own mode.
  PPMovieButtonSwitchOff(w);
  if (bPPCursorI) {
    PPInfoButtonSwitchOff(w);
    return;
  }
  Show(pPPInfoButton, true);
  plat::backend().setCursor(plat::Cursor::Cross);
  bPPCursorI = true;
}

void PPMovieButtonAction(ZEZIWindow* w) {
  if (!bHetABC) {
    plat::MessageBox("movies only implemented for A + B <--> AB model", "ERROR", plat::MB_OK);
    PPMovieButtonSwitchOff(w);
    return;
  }
  PPInfoButtonSwitchOff(w);
  if (bPPCursor) {
    PPMovieButtonSwitchOff(w);
    return;
  }
  Show(pPPMovieButton, true);
  plat::backend().setCursor(plat::Cursor::Cross);
  // Only arms the mode; the movie starts when PPPlotAction receives the next click in the plot.
  bPPCursor = true;
}

void PPExport3dButtonAction(ZEZIWindow* w) {
  ModesOff(w);
  if (!bHetABC) {
    plat::MessageBox("3d plots only implemented for A + B <--> AB model", "ERROR", plat::MB_OK);
    return;
  }
  plat::backend().setCursor(plat::Cursor::Wait);
  Show(pPPExport3dButton, true);
  // The result is not needed here, as ExportPPPlot reports its refusals and failures itself.
  ExportPPPlot(w);
  Show(pPPExport3dButton, false);
  plat::backend().setCursor(plat::Cursor::Arrow);
}

void PPSaveToFileButtonAction(ZEZIWindow* w) {
  ModesOff(w);
  Show(pPPSaveToFileButton, true);
  DelaySecs(0.1f);
  Show(pPPSaveToFileButton, false);
}

void PPCancelButtonAction(ZEZIWindow* w) {
  ModesOff(w);
  Show(pPPCancelButton, true);
  DelaySecs(0.1f);
  Show(pPPCancelButton, false);
  // Only the buttons are destroyed; the plot object stays in pPPPlot until the next MakePPPlot or
  // DeletePPPlot releases it.
  PPKillButtons();
  bShowPPPlot = false;
  ToolsRepaint(w);
}

void PPMovieButtonSwitchOff(ZEZIWindow*) {
  bPPCursor = false;
  plat::backend().setCursor(plat::Cursor::Arrow);
  Show(pPPMovieButton, false);
}

void PPInfoButtonSwitchOff(ZEZIWindow*) {
  bPPCursorI = false;
  plat::backend().setCursor(plat::Cursor::Arrow);
  Show(pPPInfoButton, false);
}

// ---- prompts ----
void GetPPPlotInput(ZEZIWindow*) {
  if (bPPPWasDoneOnce) {
    char q[400];
    std::snprintf(q, sizeof q,
                  "same trajectory as previously?\n(A from %f to %f uM, B from %f to %f uM)?",
                  PPPtrStartA, PPPtrEndA, PPPtrStartB, PPPtrEndB);
    if (Yes(q)) {
      bPPShowTrajectory = true;
      return;
    }
  }
  // The results of these prompts are ignored on purpose of flow: a cancelled one keeps its
  // previous value and the next is still asked.
  Ask(NumberPrompt::Concentration, &PPPtrStartA, "lowest uM conc of A (> 0.001)");
  // The axes are logarithmic, so zero has no place on them: an entry of 0 becomes 0.001, which
  // lies at -3.
  if (PPPtrStartA < 0.001f) PPPtrStartA = 0.001f;
  Ask(NumberPrompt::PositiveMicromolar, &PPPtrEndA, "highest uM conc of A");
  Ask(NumberPrompt::Concentration, &PPPtrStartB, "lowest uM conc of B (> 0.001)");
  if (PPPtrStartB < 0.001f) PPPtrStartB = 0.001f;
  Ask(NumberPrompt::PositiveMicromolar, &PPPtrEndB, "highest uM conc of B");
  bPPPWasDoneOnce = true;
  bPPShowTrajectory = true;
  bPPUserMouseTraj = false;
}

bool GetPPPlotCroppingInput(ZEZIWindow*) {
  if (bPPPCropWasDoneOnce && Yes("same limits as previously?")) return true;
  using N = NumberPrompt;
  // The prompts appear in this order. The first one cancelled ends the input with false, while
  // answers already accepted stay in their globals.
  struct {
    N row;
    float* value;
    const char* prompt;
  } prompts[] = {{N::MassConcentration, &PPCropAMinMgml, "lowest desired mg/ml conc of small partner"},
                 {N::StockMassConcentration, &PPCropAMaxMgml, "highest (stock) mg/ml conc of small partner"},
                 {N::ExtinctionCoefficient, &PPExtA, "molar extinction coefficient of small partner"},
                 {N::MassConcentration, &PPCropBMinMgml, "lowest desired mg/ml conc of large partner"},
                 {N::StockMassConcentration, &PPCropBMaxMgml, "highest (stock) mg/ml conc of large partner"},
                 {N::ExtinctionCoefficient, &PPExtB, "molar extinction coefficient of large partner"},
                 {N::Signal, &PPCropMinSig, "minimum signal"},
                 {N::Signal, &PPCropMaxSig, "maximum signal"},
                 {N::Pathlength, &PPPathlength, "optical pathlength"}};
  for (const auto& p : prompts)
    if (!Ask(p.row, p.value, p.prompt)) return false;
  // Set only after the last prompt is accepted. PPMouseTrajEnd also relies on it to take the two
  // stock concentrations as known and not ask for them again.
  bPPPCropWasDoneOnce = true;
  return true;
}

// ---- clicks ----
namespace {

void Totals(float x, float y, double* A, double* B) {
  *A = std::pow(10.0, double(bSwitchAB ? y : x));
  *B = std::pow(10.0, double(bSwitchAB ? x : y));
}

void StartMovie(ZEZIWindow* w, double A, double B) {
  // The calculator's buttons go before the movie takes over the window. SetupPPMovie returns when
  // the movie is over, and by then KillPPMovie has called MakePPPlot, which creates them again.
  PPKillButtons();
  bShowPPPlot = false;
  SetupPPMovie(w, float(A), float(B), float(PPKperMicroMolar()), SHetA, SHetB, SHetAB);
  ToolsRepaint(w);
}

}  // namespace

// Takes totals in µM and builds the text for the active model. With none of the three models
// active it returns an empty string, which PPPlotAction takes as nothing to do.
std::string PPPointReport(double A, double B) {
  const double K = PPKperMicroMolar();
  double a = 0, b = 0, ab = 0, abb = 0, abbb = 0, sreact, sw, sundist, sig, comp, mapp = 0;
  std::string species;
  if (bHetABC) {
    // The first argument selects the quantity, with the same numbers as PPType. Only this call
    // also collects the free and bound concentrations.
    sreact = PPPredictHetABC(1, A, B, K, SHetA, SHetB, SHetAB, &a, &b, &ab);
    sw = PPPredictHetABC(5, A, B, K, SHetA, SHetB, SHetAB, nullptr, nullptr, nullptr);
    sundist = PPPredictHetABC(6, A, B, K, SHetA, SHetB, SHetAB, nullptr, nullptr, nullptr);
    sig = PPPredictHetABC(4, A, B, K, SHetA, SHetB, SHetAB, nullptr, nullptr, nullptr);
    comp = PPPredictHetABC(2, A, B, K, SHetA, SHetB, SHetAB, nullptr, nullptr, nullptr);
    // This function is given mol/l, so concentrations shrink by 1e-6 and K grows by 1e6: 0.1 per
    // µM becomes 1e5 per M, and the product of K and a concentration is unchanged.
    mapp = MassReact_ABC(SHetA, AssocMassA, SHetB, AssocMassB, SHetAB, A * 1e-6, B * 1e-6, K * 1e6);
    char buf[300];
    std::snprintf(buf, sizeof buf,
                  "equilibrium species distribution:\na(free) = %.3f uM, \nb(free) = %.3f uM, \nab "
                  "complex = %.3f uM\n",
                  a, b, ab);
    species = buf;
  } else if (bHetABC2Site) {
    // The second constant is stored as a log10 ratio to the first: -1 makes K2 a tenth of K.
    const double K2 = K * std::pow(10.0, double(logKa2Ka1ratio));
    auto f = [&](int t, double* pa, double* pb, double* pab, double* pabb) {
      return PPPredictHetABBC(t, A, B, K, K2, SHetA, SHetB, SHetAB, SHetABB, pa, pb, pab, pabb);
    };
    sreact = f(1, &a, &b, &ab, &abb);
    sw = f(5, nullptr, nullptr, nullptr, nullptr);
    sundist = f(6, nullptr, nullptr, nullptr, nullptr);
    sig = f(4, nullptr, nullptr, nullptr, nullptr);
    comp = f(2, nullptr, nullptr, nullptr, nullptr);
    char buf[300];
    std::snprintf(buf, sizeof buf,
                  "equilibrium species distribution:\na(free) = %.3f uM, \nb(free) = %.3f uM, \nab "
                  "complex = %.3f uM,\nabb complex = %.3f uM",
                  a, b, ab, abb);
    species = buf;
  } else if (bHetABTrimer) {
    const double K2 = K * std::pow(10.0, double(logKa2Ka1ratiotrimer));
    // This ratio too refers to the first constant, not to K2.
    const double K3 = K * std::pow(10.0, double(logKa3Ka1ratio));
    auto f = [&](int t, double* pa, double* pb, double* pab, double* pabb, double* pabbb) {
      return PPPredictHetABBBC(t, A, B, K, K2, K3, SHetA, SHetB, SHetAB, SHetABB, SHetABBB, pa, pb,
                               pab, pabb, pabbb);
    };
    sreact = f(1, &a, &b, &ab, &abb, &abbb);
    sw = f(5, nullptr, nullptr, nullptr, nullptr, nullptr);
    sundist = f(6, nullptr, nullptr, nullptr, nullptr, nullptr);
    sig = f(4, nullptr, nullptr, nullptr, nullptr, nullptr);
    comp = f(2, nullptr, nullptr, nullptr, nullptr, nullptr);
    char buf[300];
    std::snprintf(buf, sizeof buf,
                  "equilibrium species distribution:\na(free) = %.3f uM, \nb(free) = %.3f uM, \nab "
                  "complex = %.3f uM,\nabb complex = %.3f uM,\nabbb complex = %.3f uM",
                  a, b, ab, abb, abbb);
    species = buf;
  } else {
    return std::string();
  }
  char buf[1200];
  std::string t;
  std::snprintf(buf, sizeof buf, "ctot(A) = %.3f uM, ctot(B) = %.3f uM\n", A, B);
  t += buf;
  t += species;
  std::snprintf(buf, sizeof buf,
                "\nweight-average:  sw = %.3f S, \nslow boundary: s-undist = %.3f S,\nfast boundary: "
                "s-react = %.3f S\n",
                sw, sundist, sreact);
  t += buf;
  t += Format("signal fraction undist/all boundaries = %.3f\n", sig);
  t += Format(bSwitchAB ? "molar ratio B/A (small/large) in reaction boundary = %.3f\n"
                        : "molar ratio A/B (small/large) in reaction boundary = %.3f\n",
              comp);
  if (bHetABC) t += Format("Mapp of the reaction boundary = %.0f\n", mapp);
  return t;
}

void PPPlotAction(float xclick, float yclick, ZEZIWindow* w) {
  double A, B;
  Totals(xclick, yclick, &A, &B);
  const std::string text = PPPointReport(A, B);
  if (text.empty()) return;
  // In info mode the report comes first; for the A + B model the click then still goes on to the
  // movie question.
  if (bPPCursorI) {
    plat::MessageBox(text, kCaption, plat::MB_OK);
    if (pPPPlot) pPPPlot->MakeMetaFile();
    ToolsRepaint(w);
  }
  if (!bHetABC) return;
  // With movie mode on, the first condition already holds and the question is skipped.
  if (bPPCursor || Yes("show movie of co-sedimentation pattern in reaction boundary?"))
    StartMovie(w, A, B);
}

void PPPlotActionDBL(float xclick, float yclick, ZEZIWindow* w) {
  if (!bHetABC) return;
  double A, B;
  Totals(xclick, yclick, &A, &B);
  // A double click starts the movie without asking, whatever mode is active.
  StartMovie(w, A, B);
}

// Scales client pixels to a 1000 by 1000 grid before the plot tests them: pixel 400 of 800 becomes
// 500. A window without area gives false and avoids the division by zero. Callers read x and y
// only on true.
bool PlotPointAtClientPixel(CWINPlot* plot, plat::gdi::Point point, float* x, float* y) {
  const plat::gdi::Size client = plat::MainWindow().ClientSize();
  return plot && client.cx > 0 && client.cy > 0 &&
         plot->CheckClickAction(std::floor(1000.0f * point.x / client.cx),
                                std::floor(1000.0f * point.y / client.cy), x, y);
}

void TextOnMainWindow(int x, int y, const std::string& text) {
  if (auto dc = plat::MainWindow().ClientDC()) dc->TextOut(x, y, text);
}

// Works directly on the global end points, in log10 units, where 0.2 is a factor of about 1.6.
// Returns true only if the user wants a Job series.
bool SnapTrajectoryAndAskJob(const char* caption) {
  auto yes = [caption](const char* q) { return plat::MessageBox(q, caption, plat::MB_YESNO) == plat::IDYES; };
  float& xs = bPPUserMouseXStart;
  float& ys = bPPUserMouseYStart;
  float& xe = bPPUserMouseXEnd;
  float& ye = bPPUserMouseYEnd;
  // An almost vertical line is made exactly vertical, which holds the component on the x axis
  // constant; the next line does the same for the y axis.
  if (std::fabs(xe - xs) < 0.2f && yes("make titration series?")) xe = xs;
  if (std::fabs(ye - ys) < 0.2f && yes("make titration series?")) ye = ys;
  // A constant molar ratio is a line of slope 1 on log axes. From (0, 0.5) to (1, 1.6) the offsets
  // 0.5 and 0.6 differ by 0.1, so on yes xe becomes 1.1.
  if (std::fabs((ye - xe) - (ys - xs)) < 0.2f && yes("make dilution series?")) xe = ye - (ys - xs);
  // A Job series needs one component to rise while the other falls. The strict comparisons rule
  // out a line that was just made vertical or horizontal.
  return ((xe > xs && ye < ys) || (xe < xs && ye > ys)) && yes("make Job series?");
}

void PPConcInfo(ZEZIWindow*, plat::gdi::Point point) {
  if (!bShowPPPlot || !pPPPlot || !bPPCursorI) return;
  // Blanks overwrite the last read-out once the pointer leaves the plot; the trailing blanks in
  // the format below likewise cover a longer earlier text.
  std::string text(69, ' ');
  float x, y;
  if (PlotPointAtClientPixel(pPPPlot, point, &x, &y)) {
    double A, B;
    Totals(x, y, &A, &B);
    char buf[200];
    std::snprintf(buf, sizeof buf, "ctot(A) = %.3f uM, ctot(B) = %.3f uM                     ", A, B);
    text = buf;
  }
  TextOnMainWindow(200, 50, text);
}

// ---- the mouse trajectory and its plan ----
void PPMouseTrajStart(float xclick, float yclick, ZEZIWindow*) {
  bPPUserMouseTraj = true;
  bPPUserMouseXStart = xclick;
  bPPUserMouseYStart = yclick;
  plat::backend().setCursor(plat::Cursor::Cross);
  // Makes PPConcInfo show the concentrations under the pointer while the line is being drawn;
  // PPMouseTrajEnd switches it off again.
  bPPCursorI = true;
}

void PPMouseTrajEnd(float xclick, float yclick, ZEZIWindow* w) {
  if (!bPPUserMouseTraj) {
    MakePPPlot(w);
    return;
  }
  plat::backend().setCursor(plat::Cursor::Arrow);
  bPPCursorI = false;
  bPPUserMouseXEnd = xclick;
  bPPUserMouseYEnd = yclick;
  // Equal ends mean a click without a drag, so the trajectory is dropped before any prompt
  // appears.
  if (bPPUserMouseXEnd == bPPUserMouseXStart && bPPUserMouseYEnd == bPPUserMouseYStart) {
    bPPUserMouseTraj = false;
    return;
  }
  if (!AskCount(NumberPrompt::PlanSamples, &PPUserMouseNSamples, std::max(2, PPUserMouseNSamples),
                "# of samples (>= 2)", kCaption)) {
    bPPUserMouseTraj = false;
    return;
  }
  // The chain stops at the first cancelled prompt and abandons the trajectory. The stock
  // concentrations are asked for only if the cropping prompts have not been completed before.
  if (!Ask(NumberPrompt::Microlitres, &PPSampleVolume, "standard sample volume") ||
      !Ask(NumberPrompt::MassConcentration, &PPUserMouse3MMThresholdMGML, "mg/ml conc threshold for 3 mm centerpieces (1/4 volume)") ||
      (!bPPPCropWasDoneOnce && (!Ask(NumberPrompt::StockMassConcentration, &PPCropAMaxMgml, "highest (stock) mg/ml conc of small partner") ||
                                !Ask(NumberPrompt::StockMassConcentration, &PPCropBMaxMgml, "highest (stock) mg/ml conc of large partner")))) {
    bPPUserMouseTraj = false;
    return;
  }
  // Runs before the sample loop, so the end points and the Job choice are settled when
  // GetPPSampleTrajConc is called.
  bPPWantJob = SnapTrajectoryAndAskJob(kCaption);

  std::vector<MixPlanRow> rows;
  float sumA = 0, sumB = 0;
  for (int i = 1; i <= PPUserMouseNSamples; ++i) {
    MixPlanRow r;
    float A = 0, B = 0;
    bool ok = GetPPSampleTrajConc(i, false, &A, &B);
    r.AuM = A;
    r.BuM = B;
    // µM times g/mol times 1e-6 is g/l, the same as mg/ml: 10 µM at 50000 g/mol gives 0.5.
    r.Amgml = float(A * AssocMassA * 1e-6);
    r.Bmgml = float(B * AssocMassB * 1e-6);
    float vol = PPSampleVolume;
    // One component above the threshold is enough to cut the sample to a quarter, for example from
    // 400 to 100 µl.
    if (r.Amgml > PPUserMouse3MMThresholdMGML || r.Bmgml > PPUserMouse3MMThresholdMGML) vol /= 4;
    // Mixing is tried only if the trajectory gave a concentration. A sample that cannot be made
    // keeps its row, marked as not possible, but adds nothing to the stock totals.
    ok = ok && MixABFromStock(r.Amgml, r.Bmgml, PPCropAMaxMgml, PPCropBMaxMgml, vol, &r.vA, &r.vB,
                              &r.vbuf);
    r.possible = ok;
    if (ok) {
      sumA += r.vA;
      sumB += r.vB;
    }
    rows.push_back(r);
  }
  const std::string text =
      ExperimentalPlanText(PPUserMouseNSamples, PPCropAMaxMgml, PPCropBMaxMgml, rows, sumA, sumB);
  const std::string path = ToolsWorkFolder() + "ExperimentalPlan.txt";
  if (!WriteAndShowExperimentalPlan(path, text)) return;  // the trajectory stays armed
  MakePPPlot(w);
}

// ---- the 3-D plot helper ----
bool ExportPPPlot(ZEZIWindow*) {
  if (!bHetABC) {
    plat::MessageBox("EPT plots only implemented for A+B<->AB model", "ERROR",
                     plat::MB_OK | plat::MB_ICONERROR);
    return false;
  }
  if (SHetB < SHetA) {
    plat::MessageBox("EPT plots only implemented for sA < sB (not sB < sA)", "ERROR",
                     plat::MB_OK | plat::MB_ICONERROR);
    return false;
  }
  const std::string helper = ToolsProgramFolder() + "bin/vorpelantix";
  // The helper receives its values by position: the token, the quantity number, then ten numbers
  // in the order listed below, so that order must not change.
  std::vector<std::string> argv = {helper, kHelperToken, std::to_string(PPType)};
  for (double v : {double(PPAmin), double(PPAmax), double(PPBmin), double(PPBmax),
                   PPKperMicroMolar(), double(PPSsmall), double(PPSlarge), double(PPScomplex),
                   double(PPExtA), double(PPExtB)})
    argv.push_back(Format("%e", v));
  const plat::ProcessResult r = plat::StartProcess(argv);
  if (!r.started) {
    plat::MessageBox("the 3d plot helper " + helper + " is not installed or could not be started" +
                         (r.error.empty() ? std::string() : ": " + r.error),
                     "ERROR", plat::MB_OK | plat::MB_ICONERROR);
    return false;
  }
  return true;
}
