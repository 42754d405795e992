// Marker lines of the data plots: the decision on a dropped line (the experiment's positions
// and the limits that must stay consistent with them), the confirm and cancel buttons beside
// the drop point, and the glide of a released line.
#include <cmath>
#include <cstring>
#include <utility>

#include "experiments/xpcollection.h"
#include "kit/cwinplot.h"
#include "kit/glide.h"
#include "kit/nrutil.h"
#include "kit/screenbutton.h"
#include "kit/winutil.h"
#include "shell/mouse.h"
#include "shell/zeziwindow.h"

// Settles what becomes of a marker line dropped in a data plot. A bGrab flag tells which line it
// is, GrabPlotNumber which experiment, and TempLim and TempLimPixx hold its tentative radius and
// pixel. MouseDecelerate can let the line glide on and updates both; a button or key then leads to
// GrabLineConfirmBoxAction, which either redraws the old line or stores the new radius and brings
// dependent limits into line. A confirmed meniscus or bottom opens a second question, answered
// through the same function.
int GrabPlotNumber = 0;
bool bGrabMeniscus = false, bGrabBottom = false, bGrabFitLeftLim = false,
     bGrabFitRightLim = false, bGrabMinMeniscus = false, bGrabMaxMeniscus = false,
     bGrabMinBottom = false, bGrabMaxBottom = false;
int MeniscusRefpix = 0, BottomRefpix = 0, FitLeftLimRefpix = 0, FitRightLimRefpix = 0,
    MinMeniscusRefpix = 0, MaxMeniscusRefpix = 0, MinBottomRefpix = 0, MaxBottomRefpix = 0;
bool bGrabLine = false;
int bGrabPixPrecision = 2;
// True while the confirm and cancel buttons await an answer; EvChar then sends Enter and Tab to
// GrabLineConfirmBoxAction as yes and Esc as no.
bool bGrabLineWaitConfirm = false;
// Pixel of the tentative line; 0 means that there is none to erase.
int TempLimPixx = 0;
// Tells that a key pressed during the glide has already answered the question; cleared as a glide
// begins.
bool bMouseSlidingCaught = false;
bool bMouseCapturedByConcLinkButton = false;
// Second-stage flags: the meniscus or bottom is already stored, and the open question is whether
// its two limits move along with it.
bool bGrabAlongMeniscusLimits = false, bGrabAlongBottomLimits = false;
// Proposed places of the two limits while the second question is open. The bottom branch uses the
// same pair for MINBOTTOM and MAXBOTTOM, and 0 means that the limit is unset and stays so.
float TentativeMinMeniscus = 0.0f, TentativeMaxMeniscus = 0.0f;
bool bAltYesNoButton = false;
int YesNoButtonPosX = 0, YesNoButtonPosY = 0;

namespace {

constexpr plat::gdi::Color kWhite = plat::gdi::RGB(255, 255, 255);
// The plot engine's logical width: the single-precision 1.4 times 1000, unrounded.
const double kLogicalWidth = static_cast<double>(1.4f) * 1000.0;

// Slots count from 1. The result is null before the table exists, outside its range and for an
// empty entry, so callers must test it.
CExperiment* Slot(int i) {
  return (ppAllExperiments && i >= 1 && i <= iMaxExp) ? ppAllExperiments[i] : nullptr;
}

// limit rule L: the upper meniscus bound stays left of the left fit limit.
void RuleL(CExperiment& x) {
  // A left fit limit of 6.1 with MAXMENISCUS at 6.15 pulls the bound back to 6.099. Equal values
  // are left alone, and a 0 on either side means unset and switches the rule off.
  if (x.FitLeftLim > 0 && x.MAXMENISCUS > 0 && x.FitLeftLim < x.MAXMENISCUS)
    x.MAXMENISCUS = x.FitLeftLim - 0.001f;
}
// A meniscus or bottom limit moved along with its line from `line` to `to`. A limit of 0 is not
// set: it is not moved (0 marks it), so that the follow-up question never turns an unset limit
// into the displacement itself, a radius near 0 that would pin the line in a fit.
float Shifted(float limit, float line, float to) { return limit > 0 ? to - (line - limit) : 0.0f; }

// limit rule B: the lower bottom bound stays right of the right fit limit.
void RuleB(CExperiment& x) {
  // Mirror of RuleL: a right fit limit of 6.9 with MINBOTTOM at 6.85 pushes the bound out to
  // 6.901.
  if (x.FitRightLim > 0 && x.MINBOTTOM > 0 && x.FitRightLim > x.MINBOTTOM)
    x.MINBOTTOM = x.FitRightLim + 0.001f;
}

// Immediate feedback of a changed line: erased at its old pixel, drawn at its new one.
class LineFeedback {
 public:
  // Keeps references to the window and the experiment, so an instance must not outlive the call
  // that creates it.
  LineFeedback(ZEZIWindow& w, CExperiment& x, int n) : w_(w), x_(x), n_(n) {}
  int Pix(float v) const { return x_.pDataPlot ? w_.XLogToPix(x_.pDataPlot->RToX(v)) : 0; }
  void Move(float oldv, float newv, plat::gdi::Color c, bool dotted) {
    // Returning on equal values lets callers pass the values before and after a rule without first
    // asking whether the rule changed anything.
    if (!x_.pDataPlot || oldv == newv) return;
    w_.DrawVertLine(Pix(oldv), kWhite, n_);
    Draw(newv, c, dotted);
  }
  void Draw(float v, plat::gdi::Color c, bool dotted) {
    if (!x_.pDataPlot) return;
    if (dotted) w_.DrawDottedVertLine(Pix(v), c, n_);
    else w_.DrawVertLine(Pix(v), c, n_);
  }

 private:
  ZEZIWindow& w_;
  CExperiment& x_;
  int n_;
};

// Sets `field` to `value` with the line's feedback.
void Set(LineFeedback& fb, float& field, float value, plat::gdi::Color c, bool dotted) {
  const float old = field;
  // Stored before drawing, so the value changes even when the experiment has no plot to draw in.
  field = value;
  fb.Move(old, value, c, dotted);
}

// A limit pair kept in order: exchanged when the lower one lies above the upper one.
void Order(LineFeedback& fb, float& lo, float& hi, plat::gdi::Color c) {
  // Dropping one limit past its partner makes the two exchange roles: 6.2 and 6.0 become 6.0 and
  // 6.2.
  if (lo > hi) {
    const float lo0 = lo, hi0 = hi;
    std::swap(lo, hi);
    fb.Move(lo0, lo, c, true);
    fb.Move(hi0, hi, c, true);
  }
}

}  // namespace

void ZEZIWindow::GrabLineConfirmBoxAction(bool byesno) {
  bGrabLineWaitConfirm = false;
  CExperiment* xp = Slot(GrabPlotNumber);
  if (TempLimPixx != 0 && xp) DrawVertLine(TempLimPixx, kWhite, GrabPlotNumber);
  TempLimPixx = 0;
  if (GrabPlotNumber >= 1 && GrabPlotNumber <= 30) bSelectLim[GrabPlotNumber] = false;
  // The old buttons have to go before followUp runs, because SetupYesNoButtons creates a button
  // only where none exists and would otherwise keep the old text.
  CleanupYesNoButtons(true);

  if (!byesno) {
    // A no to the second question just drops its flag: the meniscus or bottom confirmed in the
    // first step stays stored.
    bGrabAlongMeniscusLimits = bGrabAlongBottomLimits = false;
    struct Kind {
      bool* flag;
      float CExperiment::*value;
      plat::gdi::Color color;
      bool dotted;
    };
    // Ties each grab flag to the stored radius and the look of its line. Dragging has changed
    // TempLim and not the stored value, so a cancelled line can be redrawn from it at its old
    // place.
    const Kind kinds[] = {
        {&bGrabMeniscus, &CExperiment::Meniscus, MeniscusColor, false},
        {&bGrabFitLeftLim, &CExperiment::FitLeftLim, FitLimColor, false},
        {&bGrabFitRightLim, &CExperiment::FitRightLim, FitLimColor, false},
        {&bGrabBottom, &CExperiment::Bottom, BottomColor, false},
        {&bGrabMinMeniscus, &CExperiment::MINMENISCUS, MaxMeniscusColor, true},
        {&bGrabMaxMeniscus, &CExperiment::MAXMENISCUS, MaxMeniscusColor, true},
        {&bGrabMinBottom, &CExperiment::MINBOTTOM, MaxMeniscusColor, true},
        {&bGrabMaxBottom, &CExperiment::MAXBOTTOM, MaxMeniscusColor, true}};
    for (const Kind& k : kinds) {
      if (!*k.flag) continue;
      *k.flag = false;
      TempLim = 0.0f;
      if (xp) LineFeedback(*this, *xp, GrabPlotNumber).Draw(xp->*k.value, k.color, k.dotted);
      break;
    }
    return;
  }

  // Which branch runs: the first flag set in this order.
  bool* const order[] = {&bGrabMeniscus,    &bGrabAlongMeniscusLimits, &bGrabBottom,
                         &bGrabAlongBottomLimits, &bGrabMinMeniscus, &bGrabMaxMeniscus,
                         &bGrabMinBottom,   &bGrabMaxBottom, &bGrabFitLeftLim,
                         &bGrabFitRightLim};
  bool* branch = nullptr;
  for (bool* f : order)
    if (*f) {
      branch = f;
      break;
    }
  // Cleared before the branch runs, so that after a meniscus or bottom move the flag raised by
  // followUp is the one the next call finds.
  if (branch) *branch = false;
  if (branch && xp) {
    CExperiment& x = *xp;
    LineFeedback fb(*this, x, GrabPlotNumber);
    const float t = TempLim;
    // Opens the second question. bAltYesNoButton is on just for the setup call, where it selects
    // the longer text and replaces the 0, 0 by the stored button position; the waiting flag was
    // cleared on entry and has to be raised again.
    auto followUp = [&](bool& along) {
      along = true;
      bAltYesNoButton = true;
      SetupYesNoButtons(0, 0);
      bAltYesNoButton = false;
      bGrabLineWaitConfirm = true;
    };
    if (branch == &bGrabMeniscus) {
      // Both proposals must be worked out before Meniscus is overwritten, since they keep each
      // limit's distance from the old line. With Meniscus 6.0, MAXMENISCUS 6.1 and a drop at 6.05,
      // the proposal is 6.05 - (6.0 - 6.1) = 6.15.
      TentativeMaxMeniscus = Shifted(x.MAXMENISCUS, x.Meniscus, t);
      TentativeMinMeniscus = Shifted(x.MINMENISCUS, x.Meniscus, t);
      Set(fb, x.Meniscus, t, MeniscusColor, false);
      TempLim = 0.0f;
      // The dropped line wins over its neighbours: with MAXMENISCUS at 6.1 and the left fit limit
      // at 6.12, a drop at 6.15 moves both to 6.15.
      if (x.Meniscus < x.MINMENISCUS) Set(fb, x.MINMENISCUS, x.Meniscus, MaxMeniscusColor, true);
      else if (x.Meniscus > x.MAXMENISCUS)
        Set(fb, x.MAXMENISCUS, x.Meniscus, MaxMeniscusColor, true);
      if (x.Meniscus > x.FitLeftLim) Set(fb, x.FitLeftLim, x.Meniscus, FitLimColor, true);
      const float m0 = x.MAXMENISCUS;
      RuleL(x);
      fb.Move(m0, x.MAXMENISCUS, MaxMeniscusColor, true);
      followUp(bGrabAlongMeniscusLimits);
    } else if (branch == &bGrabAlongMeniscusLimits) {
      if (TentativeMinMeniscus > 0) Set(fb, x.MINMENISCUS, TentativeMinMeniscus, MaxMeniscusColor, true);
      if (TentativeMaxMeniscus > 0) Set(fb, x.MAXMENISCUS, TentativeMaxMeniscus, MaxMeniscusColor, true);
      // The shift can carry MAXMENISCUS past the left fit limit, so RuleL has to follow it; the
      // old value is kept to erase the line at its former pixel.
      const float m0 = x.MAXMENISCUS;
      RuleL(x);
      fb.Move(m0, x.MAXMENISCUS, MaxMeniscusColor, true);
    } else if (branch == &bGrabBottom) {
      TentativeMaxMeniscus = Shifted(x.MAXBOTTOM, x.Bottom, t);
      TentativeMinMeniscus = Shifted(x.MINBOTTOM, x.Bottom, t);
      Set(fb, x.Bottom, t, BottomColor, false);
      TempLim = 0.0f;
      // Same precedence as for the meniscus, in the other direction: a drop at 7.0 with MINBOTTOM
      // at 7.1 and the right fit limit at 7.05 brings both to 7.0.
      if (x.Bottom < x.MINBOTTOM) Set(fb, x.MINBOTTOM, x.Bottom, MaxMeniscusColor, true);
      else if (x.Bottom > x.MAXBOTTOM) Set(fb, x.MAXBOTTOM, x.Bottom, MaxMeniscusColor, true);
      if (x.Bottom < x.FitRightLim) Set(fb, x.FitRightLim, x.Bottom, FitLimColor, true);
      const float b0 = x.MINBOTTOM;
      RuleB(x);
      fb.Move(b0, x.MINBOTTOM, MaxMeniscusColor, true);
      followUp(bGrabAlongBottomLimits);
    } else if (branch == &bGrabAlongBottomLimits) {
      if (TentativeMinMeniscus > 0) Set(fb, x.MINBOTTOM, TentativeMinMeniscus, MaxMeniscusColor, true);
      if (TentativeMaxMeniscus > 0) Set(fb, x.MAXBOTTOM, TentativeMaxMeniscus, MaxMeniscusColor, true);
      const float b0 = x.MINBOTTOM;
      RuleB(x);
      fb.Move(b0, x.MINBOTTOM, MaxMeniscusColor, true);
    } else if (branch == &bGrabMinMeniscus || branch == &bGrabMaxMeniscus) {
      Set(fb, branch == &bGrabMinMeniscus ? x.MINMENISCUS : x.MAXMENISCUS, t, MaxMeniscusColor,
          true);
      TempLim = 0.0f;
      // The order is restored before the comparison, which needs the bounds in their final roles.
      // With bounds 5.9 and 6.1 and Meniscus 6.0, dropping the lower bound at 6.2 gives bounds 6.1
      // and 6.2, and the meniscus follows to 6.1.
      Order(fb, x.MINMENISCUS, x.MAXMENISCUS, MaxMeniscusColor);
      if (branch == &bGrabMinMeniscus ? x.MINMENISCUS > x.Meniscus : x.MAXMENISCUS < x.Meniscus) {
        Set(fb, x.Meniscus, branch == &bGrabMinMeniscus ? x.MINMENISCUS : x.MAXMENISCUS,
            MeniscusColor, false);
      }
      const float m0 = x.MAXMENISCUS;
      RuleL(x);
      fb.Move(m0, x.MAXMENISCUS, MaxMeniscusColor, true);
    } else if (branch == &bGrabMinBottom || branch == &bGrabMaxBottom) {
      Set(fb, branch == &bGrabMinBottom ? x.MINBOTTOM : x.MAXBOTTOM, t, MaxMeniscusColor, true);
      TempLim = 0.0f;
      Order(fb, x.MINBOTTOM, x.MAXBOTTOM, MaxMeniscusColor);
      if (branch == &bGrabMinBottom ? x.MINBOTTOM > x.Bottom : x.MAXBOTTOM < x.Bottom)
        Set(fb, x.Bottom, branch == &bGrabMinBottom ? x.MINBOTTOM : x.MAXBOTTOM, BottomColor,
            false);
      const float b0 = x.MINBOTTOM;
      RuleB(x);
      fb.Move(b0, x.MINBOTTOM, MaxMeniscusColor, true);
    } else {  // a fit limit
      const bool left = branch == &bGrabFitLeftLim;
      Set(fb, left ? x.FitLeftLim : x.FitRightLim, t, FitLimColor, false);
      TempLim = 0.0f;
      Order(fb, x.FitLeftLim, x.FitRightLim, FitLimColor);
      float& moved = left ? x.FitLeftLim : x.FitRightLim;
      // A left limit dropped at 5.9 with the meniscus at 6.0 comes back to 6.0. A meniscus or
      // bottom of 0 is unset and restricts nothing.
      if (moved < x.Meniscus && x.Meniscus > 0) {
        Set(fb, moved, x.Meniscus, FitLimColor, false);
        fb.Draw(x.Meniscus, MeniscusColor, true);
      } else if (x.FitRightLim > x.Bottom && x.Bottom > 0) {
        Set(fb, x.FitRightLim, x.Bottom, FitLimColor, false);
        fb.Draw(x.Bottom, BottomColor, true);
      }
      const float m0 = x.MAXMENISCUS, b0 = x.MINBOTTOM;
      if (left) RuleL(x);
      RuleB(x);
      fb.Move(m0, x.MAXMENISCUS, MaxMeniscusColor, true);
      fb.Move(b0, x.MINBOTTOM, MaxMeniscusColor, true);
    }
  }
  if (xp) {
    // Done after any confirmed branch, because moving the meniscus or bottom can shift a fit limit
    // as well.
    xp->SetFitLeftLimIndices();
    xp->SetFitRightLimIndices();
  }
}

// ---- confirm buttons ----

void ZEZIWindow::SetupYesNoButtons(int x, int y) {
  if (bAltYesNoButton) {
    x = YesNoButtonPosX;
    y = YesNoButtonPosY;
  }
  static const char kAltText[] = "move fit limits, too?";
  const double L = std::strlen(kAltText);
  const double h = WindYExt * 18 * 0.001;
  // Both widths start from the 21 characters of the longer text: in a window 1400 pixels wide they
  // come to 126 for the second question and 52.5 for the first.
  const double w = (bAltYesNoButton ? L * 6 : L * 2.5) * WindXExt / 1400.0;
  // X and Y turn window pixels into the plot's logical units, about 1400 across and 1000 down; a
  // window without extent gives 0 instead of a division by zero.
  auto X = [&](double p) { return WindXExt > 0 ? p * kLogicalWidth / WindXExt : 0.0; };
  auto Y = [&](double p) { return WindYExt > 0 ? p * 1000.0 / WindYExt : 0.0; };
  double left, right;
  // Near the right edge the buttons go to the left of the point. Just below 1250 the wide pair
  // still ends near 1377, inside the 1400 units.
  if (X(x) >= 1250) {
    left = X(std::trunc(x - w));
    right = X(x - 1);
  } else {
    left = X(x + 1);
    right = X(std::trunc(x + w));
  }
  auto make = [&](double top, double bottom, const char* text) {
    auto* b = new CScreenButton;
    b->SetFrame(static_cast<float>(top), static_cast<float>(left), static_cast<float>(bottom),
                static_cast<float>(right));
    char buf[32];
    std::snprintf(buf, sizeof buf, "%s", text);
    const int n = static_cast<int>(std::strlen(buf));
    b->SetButtonText(buf, n, buf, n);
    b->ButtonBackgroundColorON = 0x9696FF;
    b->DrawScreenButtonMetaFile();
    return b;
  };
  // Existing buttons are reused as they are, so a new text or place takes effect only after
  // CleanupYesNoButtons. Confirm lies above the point, cancel below it.
  if (!pConfirmButton)
    pConfirmButton = make(Y(std::trunc(y - 1 - h)), Y(y - 1), bAltYesNoButton ? kAltText : "confirm");
  if (!pCancelButton) pCancelButton = make(Y(y), Y(std::trunc(y + h)), "cancel");
  YesNoButtonPosX = x;
  YesNoButtonPosY = y;
  pConfirmButton->PlayButton(this);
  pCancelButton->PlayButton(this);
}

// Can be called with no buttons up, since deleting null does nothing. The pointers must return to
// null because SetupYesNoButtons and YesNoButtonAction read them to tell whether buttons exist.
void ZEZIWindow::CleanupYesNoButtons(bool invalidate) {
  delete pConfirmButton;
  pConfirmButton = nullptr;
  delete pCancelButton;
  pCancelButton = nullptr;
  if (invalidate) host_.Invalidate();
}

void ZEZIWindow::YesNoButtonAction(bool yesno) {
  if (!pConfirmButton || !pCancelButton) return;
  (yesno ? pConfirmButton : pCancelButton)->PlayButton(this);
  // Leaves the played button on screen for a tenth of a second; the action that follows deletes
  // both buttons.
  DelaySecs(0.1f);
  GrabLineConfirmBoxAction(yesno);
}

// ---- glide of a released line ----

void ZEZIWindow::MouseDecelerate() {
  CExperiment* e = Slot(GrabPlotNumber);
  if (!e || !e->pDataPlot) return;
  CWINPlot& p = *e->pDataPlot;
  const int left = XLogToPix(p.XRMin), right = XLogToPix(p.XRMax);
  if (TempLimPixx < left || TempLimPixx > right) return;
  auto px = [&](float v) { return XLogToPix(p.RToX(v)); };
  // The glide's range starts as the visible plot and is narrowed on the sides where the grabbed
  // line has a neighbour: the left fit limit, for example, gets MAXMENISCUS and the right fit
  // limit as its ends.
  int lower = left, upper = right;
  if (bGrabMeniscus) upper = px(e->MINBOTTOM);
  else if (bGrabBottom) lower = px(e->MAXMENISCUS);
  else if (bGrabFitLeftLim) lower = px(e->MAXMENISCUS), upper = px(e->FitRightLim);
  else if (bGrabFitRightLim) lower = px(e->FitLeftLim), upper = px(e->MINBOTTOM);
  else if (bGrabMinMeniscus) upper = px(e->MAXMENISCUS);
  else if (bGrabMaxMeniscus) lower = px(e->MINMENISCUS), upper = px(e->FitLeftLim);
  else if (bGrabMinBottom) lower = px(e->FitRightLim), upper = px(e->MAXBOTTOM);
  else if (bGrabMaxBottom) lower = px(e->MINBOTTOM);

  int* xs = nullptr;
  float* dts = nullptr;
  int n = 0;
  if (!CalculateMouseTrajectory(&xs, &dts, &n, lower, upper, TempLimPixx) || !xs || !dts) return;
  int key = -1;
  bMouseSlidingCaught = false;
  // Both arrays run from 1 to n, as the free calls below also assume. Steps without a positive
  // duration are passed over.
  for (int i = 1; i <= n; ++i) {
    if (!(dts[i] > 0)) continue;
    int ch = 0;
    // Looked at before each timed step, so a key stops the line where it is; one other than Tab,
    // Enter or Esc ends the glide and leaves the question open.
    if (WinKbHitChar(&ch)) {
      key = ch;
      break;
    }
    DelaySecs(dts[i]);
    // Pixel and radius change together, so a confirmation after any step stores the place where
    // the line is seen.
    TempLimPixx = xs[i];
    TempLim = p.XToR(XPixToLog(xs[i]));
    InvertVertLine(xs[i], true, GrabPlotNumber);
  }
  free_ivector(xs, 1, n);
  free_vector(dts, 1, n);
  // The answer waits until the loop has ended and the arrays are freed; TempLim then holds the
  // last step reached, which a yes stores.
  if (key == 9 || key == 13) {
    bMouseSlidingCaught = true;
    GrabLineConfirmBoxAction(true);
  } else if (key == 27) {
    bMouseSlidingCaught = true;
    GrabLineConfirmBoxAction(false);
  }
}

void ZEZIWindow::CmMouseSlideToggle() { bMouseunidirbounce = !bMouseunidirbounce; }
