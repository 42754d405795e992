// The B-v figure on the screen: the arrays, the slider through the f/f0 grid, one recorded plot
// per f/f0, the nineteen buttons, the click report and the curve files.
#include "tools/ebelplot.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "evaluation/physconstants.h"
#include "kit/cwinplot.h"
#include "kit/nrutil.h"
#include "kit/screenbutton.h"
#include "kit/slider.h"
#include "kit/wincurve.h"
#include "kit/numberprompt.h"
#include "kit/winutil.h"
#include "kit/winvecmo.h"
#include "platform/sys/filefailure.h"
#include "platform/ui/ui.h"
#include "platform/ui/window.h"
#include "tools/pppredict.h"
#include "tools/toolshell.h"

// Builds an interactive figure with one recorded plot per f/f0 value and a slider that chooses
// among them. EbelPlotCommand replaces the figure object; SetupEbelPlot allocates the arrays, sets
// up slider and curves and calls RecalculateISOPPlot3d, which computes the curves and records
// plots 1 to nff0vals. From then on currentHMetaFilenumber ties the parts together: slider moves
// change it, while playback, click report and saving read it. Buttons edit the members behind the
// calculation and rebuild the figure on request.
CXEbelPlotFigure* pCEbelPlot = nullptr;

namespace {

using plat::gdi::RGB;

// The caller takes over the wrapper, but the array stays separate: it must outlive the wrapper and
// be freed on its own.
std::unique_ptr<CVector> WrapNew(float* arr, int n) {
  auto v = std::make_unique<CVector>();
  v->UseNRCArray(arr, unsigned(std::max(n, 1)), 1);
  return v;
}

struct ButtonSpec {
  int top, bottom;
  unsigned long colour;
  const char* normal;
  const char* pressed;
  const char* prompt;
  // Points to the float that the button shows and edits, so one handler serves the value buttons;
  // null marks a button without a value.
  float CXEbelPlotFigure::*member;
  NumberPrompt row;  // what the prompt takes
};
// Position matters: button k uses entry k - 1, and ISOPButtonActions treats k = 19 as the save
// button. A normal text with a member must contain exactly one floating-point conversion, because
// ISOPNameButtons passes it one double.
const ButtonSpec kButtons[19] = {
    {50, 74, RGB(240, 200, 200), "smin (H2O) = %.1f", "smin (H2O) = ?", "lower limit of s in H2O", &CXEbelPlotFigure::BV_SMINH, NumberPrompt::SLimit},
    {75, 99, RGB(240, 200, 200), "smax (H2O) = %.1f", "smax (H2O) = ?", "upper limit of s in H2O", &CXEbelPlotFigure::BV_SMAXH, NumberPrompt::SLimit},
    {100, 124, RGB(200, 200, 240), "smin (D2O) = %.1f", "smin (D2O) = ?", "lower limit of s in D2O", &CXEbelPlotFigure::BV_SMIND, NumberPrompt::SLimit},
    {125, 149, RGB(200, 200, 240), "smax (D2O) = %.1f", "smax (D2O) = ?", "upper limit of s in D2O", &CXEbelPlotFigure::BV_SMAXD, NumberPrompt::SLimit},
    {160, 184, RGB(200, 100, 100), "eta(H2O) = %.3f", "eta(H2O) = ?", "viscosity in H2O", &CXEbelPlotFigure::BV_ETAH, NumberPrompt::BufferViscosity},
    {185, 209, RGB(200, 100, 100), "rho(H2O) = %.3f", "rho(H2O) = ?", "density in H2O", &CXEbelPlotFigure::BV_RHOH, NumberPrompt::BufferDensity},
    {210, 234, RGB(100, 100, 200), "eta(D2O) = %.3f", "eta(D2O) = ?", "viscosity in D2O", &CXEbelPlotFigure::BV_ETAD, NumberPrompt::BufferViscosity},
    {235, 259, RGB(100, 100, 200), "rho(D2O) = %.3f", "rho(D2O) = ?", "density in D2O", &CXEbelPlotFigure::BV_RHOD, NumberPrompt::BufferDensity},
    {260, 284, RGB(100, 100, 200), "MD/M (prot) = %.4f", "MD/M (prot) = ?", "deuteration ratio of protein", &CXEbelPlotFigure::BV_MDMHPD, NumberPrompt::DeuterationMassRatio},
    {285, 309, RGB(100, 100, 200), "MD/M (bound)=%.4f", "MD/M (bound) = ?", "deuteration ratio of bound", &CXEbelPlotFigure::BV_MDMHDD, NumberPrompt::DeuterationMassRatio},
    {320, 344, RGB(200, 200, 200), "M (prot) = %.0f", "M (prot) = ?", "mass of protein", &CXEbelPlotFigure::BV_MPROT, NumberPrompt::MolarMass},
    {345, 369, RGB(200, 200, 200), "vbar (prot) = %.3f", "vbar (prot) = ?", "vbar of protein", &CXEbelPlotFigure::BV_VBARP, NumberPrompt::PartialSpecificVolume},
    {380, 404, RGB(150, 150, 150), "plot vbar(min) = %.3f", "vbar(min) = ?", "display vbar min", &CXEbelPlotFigure::BV_VPLOTMIN, NumberPrompt::AnyNumber},
    {405, 429, RGB(150, 150, 150), "plot vbar(max) = %.3f", "plot vbar(max) = ?", "display vbar max", &CXEbelPlotFigure::BV_VPLOTMAX, NumberPrompt::AnyNumber},
    {430, 454, RGB(150, 150, 150), "plot B(min) = %.3f", "plot B(min) = ?", "display B min", &CXEbelPlotFigure::BV_BPLOTMIN, NumberPrompt::AnyNumber},
    {455, 479, RGB(150, 150, 150), "plot B(max) = %.3f", "plot B(max) = ?", "display B max", &CXEbelPlotFigure::BV_BPLOTMAX, NumberPrompt::AnyNumber},
    {480, 504, RGB(150, 150, 150), "plot ff0(min) = %.1f", "plot ff0(min) = ?", "display ff0 min", &CXEbelPlotFigure::BV_FF0PLOTMIN, NumberPrompt::AnyNumber},
    {505, 529, RGB(150, 150, 150), "plot ff0(max) = %.1f", "plot ff0(max) = ?", "display ff0 max", &CXEbelPlotFigure::BV_FF0PLOTMAX, NumberPrompt::AnyNumber},
    {630, 654, RGB(200, 200, 200), "save data", "save data", nullptr, nullptr, NumberPrompt::AnyNumber},
};

void ShowButton(CScreenButton* b, bool on) {
  if (!b) return;
  b->bonstate = on;
  b->DrawScreenButtonMetaFile();
  b->PlayButton(nullptr);
}

}  // namespace

CXEbelPlotFigure::CXEbelPlotFigure()
    : IsoFRAMEtop(PPPFRAMEtop),
      IsoFRAMEbottom(PPPFRAMEbottom),
      IsoFRAMEleft(PPPFRAMEleft),
      IsoFRAMEright(PPPFRAMEright) {}

CXEbelPlotFigure::~CXEbelPlotFigure() { DeleteIsoPPlot3d(true); }

// Needs at least two points in both grids, since each step divides by the count minus 1. Both ends
// are included: 0.5 to 1.0 with 101 points advances by 0.005.
bool CXEbelPlotFigure::AllocateArrays() {
  if (bArraysAllocated) RemoveArrays();
  // The sizes are remembered for RemoveArrays, because free_vector and free_matrix must get the
  // bounds used here even if the members have changed since.
  allocNpoints_ = BV_npoints;
  allocNff0_ = nff0vals;
  allocNpoly_ = npolytot;
  fnpp1dIsoC = float(nff0vals);
  BV_vvec = vector(1, BV_npoints);
  for (int i = 1; i <= BV_npoints; ++i)
    BV_vvec[i] = BV_VPLOTMIN + float(i - 1) * (BV_VPLOTMAX - BV_VPLOTMIN) / float(BV_npoints - 1);
  ff0vec = vector(1, nff0vals);
  for (int k = 1; k <= nff0vals; ++k)
    ff0vec[k] = BV_FF0PLOTMIN + float(k - 1) * (BV_FF0PLOTMAX - BV_FF0PLOTMIN) / float(nff0vals - 1);
  BV_BsminHvec = vector(1, BV_npoints);
  BV_BsmaxHvec = vector(1, BV_npoints);
  BV_BsminDvec = vector(1, BV_npoints);
  BV_BsmaxDvec = vector(1, BV_npoints);
  // The wrappers look at the arrays instead of holding copies, so results written into the vectors
  // later reach the curves without rebuilding them.
  pvvec = WrapNew(BV_vvec, BV_npoints).release();
  psminHvec = WrapNew(BV_BsminHvec, BV_npoints).release();
  psmaxHvec = WrapNew(BV_BsmaxHvec, BV_npoints).release();
  psminDvec = WrapNew(BV_BsminDvec, BV_npoints).release();
  psmaxDvec = WrapNew(BV_BsmaxDvec, BV_npoints).release();
  psminHCurve = new CCurve(pvvec, psminHvec);
  psmaxHCurve = new CCurve(pvvec, psmaxHvec);
  psminDCurve = new CCurve(pvvec, psminDvec);
  psmaxDCurve = new CCurve(pvvec, psmaxDvec);
  sminHmat = matrix(1, nff0vals, 1, BV_npoints);
  smaxHmat = matrix(1, nff0vals, 1, BV_npoints);
  sminDmat = matrix(1, nff0vals, 1, BV_npoints);
  smaxDmat = matrix(1, nff0vals, 1, BV_npoints);
  polyv = vector(1, npolytot);
  polyB = vector(1, npolytot);
  pCpolyv = WrapNew(polyv, npolytot).release();
  pCpolyB = WrapNew(polyB, npolytot).release();
  ppolyCurve = new CCurve(pCpolyv, pCpolyB);
  bArraysAllocated = true;
  return true;
}

void CXEbelPlotFigure::RemoveArrays() {
  // Curves go first, then the vectors they use, then the arrays those wrap. Each pointer is
  // nulled, so a repeated call finds nothing to free.
  for (CCurve** c : {&psminHCurve, &psmaxHCurve, &psminDCurve, &psmaxDCurve, &ppolyCurve}) {
    delete *c;
    *c = nullptr;
  }
  for (CVector** v : {&pvvec, &psminHvec, &psmaxHvec, &psminDvec, &psmaxDvec, &pCpolyv, &pCpolyB}) {
    delete *v;
    *v = nullptr;
  }
  for (float** a : {&BV_vvec, &BV_BsminHvec, &BV_BsmaxHvec, &BV_BsminDvec, &BV_BsmaxDvec}) {
    if (*a) free_vector(*a, 1, allocNpoints_);
    *a = nullptr;
  }
  if (ff0vec) free_vector(ff0vec, 1, allocNff0_);
  ff0vec = nullptr;
  for (float*** m : {&sminHmat, &smaxHmat, &sminDmat, &smaxDmat}) {
    if (*m) free_matrix(*m, 1, allocNff0_, 1, allocNpoints_);
    *m = nullptr;
  }
  for (float** a : {&polyv, &polyB}) {
    if (*a) free_vector(*a, 1, allocNpoly_);
    *a = nullptr;
  }
  rowInVectors_ = 0;
  bArraysAllocated = false;
}

void CXEbelPlotFigure::ISOPKillButtons() {
  if (!ppISOPButtons) return;
  // The table has nISOPButtons + 1 slots with slot 0 unused, so the count must still be the one it
  // was allocated with. ISOPSetupButtons therefore calls this before setting the count.
  for (int k = 1; k <= nISOPButtons; ++k) delete ppISOPButtons[k];
  delete[] ppISOPButtons;
  ppISOPButtons = nullptr;
}

// With false only the arrays, wrappers and curves go, and SetupEbelPlot replaces slider and plot
// itself. With true the plot, slider, buttons and a held device context are released as well.
void CXEbelPlotFigure::DeleteIsoPPlot3d(bool bKillButtons) {
  RemoveArrays();
  if (bKillButtons) {
    delete pISOPPlot3d;
    pISOPPlot3d = nullptr;
    SliderActionStopMoving();
    delete pSlider;
    pSlider = nullptr;
    ISOPKillButtons();
  }
  bShowPlot = false;
}

int CXEbelPlotFigure::SliderIndex(float fraction) const {
  // Rounds to the nearest grid value: with 11 values a fraction of 0.26 gives floor(2.6 + 0.5) + 1
  // = 4. The clamp covers fractions outside 0 to 1.
  int index = int(std::floor((fnpp1dIsoC - 1) * fraction + 0.5f)) + 1;
  if (index < 1) index = 1;
  if (index > nff0vals) index = nff0vals;
  return index;
}

void CXEbelPlotFigure::SetupSlider(ZEZIWindow* w) {
  delete pSlider;
  pSlider = new CScreenSliderDiscreteValueButton;
  pSlider->SetRight();
  pSlider->SetFrame(float(IsoFRAMEtop - 68), float(IsoFRAMEleft + 100), float(IsoFRAMEtop - 50),
                    float(IsoFRAMEleft + 300));
  pSlider->ButtonBackgroundColor = RGB(200, 0, 200);
  char name[] = "ff0", unit[] = " ";
  pSlider->SetParamAndUnitName(name, unit, 1);
  pSlider->SetMinMaxValues(BV_FF0PLOTMIN, BV_FF0PLOTMAX, false);
  pSlider->SetDiscreteValueArray(nff0vals, ff0vec, false);
  // The inverse of SliderIndex: plot 6 of 11 puts the handle at 5 / 10 = 0.5. The plot number and
  // ff0vec must therefore be set before this method runs.
  pSlider->SetSliderFraction(float(currentHMetaFilenumber - 1) / (fnpp1dIsoC - 1));
  pSlider->DrawScreenSliderMetaFile();
  pSlider->PlaySlider(w);
  bSliderClicked = false;
}

void CXEbelPlotFigure::SetupEbelPlot(ZEZIWindow* w) {
  // false keeps the buttons, which EbelPlotCommand sets up only once and whose own actions call
  // this method.
  if (bShowPlot) DeleteIsoPPlot3d(false);
  AllocateArrays();
  fnpp1dIsoC = float(nff0vals);
  // Starts in the middle of the f/f0 grid: 11 values give floor(5.5) + 1 = 6.
  currentHMetaFilenumber = int(std::floor((fnpp1dIsoC - 1) * 0.5f + 0.5f)) + 1;
  SetupSlider(w);
  delete pISOPPlot3d;
  pISOPPlot3d = new CWINPlot3d;
  CWINPlot3d& p = *pISOPPlot3d;
  p.SetFrame(IsoFRAMEtop, IsoFRAMEleft, IsoFRAMEbottom, IsoFRAMEright);
  p.SetBackgroundWhite(true);
  p.AllocateAllMetaFiles(nff0vals);
  // The position in this table is also the curve's index in the plot, so symbol, colour and legend
  // stay matched.
  const struct {
    CCurve* c;
    SYMBOL s;
    unsigned long col;
    const char* legend;
  } curves[] = {{psminHCurve, BOLDLINE, RGB(150, 255, 150), "smin (H2O)"},
                {psmaxHCurve, BOLDLINE, RGB(0, 255, 0), "smax (H2O)"},
                {psminDCurve, BOLDLINE, RGB(150, 150, 255), "smin (D2O)"},
                {psmaxDCurve, BOLDLINE, RGB(0, 0, 255), "smax (D2O)"},
                {ppolyCurve, FILLEDPOLYGON, RGB(255, 0, 0), "possible region"}};
  for (int i = 0; i < 5; ++i) {
    p.AddCurve(curves[i].c);
    p.SetSymbol(i, curves[i].s);
    p.SetCurveColor(i, curves[i].col);
    p.AddLegendText(i, curves[i].legend);
  }
  p.LegendOn();
  RecalculateISOPPlot3d(w);
  bShowPlot = true;
}

// Refills the f/f0 grid, the plot range and the slider from the current members, then recomputes
// the curves. BV_vvec is not refilled here, so a changed v̄ range reaches the grid only through
// SetupEbelPlot, and the array sizes must be those of the last allocation.
bool CXEbelPlotFigure::RecalculateISOPPlot3d(ZEZIWindow* w) {
  plat::backend().setCursor(plat::Cursor::Wait);
  for (int k = 1; k <= nff0vals; ++k)
    ff0vec[k] = BV_FF0PLOTMIN + float(k - 1) * (BV_FF0PLOTMAX - BV_FF0PLOTMIN) / float(nff0vals - 1);
  if (pISOPPlot3d) pISOPPlot3d->SetRange(BV_VPLOTMIN, BV_VPLOTMAX, BV_BPLOTMIN, BV_BPLOTMAX);
  if (pSlider) {
    pSlider->SetMinMaxValues(BV_FF0PLOTMIN, BV_FF0PLOTMAX, false);
    pSlider->SetDiscreteValueArray(nff0vals, ff0vec, false);
    pSlider->SetSliderFraction(float(currentHMetaFilenumber - 1) / (fnpp1dIsoC - 1));
    pSlider->DrawScreenSliderMetaFile();
    pSlider->PlaySlider(w);
  }
  CalculateIsoPVec3d();
  // The plot's curves read the four vectors and the polygon arrays, so each plot needs its row
  // copied first, then the polygon worked out from it, then the recording. Afterwards the vectors
  // hold the last row, whichever plot is shown.
  for (int k = 1; k <= nff0vals; ++k) {
    CopyRowToVectors(k);
    CalculatePolygon(ff0vec[k]);
    if (pISOPPlot3d) pISOPPlot3d->MakeMetaFile(k);
  }
  plat::backend().setCursor(plat::Cursor::Arrow);
  ToolsRepaint(w);
  return true;
}

void CXEbelPlotFigure::ISOPNameButtons() {
  if (!ppISOPButtons) return;
  for (int k = 1; k <= nISOPButtons && k <= 19; ++k) {
    CScreenButton* b = ppISOPButtons[k];
    if (!b) continue;
    const ButtonSpec& s = kButtons[k - 1];
    char normal[100], pressed[100];
    // With BV_SMINH = 4.3 the first button reads "smin (H2O) = 4.3". The save button has no
    // member, so its text is taken as it is.
    if (s.member)
      std::snprintf(normal, sizeof normal, s.normal, double(this->*s.member));
    else
      std::snprintf(normal, sizeof normal, "%s", s.normal);
    std::snprintf(pressed, sizeof pressed, "%s", s.pressed);
    b->SetButtonText(normal, int(std::strlen(normal)) + 1, pressed, int(std::strlen(pressed)) + 1);
    b->DrawScreenButtonMetaFile();
  }
}

void CXEbelPlotFigure::ISOPSetupButtons(ZEZIWindow* w) {
  ISOPKillButtons();
  nISOPButtons = 19;
  ppISOPButtons = new CScreenButton*[nISOPButtons + 1]();
  for (int k = 1; k <= nISOPButtons; ++k) {
    auto* b = new CScreenButton;
    const ButtonSpec& s = kButtons[k - 1];
    b->SetFrame(float(s.top), 30, float(s.bottom), 220);
    b->ButtonBackgroundColor = s.colour;
    b->ButtonBackgroundColorON = RGB(255, 100, 100);
    b->bonstate = false;
    ppISOPButtons[k] = b;
  }
  // Naming also draws each button's metafile, so it has to come before the buttons are played.
  ISOPNameButtons();
  for (int k = 1; k <= nISOPButtons; ++k) ppISOPButtons[k]->PlayButton(w);
}

void CXEbelPlotFigure::ISOPButtonActions(int k, ZEZIWindow* w) {
  if (!ppISOPButtons || k < 1 || k > nISOPButtons) return;
  CScreenButton* b = ppISOPButtons[k];
  ShowButton(b, true);
  // Handled before any member access, because the last table entry has a null member pointer.
  if (k == 19) {
    ISOPSaveDataToFile(w);
    return;
  }
  const ButtonSpec& s = kButtons[k - 1];
  float v = this->*s.member;
  // The prompt works on a copy, so a cancelled entry leaves the member unchanged.
  if (AskNumber(s.row, &v, this->*s.member, true, s.prompt, "")) this->*s.member = v;
  ISOPNameButtons();
  ShowButton(b, false);
  // With No the new value is kept and shown on its button, while the recorded plots remain those
  // of the last calculation. With Yes the figure is rebuilt and the slider returns to the middle.
  if (plat::MessageBox("recalculate now?", "", plat::MB_YESNO) == plat::IDYES) SetupEbelPlot(w);
}

// Applies the formula of BV_VbarResidual directly to a clicked point, for both solvents at the
// f/f0 shown. It reads the H2O and D2O members themselves and leaves the working members
// untouched. At B = 0 the clicked v drops out: a mass ratio of 1, density 1.0, vbar 0.73 and M =
// 100000 give MbH = 27000.
void CXEbelPlotFigure::ClickReport(float v, float B, char* text, int nchar) {
  const float f = ff0vec ? ff0vec[currentHMetaFilenumber] : BV_FF0HYP;
  const float MbH = (BV_MDMHPH - BV_RHOH * BV_VBARP) * BV_MPROT + (BV_MDMHDH - BV_RHOH * v) * (BV_MPROT * B);
  const float MbD = (BV_MDMHPD - BV_RHOD * BV_VBARP) * BV_MPROT + (BV_MDMHDD - BV_RHOD * v) * (BV_MPROT * B);
  const float R = std::pow(3.0f / (4.0f * _PI_ * _AVOGADRO_) * (BV_MPROT * BV_VBARP + BV_MPROT * B * v),
                           0.3333333333f);
  const float sH = 1e15f * MbH / (6.0f * _PI_ * _AVOGADRO_ * BV_ETAH * f * R);
  const float sD = 1e15f * MbD / (6.0f * _PI_ * _AVOGADRO_ * BV_ETAD * f * R);
  std::snprintf(text, nchar,
                "vbar = %.3f ml/g, B = %.3f g/g, ff0 = %.2f  -> R = %.3e cm, Mb[H2O] = %.0f Da, "
                "s[H2O] = %.3f S, Mb[D2O] = %.0f Da, s[D2O] = %.3f S",
                v, B, f, R, MbH, sH, MbD, sD);
}

void CXEbelPlotFigure::ISOPPlotAction(float xclick, float yclick, ZEZIWindow*) {
  char text[400];
  ClickReport(xclick, yclick, text, sizeof text);
  plat::MessageBox(text, "", plat::MB_OK);
}

void CXEbelPlotFigure::ISOPlotActionDBL(float xclick, float yclick, ZEZIWindow* w) {
  ISOPPlotAction(xclick, yclick, w);
}

// Obtains the device context that ChangeISOPPlot3d draws into and holds it until
// SliderActionStopMoving. One left from before is released first; if the host gives none,
// HoldDCtmp stays null and no plot is drawn.
void CXEbelPlotFigure::SliderActionPrepareforMoving(ZEZIWindow*) {
  SliderActionStopMoving();
  plat::WindowHost& host = plat::MainWindow();
  std::unique_ptr<plat::gdi::DC> dc = host.ClientDC();
  if (!dc) return;
  const plat::gdi::Size client = host.ClientSize();
  plat::SetMainWindowMapping(*dc, client.cx, client.cy);
  HoldDCtmp = dc.release();
}

void CXEbelPlotFigure::SliderActionMove(ZEZIWindow* w, float fraction) {
  const int index = SliderIndex(fraction);
  // Movement within the same grid step changes nothing, so the plot is not replayed.
  if (index == currentHMetaFilenumber) return;
  currentHMetaFilenumber = index;
  if (pSlider) {
    pSlider->SetSliderFraction(float(index - 1) / (fnpp1dIsoC - 1));
    pSlider->DrawScreenSliderMetaFile();
    pSlider->PlaySlider(w);
  }
  ChangeISOPPlot3d(w);
}

// Sets a position in one call: the handle snaps to the grid, for example from 0.26 to 0.3 with 11
// values, and the plot is replayed even if the index is unchanged. A device context is obtained
// when none is held, and it is released at the end either way.
void CXEbelPlotFigure::SliderAction(ZEZIWindow* w, float fraction) {
  const int index = SliderIndex(fraction);
  currentHMetaFilenumber = index;
  if (pSlider) {
    pSlider->SetSliderFraction(float(index - 1) / (fnpp1dIsoC - 1));
    pSlider->DrawScreenSliderMetaFile();
  }
  if (!HoldDCtmp) SliderActionPrepareforMoving(w);
  ChangeISOPPlot3d(w);
  SliderActionStopMoving();
}

bool CXEbelPlotFigure::ChangeISOPPlot3d(ZEZIWindow*) {
  if (!HoldDCtmp || !pISOPPlot3d) return false;
  HMETAFILE h = pISOPPlot3d->GetHMetaFile3d(currentHMetaFilenumber);
  // The plots were recorded beforehand, so changing f/f0 replays one and calculates nothing.
  if (h) HoldDCtmp->PlayMetafile(*h);
  return true;
}

void CXEbelPlotFigure::SliderActionStopMoving() {
  delete HoldDCtmp;
  HoldDCtmp = nullptr;
}

bool CXEbelPlotFigure::ISOPSaveDataToFile(ZEZIWindow*) {
  if (!bArraysAllocated) return false;
  // The curves of the f/f0 shown, from its row of the matrices.
  const int k = std::clamp(currentHMetaFilenumber, 1, nff0vals);
  const struct {
    const char* name;
    float** mat;
  } files[] = {{"EbelPlot_sminH.txt", sminHmat},
               {"EbelPlot_smaxH.txt", smaxHmat},
               {"EbelPlot_sminD.txt", sminDmat},
               {"EbelPlot_smaxD.txt", smaxDmat}};
  const std::string folder = ToolsWorkFolder();
  for (const auto& f : files) {
    const std::string path = folder + f.name;
    std::FILE* out = std::fopen(path.c_str(), "w");
    if (!out) {
      // Fetched at once, before building the message can overwrite the error code.
      const std::error_code why = plat::LastError();
      plat::MessageBox(
          plat::FileFailureText("could not open file " + path + " for writing", path, plat::FileAccess::Write, why), "ERROR",
                       plat::MB_OK | plat::MB_ICONERROR);
      return false;
    }
    bool ok = true;
    for (int i = 1; i <= BV_npoints; ++i) {
      const float B = f.mat[k][i];
      // Points that ImplicitBVbarFun placed beyond the plot range are left out, so the four files
      // can differ in length. A failed write clears ok, but the remaining points are still
      // attempted.
      if (B >= BV_BPLOTMIN && B <= BV_BPLOTMAX)
        ok = std::fprintf(out, "%f \t %f\n ", BV_vvec[i], B) >= 0 && ok;
    }
    // fclose is evaluated first so the file is closed in either case, and its result counts
    // because buffered text may fail only when it is flushed.
    if (std::fclose(out) != 0 || !ok) {
      plat::MessageBox(plat::FileFailureText("could not write file " + path, path, plat::FileAccess::Write), "ERROR", plat::MB_OK | plat::MB_ICONERROR);
      return false;
    }
  }
  plat::MessageBox("please find files EbelPlot_sminH.txt, EbelPlot_smaxH.txt, EbelPlot_sminD.txt, "
                   "EbelPlot_smaxD.txt in folder " + folder,
                   "", plat::MB_OK);
  return true;
}

// The new object starts from its own initial values, so entries typed into the buttons of an
// earlier figure are not carried over.
void EbelPlotCommand(ZEZIWindow* w) {
  // The earlier figure goes first.
  delete pCEbelPlot;
  pCEbelPlot = new CXEbelPlotFigure;
  pCEbelPlot->SetupEbelPlot(w);
  pCEbelPlot->ISOPSetupButtons(w);
}
