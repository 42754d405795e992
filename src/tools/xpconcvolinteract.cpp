// What the user does with the concentration-volume explorer: trajectories (series, loading
// points, calorimetric designs), the read-outs, the mixing plan of three components, the buttons,
// the slicing-mode buttons and the bank of titration types.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "experiments/xperimnt.h"
#include "kit/cwinplot.h"
#include "kit/numberprompt.h"
#include "kit/screenbutton.h"
#include "kit/winutil.h"
#include "parameters/globalparams.h"
#include "parameters/ormodels.h"
#include "platform/ui/ui.h"
#include "tools/mixplan.h"
#include "tools/pppredict.h"
#include "tools/toolshell.h"
#include "tools/xpconcvol.h"
#include "tools/xpgenerate.h"

namespace {

// Closing the box in another way than with Yes counts as no, so callers may treat true as explicit
// consent.
bool Yes(const char* q, const char* caption = "") {
  return plat::MessageBox(q, caption, plat::MB_YESNO) == plat::IDYES;
}
void Note(const char* t) { plat::MessageBox(t, "", plat::MB_OK); }
// The prompt edits a copy, and the caller's variable changes only when AskNumber reports success.
// A cancelled prompt therefore leaves the old value, and the false return lets a chain of prompts
// stop.
bool Ask(NumberPrompt row, float* v, const char* prompt) {
  float x = *v;
  if (!AskNumber(row, &x, *v, true, prompt, "")) return false;
  *v = x;
  return true;
}
// Shows a molar value in micromolar and converts the answer back: 2e-5 M is offered as 20, and an
// answer of 35 is stored as 3.5e-5 M. On cancel the value stays as it was, and the caller isn't
// told.
void AskMicroMolar(float* molar, const char* prompt) {
  float v = *molar * 1e6f;
  if (AskNumber(NumberPrompt::Concentration, &v, v, true, prompt, "")) *molar = v * 1e-6f;
}
// Brings a button to a wanted state, whatever its present one, and ignores a null button. Drawing
// and playing happen even when the state doesn't change, because callers also use this to show a
// new text or colour.
void SetState(CScreenButton* b, bool on, ZEZIWindow* w) {
  if (!b) return;
  if (b->bonstate != on) b->ToggleState();
  b->DrawScreenButtonMetaFile();
  b->PlayButton(w);
}
// Indexed by component number, 0 to 2, in the same order as the concentration arrays and the
// syringe, cell and mix fields of the titration types.
const char kComp[3] = {'A', 'B', 'C'};

}  // namespace

// ---- read-outs ----
void CXConcVolumeIsotherm::ISOPPlotAction(float x, float y, ZEZIWindow*) {
  float A = 0, B = 0, C = 0, S = 0;
  CalculateDiscreteABCmolarFromXandY(x, y, currentHMetaFilenumber, &A, &B, &C, &S);
  char buf[300];
  std::snprintf(buf, sizeof buf, "ctot(A) = %.3f uM, ctot(B) = %.3f uM, ctot(C) = %.3f uM:   %.3e   ", A * 1e6,
                B * 1e6, C * 1e6, S);
  TextOnMainWindow(300, 10, buf);
}
void CXConcVolumeIsotherm::ISOPlotActionDBL(float x, float y, ZEZIWindow* w) { ISOPPlotAction(x, y, w); }

void CXConcVolumeIsotherm::ISOPConcInfo(ZEZIWindow* w, plat::gdi::Point point) {
  // The cursor read-out runs only while the figure is shown and bPPCursorI is set;
  // ISOPMouseTrajEnd clears that flag once a line is finished.
  if (!bShowISOPPlot || !pISOPPlot3d || !bPPCursorI) return;
  float x, y;
  if (PlotPointAtClientPixel(pISOPPlot3d, point, &x, &y))
    ISOPPlotAction(x, y, w);
  else
    TextOnMainWindow(300, 10, std::string(69, ' '));
}

void CXConcVolumeIsotherm::ISOPSaveDataToFile(ZEZIWindow*) { Note("not implemented yet"); }

// ---- trajectories ----
void CXConcVolumeIsotherm::ISOPMouseTrajStart(float x, float y, ZEZIWindow* w) {
  CXConcPlaneIsotherm::ISOPMouseTrajStart(x, y, w);
}

// Serves two purposes. While SE or SV loading points are picked, the point itself becomes the
// loading concentrations. Otherwise it acts only for a titration template, where the point is
// passed to ISOPMouseTrajEnd as a line of zero length. The two methods call each other, but on
// opposite values of the picking flags, so they can't loop.
void CXConcVolumeIsotherm::ISOPMouseTrajRDblClk(float x, float y, ZEZIWindow* w) {
  if (!bSEPickTrajectories && !bSVPickTrajectories) {
    if (!IsITCTemplate()) return;
    bISOPUserMouseTraj = true;
    bPPUserMouseXStart = x;
    bPPUserMouseYStart = y;
    // Without this flag ISOPMouseTrajEnd would take the equal start and end for a mere click and
    // discard the trajectory.
    bUserDoubleClickPassedThroughToTraj = true;
    ISOPMouseTrajEnd(x, y, w);
    return;
  }
  bISOPUserMouseTraj = true;
  float A = 0, B = 0, C = 0;
  CalculateABCmolarFromXandY(x, y, currentHMetaFilenumber, &A, &B, &C);
  // A zero total has no logarithm, so 999999 stands for it. Readers of the markers must test for
  // that number before raising 10 to it.
  auto lg = [](float v) { return v > 0 ? std::log10(v) : 999999.0f; };
  // In the picking modes the markers hold log10 of the molar loading concentrations; ITCDesign
  // fills the same members with plain molar values.
  AIsoTrajMarker = lg(A);
  BIsoTrajMarker = lg(B);
  CIsoTrajMarker = lg(C);
  char buf[300];
  std::snprintf(buf, sizeof buf, "cload(A) = %.3f uM, cload(B) = %.3f uM, cload(C) = %.3f uM                      ",
                A * 1e6, B * 1e6, C * 1e6);
  // Blanks go out first so that nothing of an earlier, longer read-out remains beside the new one.
  TextOnMainWindow(300, 10, std::string(69, ' '));
  TextOnMainWindow(300, 10, buf);
  ToolsRepaint(w);
}

// Finishes a drag: orders the two ends, drops an empty line, then lets SeriesDesign or ITCDesign
// ask for the details. Those methods return nothing and report a cancel by clearing
// bISOPUserMouseTraj, which is why the flag is tested again before the trajectory is drawn.
void CXConcVolumeIsotherm::ISOPMouseTrajEnd(float x, float y, ZEZIWindow* w) {
  if (bSEPickTrajectories || bSVPickTrajectories) {
    ISOPMouseTrajRDblClk(bPPUserMouseXStart, bPPUserMouseYStart, w);
    return;
  }
  if (!bISOPUserMouseTraj) {
    ToolsRepaint(w);
    return;
  }
  plat::backend().setCursor(plat::Cursor::Arrow);
  bPPCursorI = false;
  bPPUserMouseXEnd = x;
  bPPUserMouseYEnd = y;
  // The start gets the smaller x, and both coordinates are swapped together so the line itself
  // stays the same. A drag from (-5, -6) to (-7, -4) is stored as start (-7, -4) and end (-5, -6).
  if (bPPUserMouseXStart > bPPUserMouseXEnd) {
    std::swap(bPPUserMouseXStart, bPPUserMouseXEnd);
    std::swap(bPPUserMouseYStart, bPPUserMouseYEnd);
  }
  // A click without movement isn't a trajectory, unless it came through the double-click path,
  // where one point is enough for a titration.
  if (bPPUserMouseXStart == bPPUserMouseXEnd && bPPUserMouseYStart == bPPUserMouseYEnd &&
      !bUserDoubleClickPassedThroughToTraj) {
    bISOPUserMouseTraj = false;
    return;
  }
  bUserDoubleClickPassedThroughToTraj = false;
  // The axes alone don't fix the three concentrations, so the slice on which the line was drawn is
  // kept with it.
  PlayMouseTrajMetafile = currentHMetaFilenumber;
  if (IsITCTemplate())
    ITCDesign(w);
  else
    SeriesDesign(w);
  if (bISOPUserMouseTraj) {
    MakeMouseTraj(w);
    // x and y are still the point of release, whereas the stored end may have been exchanged with
    // the start above.
    if (IsITCTemplate() && pISOPPlot3d) PreviewITCTitration(w, pISOPPlot3d->RToX(x), pISOPPlot3d->ODToY(y));
  }
  ToolsRepaint(w);
}

// Collects the inputs of a dilution series one prompt after another and then writes the mixing
// plan. Cancelling a prompt drops the trajectory, but answers already accepted stay in their
// members and are offered as defaults next time.
void CXConcVolumeIsotherm::SeriesDesign(ZEZIWindow* w) {
  auto drop = [this] { bISOPUserMouseTraj = false; };
  // The default is raised to at least 2, since the count may still hold a smaller number from
  // earlier use.
  if (!AskCount(NumberPrompt::PlanSamples, &ISOPUserMouseNSamples, std::max(2, ISOPUserMouseNSamples),
                "# of samples (>= 2)", ""))
    return drop();
  if (!Ask(NumberPrompt::Microlitres, &PPSampleVolume, "standard sample volume")) return drop();
  // These are references, so straightening the line below changes the stored trajectory that is
  // drawn and sampled later.
  float& xs = bPPUserMouseXStart;
  float& ys = bPPUserMouseYStart;
  float& xe = bPPUserMouseXEnd;
  float& ye = bPPUserMouseYEnd;
  // A surface titration varies only the vertical coordinate. The line is made vertical at the
  // start's x and runs upwards, and only the stock of B is needed because the plan mixes B alone.
  if (SurfaceTitrationTemplate()) {
    xe = xs;
    if (ye < ys) std::swap(ys, ye);
    if (!Ask(NumberPrompt::StockMassConcentration, &PPCropBMaxMgml, "stock mg/ml conc of B")) return drop();
    bPPWantJob = false;
    ISOPrintTrajBOnlyMixInformation(w);
    return;
  }
  // The threshold decides in ISOPrintTrajMixInformation3d whether a sample gets a quarter of the
  // volume. For other data, or without a template, it is set to 1000 mg/ml so that ordinary
  // concentrations keep the full volume.
  if (pIsoTemplateXP && (pIsoTemplateXP->ExperimentType == ISOTHERM || pIsoTemplateXP->DataType == ABSORBANCE)) {
    if (!Ask(NumberPrompt::MassConcentration, &PPUserMouse3MMThresholdMGML, "mg/ml conc threshold for 3 mm centerpieces (1/4 volume)")) return drop();
  } else {
    PPUserMouse3MMThresholdMGML = 1000;
  }
  if (!Ask(NumberPrompt::StockMassConcentration, &PPCropAMaxMgml, "highest (stock) mg/ml conc of A") ||
      !Ask(NumberPrompt::StockMassConcentration, &PPCropBMaxMgml, "highest (stock) mg/ml conc of B") ||
      !Ask(NumberPrompt::StockMassConcentration, &PPCropCMaxMgml, "highest (stock) mg/ml conc of C"))
    return drop();
  // Must be settled before the plan is written, because bPPWantJob selects the formula by which
  // GetISOPSampleTrajConc3d places the samples.
  bPPWantJob = SnapTrajectoryAndAskJob("");
  ISOPrintTrajMixInformation3d(w);
}

// Turns the drawn line into a titration. The larger x and the larger y of the two ends give one
// set of totals, from which the syringe and cell concentrations are worked back; the user may then
// adjust them. An unknown type or fewer than two injections clears bISOPUserMouseTraj, so the
// caller draws nothing.
void CXConcVolumeIsotherm::ITCDesign(ZEZIWindow*) {
  const float xc = std::max(bPPUserMouseXStart, bPPUserMouseXEnd);
  const float yc = std::max(bPPUserMouseYStart, bPPUserMouseYEnd);
  float c[3];
  CalculateABCmolarFromXandY(xc, yc, currentHMetaFilenumber, &c[0], &c[1], &c[2]);
  AIsoTrajMarker = c[0];
  BIsoTrajMarker = c[1];
  CIsoTrajMarker = c[2];
  // Cleared first so that a ratio from an earlier design can't survive into a type that has no
  // such mixture.
  SimITCmixcellratio = SimITCmixcellratio2 = SimITCmixsyringeratio = 0;
  // The total injected volume as a fraction of the cell volume.
  const float T = SimITCtotinjfraction;
  // A plain type offers the mixed type that a non-zero third component calls for.
  struct Switch {
    // type is the plain type, absent the index of the component it leaves out, and to the mixed
    // type offered when that component is present after all.
    int type, absent, to, newCell;
    const char* q;
  };
  static const Switch kSwitch[] = {
      {1, 2, 11, -1, "C is non-zero: switch to A -> BC injection model?"},
      {2, 2, 7, -1, "C is non-zero: switch to B -> AC injection model?"},
      {3, 1, 12, -1, "B is non-zero: switch to C -> AB injection model?"},
      {4, 1, 11, 1, "B is non-zero: switch to A -> BC injection model?"},
      {5, 0, 7, 0, "A is non-zero: switch to B -> AC injection model?"},
      {6, 0, 12, 0, "A is non-zero: switch to C -> AB injection model?"},
  };
  // Each plain type has a single row, so at most one question is asked. With type 3 and B above
  // zero, for instance, the offer is type 12; a refusal keeps type 3.
  for (const Switch& s : kSwitch)
    if (SimITCtype == s.type && c[s.absent] > 0 && Yes(s.q)) {
      SimITCtype = s.to;
      break;
    }
  // Looked up only now, since the switch above may have changed the type.
  const ITCTitrationType* tt = ITCTitrationTypeOf(SimITCtype);
  if (!tt) {
    bISOPUserMouseTraj = false;
    return;
  }
  // Injecting the fraction T dilutes the syringe content, so its concentration has to be higher by
  // 1/T. With T = 0.2, a target of 20 uM in the cell needs 100 uM in the syringe. The cell
  // concentration is taken over directly.
  SimITCsyringconc = c[tt->syringe] / T;
  SimITCcellconc = c[tt->cell];
  // Mixtures are kept as a ratio to their main component. A main component of zero gives ratio 0
  // instead of a division by zero.
  auto ratio = [&](int mix, int of) { return c[of] > 0 ? c[mix] / c[of] : 0.0f; };
  if (tt->cellMix >= 0) SimITCmixcellratio = ratio(tt->cellMix, tt->cell);
  if (tt->syringeMix >= 0) SimITCmixsyringeratio = ratio(tt->syringeMix, tt->syringe);
  // Samples and injections are the same count here, so sample nb means the state after nb
  // injections.
  ISOPUserMouseNSamples = SimITCnInjections;
  if (SimITCnInjections < 2) {
    bISOPUserMouseTraj = false;
    return;
  }
  const float V = pIsoTemplateXP->ITCcellvolume;
  // Equal injections share the total volume: T = 0.2, a cell of 200 ul and 10 injections give 4 ul
  // each.
  SimITCInjVols = T * V / SimITCnInjections;
  const char s = kComp[tt->syringe], k = kComp[tt->cell];
  // Each prompt starts from the derived value, and cancelling one merely keeps that value; the
  // design goes on.
  if (!bXPSimStandardParams) {
    AskMicroMolar(&SimITCsyringconc, (std::string("syringe concentration ") + s + " [uM]").c_str());
    if (tt->syringeMix >= 0)
      Ask(NumberPrompt::MolarRatio, &SimITCmixsyringeratio, (std::string(1, kComp[tt->syringeMix]) + "/" + s + " ratio in syringe ").c_str());
    AskMicroMolar(&SimITCcellconc, (std::string("cell concentration ") + k + " [uM]").c_str());
    if (tt->cellMix >= 0)
      Ask(NumberPrompt::MolarRatio, &SimITCmixcellratio, (std::string(1, kComp[tt->cellMix]) + "/" + k + " ratio in cell ").c_str());
    // Type 14 has a second ratio in the cell, which can't be read from the plot, so it starts at 1
    // each time.
    if (SimITCtype == 14) {
      SimITCmixcellratio2 = 1.0f;
      Ask(NumberPrompt::MolarRatio, &SimITCmixcellratio2, "D/B ratio in cell ");
    }
  }
  char buf[600];
  // These strings are used as printf formats below. Each must contain exactly one floating-point
  // conversion, and a literal percent sign would have to be doubled.
  std::string cell = std::string("cell concentration ") + k + " = %.3f uM";
  std::string syr = std::string("syringe concentration ") + s + " = %.2f uM";
  std::snprintf(buf, sizeof buf, cell.c_str(), SimITCcellconc * 1e6);
  std::string text = buf;
  if (tt->cellMix >= 0) {
    std::snprintf(buf, sizeof buf, " mixed with %c = %0.3f uM", kComp[tt->cellMix],
                  SimITCcellconc * SimITCmixcellratio * 1e6);
    text += buf;
  }
  std::snprintf(buf, sizeof buf, ("\n" + syr).c_str(), SimITCsyringconc * 1e6);
  text += buf;
  if (tt->syringeMix >= 0) {
    std::snprintf(buf, sizeof buf, " mixed with %c = %0.3f uM", kComp[tt->syringeMix],
                  SimITCsyringconc * SimITCmixsyringeratio * 1e6);
    text += buf;
  }
  std::snprintf(buf, sizeof buf, "\n%d injections of %.2f ul each", SimITCnInjections, SimITCInjVols);
  text += buf;
  if (bXPSimStandardParams) {
    std::snprintf(buf, sizeof buf, "\n[using default parameters: with total %.0f ul in syringe (%.0f ul in cell)]",
                  T * V, V);
    text += buf;
  }
  plat::MessageBox(text, "simulate ITC", plat::MB_OK);
}

// Gives the total concentrations of sample nb along the trajectory, in molar or as log10. Loading
// points, titrations, constant-total series and straight lines are tried in that order. Titrations
// use nb from 0, the state before the first injection, to N; the other series count from 1. Null
// output pointers are skipped, and on false the outputs are left untouched.
bool CXConcVolumeIsotherm::GetISOPSampleTrajConc3d(int nb, bool binlog, float* pcA, float* pcB, float* pcC) {
  const int N = ISOPUserMouseNSamples;
  if (!bISOPUserMouseTraj || N < 1 || nb < 0 || nb > N) return false;
  auto put = [&](double a, double b, double c) {
    if (pcA) *pcA = static_cast<float>(a);
    if (pcB) *pcB = static_cast<float>(b);
    if (pcC) *pcC = static_cast<float>(c);
  };
  // An absent component is the zero marker on the log scale (not 0, which would read as 1 M).
  auto lg = [](double v) { return v > 0 ? std::log10(v) : 999999.0; };
  // A loading point has no course, so each nb yields the same stored markers.
  if (bSEPickTrajectories || bSVPickTrajectories) {
    put(AIsoTrajMarker, BIsoTrajMarker, CIsoTrajMarker);
    return true;
  }
  if (IsITCTemplate()) {
    const ITCTitrationType* tt = ITCTitrationTypeOf(SimITCtype);
    if (!tt) return false;
    // The injected volume adds to the cell volume, and both contents are diluted by V + v. With V
    // = 200 ul, 10 injections of 4 ul, 100 uM in the syringe and 10 uM in the cell, the last state
    // is 4000/240 = 16.7 uM and 2000/240 = 8.3 uM.
    const double v = nb * static_cast<double>(SimITCInjVols), V = pIsoTemplateXP->ITCcellvolume;
    double c[3] = {0, 0, 0};
    const double syr = v * SimITCsyringconc / (V + v), cel = V * SimITCcellconc / (V + v);
    c[tt->syringe] += syr;
    c[tt->cell] += cel;
    // Added rather than assigned, because the same component may be present on both sides. A mixed
    // component follows the dilution of its partner, so the ratio stays fixed.
    if (tt->syringeMix >= 0) c[tt->syringeMix] += SimITCmixsyringeratio * syr;
    if (tt->cellMix >= 0) c[tt->cellMix] += SimITCmixcellratio * cel;
    if (binlog)
      put(lg(c[0]), lg(c[1]), lg(c[2]));
    else
      put(c[0], c[1], c[2]);
    return true;
  }
  const double xs = bPPUserMouseXStart, ys = bPPUserMouseYStart, xe = bPPUserMouseXEnd, ye = bPPUserMouseYEnd;
  // With one sample the divisor would be zero; 1 makes that sample the start of the line.
  const double den = N > 1 ? N - 1 : 1;
  const int plane = currentHMetaFilenumber;
  if (bPPWantJob) {
    // Keeps the sum of the two plotted components constant at the mean of the sums at both ends,
    // and steps their ratio evenly on a log scale. From 1 and 9 uM to 9 and 1 uM in three samples,
    // the sum is 10 uM and the ratios are 9, 1 and 1/9, which gives A = 1, 5 and 9 uM.
    const double tot = (std::pow(10.0, xs) + std::pow(10.0, ys) + std::pow(10.0, xe) + std::pow(10.0, ye)) / 2;
    PPJobConc = static_cast<float>(tot);
    const double ls = ys - xs, le = ye - xe;
    const double r = std::pow(10.0, ls + (nb - 1) * (le - ls) / den);
    const double A = tot / (1 + r), vert = tot * r / (1 + r);
    // The third component follows from the slice. The last argument tells the scale of the values
    // passed: molar here, log10 for the straight line below.
    const double third = CalculateCmolarFromAandBmolar(static_cast<float>(A), static_cast<float>(vert), plane, false);
    // With a constant B/A ratio the vertical axis is C and the slice supplies B; in the other
    // modes it is the reverse.
    const double B = bARatioBisConstant ? third : vert, C = bARatioBisConstant ? vert : third;
    if (binlog)
      put(lg(A), lg(B), lg(C));
    else
      put(A, B, C);
    return true;
  }
  // A straight line on the log axes: the samples are evenly spaced in log10, so successive
  // concentrations differ by a constant factor.
  const double la = xs + (nb - 1) * (xe - xs) / den, lv = ys + (nb - 1) * (ye - ys) / den;
  const double third = CalculateCmolarFromAandBmolar(static_cast<float>(la), static_cast<float>(lv), plane, true);
  const double lb = bARatioBisConstant ? third : lv, lc = bARatioBisConstant ? lv : third;
  // Turns the zero marker back into 0; raising 10 to 999999 would overflow.
  auto lin = [](double l) { return l == 999999.0 ? 0.0 : std::pow(10.0, l); };
  if (binlog)
    put(la, lb, lc);
  else
    put(lin(la), lin(lb), lin(lc));
  return true;
}

// Splits the volume V into stocks of A, B and C plus buffer for the wanted concentrations w from
// the stock concentrations s. Fails when a wanted value exceeds its stock or a stock isn't
// positive, even that of a component not wanted. If a component is zero, the two-component mixing
// does the work.
bool CXConcVolumeIsotherm::IsoMixABCFromStock3d(float wA, float wB, float wC, float sA, float sB, float sC,
                                                float V, float* nA, float* nB, float* nC, float* nBuf) {
  float a = 0, b = 0, c = 0, buf = 0;
  bool ok = false;
  if (!(wA > sA || wB > sB || wC > sC || sA <= 0 || sB <= 0 || sC <= 0)) {
    if (wA <= 0)
      ok = IsoMixABFromStock(wB, wC, sB, sC, V, &b, &c, &buf);
    else if (wB <= 0)
      ok = IsoMixABFromStock(wA, wC, sA, sC, V, &a, &c, &buf);
    else if (wC <= 0)
      ok = IsoMixABFromStock(wA, wB, sA, sB, V, &a, &b, &buf);
    else {
      // Each stock fills the share w/s of the volume. For 400 ul at 1, 2 and 1 mg/ml from stocks
      // of 10, 10 and 5 this gives 40, 80 and 80 ul, with 200 ul of buffer.
      a = V * wA / sA;
      b = V * wB / sB;
      c = V * wC / sC;
      // Each concentration may lie below its stock and the mixture still not fit: three components
      // at half their stock would need 1.5 V. The volumes are then zeroed and the sample is
      // reported as impossible.
      ok = a + b + c <= V;
      if (ok)
        buf = V - a - b - c;
      else
        a = b = c = 0;
    }
  }
  if (nA) *nA = a;
  if (nB) *nB = b;
  if (nC) *nC = c;
  if (nBuf) *nBuf = buf;
  return ok;
}

// Builds one plan row per sample from GetISOPSampleTrajConc3d and IsoMixABCFromStock3d, then
// writes the table to the work folder. The sample count, stocks, volume and threshold must have
// been asked for beforehand, as SeriesDesign does.
void CXConcVolumeIsotherm::ISOPrintTrajMixInformation3d(ZEZIWindow*) {
  const int N = ISOPUserMouseNSamples;
  std::vector<MixPlanRow3> rows;
  float sum[3] = {0, 0, 0};
  for (int s = 1; s <= N; ++s) {
    MixPlanRow3 r;
    float c[3] = {0, 0, 0};
    bool ok = GetISOPSampleTrajConc3d(s, false, &c[0], &c[1], &c[2]);
    const float mass[3] = {AssocMassA, AssocMassB, AssocMassC};
    for (int k = 0; k < 3; ++k) {
      r.uM[k] = c[k] * 1e6f;
      // Molar times g/mol is g/l, which equals mg/ml: 1e-5 M at a mass of 50000 is 0.5 mg/ml.
      r.mgml[k] = c[k] * mass[k];
    }
    // Above the threshold in A or B the sample is made in a quarter of the standard volume, such
    // as 100 instead of 400 ul.
    const float vol = (r.mgml[0] > PPUserMouse3MMThresholdMGML || r.mgml[1] > PPUserMouse3MMThresholdMGML)
                          ? 0.25f * PPSampleVolume
                          : PPSampleVolume;
    // The mixing call stands left of the && so that it runs and fills the row's volumes even if
    // the concentrations could not be obtained.
    ok = IsoMixABCFromStock3d(r.mgml[0], r.mgml[1], r.mgml[2], PPCropAMaxMgml, PPCropBMaxMgml, PPCropCMaxMgml, vol,
                              &r.v[0], &r.v[1], &r.v[2], &r.vbuf) &&
         ok;
    // Impossible samples stay in the table, marked as such, but add nothing to the stock totals.
    r.possible = ok;
    if (ok)
      for (int k = 0; k < 3; ++k) sum[k] += r.v[k];
    rows.push_back(r);
  }
  const float stock[3] = {PPCropAMaxMgml, PPCropBMaxMgml, PPCropCMaxMgml};
  const std::string path = ToolsWorkFolder() + "ExperimentalPlan.txt";
  WriteAndShowExperimentalPlan(path, ExperimentalPlan3Text(N, stock, rows, sum));
}

// ---- buttons ----
void CXConcVolumeIsotherm::ISOPButtonActions(int k, ZEZIWindow* w) {
  if (nISOPButtons < 10 || !ppISOPButtons || k < 1 || k > 10) return;
  CScreenButton** b = ppISOPButtons;
  const bool itc = IsITCTemplate();
  switch (k) {
    case 1:
      if (NeutralKind() || !bISOPShowSpecies) return;
      if (itc) {
        // For a titration template button 1 doesn't leave the species display but returns to
        // injection type 2.
        SimITCtype = 2;
        SetState(b[1], true, w);
        SetState(b[2], false, w);
        nISOPSpeciesNumber = 0;
        nISOPSpeciesSignalNumber = 1;
        ISOPSpeciesSignalButtonActions(1, w);
      } else {
        bISOPShowSpecies = false;
        SetState(b[1], true, w);
        SetState(b[2], false, w);
        ISOPSpeciesKillButtons();
        ISOPSpeciesSignalKillButtons();
      }
      RecalculateISOPPlot3d(w, true);
      return;
    case 2:
      if (NeutralKind()) return;
      // Button 2 does double duty: the first press turns the species display on, and a further
      // press on a titration template opens the bank of injection types.
      if (!bISOPShowSpecies) {
        bISOPShowSpecies = true;
        SetState(b[1], false, w);
        SetState(b[2], true, w);
        nISOPSpeciesNumber = 3;
        nISOPSpeciesSignalNumber = 0;
        RecalculateISOPPlot3d(w, true);
      } else if (itc) {
        std::string t = "pick injection type";
        b[2]->SetButtonText(t.data(), static_cast<int>(t.size()) + 1, t.data(), static_cast<int>(t.size()) + 1);
        SetState(b[2], true, w);
        SetupITCSelectionButtons(w);
      }
      return;
    case 3: {
      // The prompt works in micromolar. Only positive values make sense because the logarithm is
      // stored alongside, and the two members must change together.
      float c = IsoConcScale * 1e6f;
      if (!AskNumber(NumberPrompt::PositiveMicromolar, &c, c, true, "center plot at concentration (micromolar)", ""))
        return;
      IsoConcScale = c * 1e-6f;
      IsoLogConcScale = std::log10(IsoConcScale);
      if (!Ask(NumberPrompt::DecadeSpan, &IsoPlotrangeA, "range A in +/- # of decades")) return;
      // The range members belong to axes, not components. With a constant B/A ratio, IsoPlotrangeB
      // holds the range of C and IsoPlotrangeC that of the ratio.
      if (bARatioBisConstant) {
        if (!Ask(NumberPrompt::DecadeSpan, &IsoPlotrangeB, "range C in +/- # of decades") ||
            !Ask(NumberPrompt::DecadeSpan, &IsoPlotrangeC, "range B/A in +/- # of decades"))
          return;
      } else {
        if (!Ask(NumberPrompt::DecadeSpan, &IsoPlotrangeB, "range B in +/- # of decades")) return;
        const char* q = bCisConstant ? "range C in +/- # of decades"
                        : bCRatioAisConstant ? "range C/A in +/- # of decades"
                                             : "range C/B in +/- # of decades";
        if (!Ask(NumberPrompt::DecadeSpan, &IsoPlotrangeC, q)) return;
      }
      RecalculateISOPPlot3d(w, true);
      return;
    }
    case 4:
      if (SurfaceTitrationTemplate()) return;
      if (bIsoPCropConc) {
        bIsoPCropConc = false;
        SetState(b[4], false, w);
      } else {
        // The button wears a different colour while the cropping prompts are open. Its own colour
        // is put back before the last SetState, which then draws the button according to the
        // outcome.
        const unsigned long keep = b[4]->ButtonBackgroundColorON;
        b[4]->ButtonBackgroundColorON = 0x3232FF;
        SetState(b[4], true, w);
        bIsoPCropConc = GetISOPPlotCroppingInput3d(w);
        b[4]->ButtonBackgroundColorON = keep;
        SetState(b[4], bIsoPCropConc, w);
      }
      RecalculateISOPPlot3d(w, false);
      return;
    case 5:
      // Switching off only hides the line. Its ends remain stored, so a later press can offer the
      // previous trajectory again instead of asking for a new one.
      if (bISOPUserMouseTraj) {
        bISOPUserMouseTraj = false;
        SetState(b[5], false, w);
        ToolsRepaint(w);
      } else if (bISOPUserMouseTrajDoneOnce && Yes("show previous?")) {
        bISOPUserMouseTraj = true;
        SetState(b[5], true, w);
        ToolsRepaint(w);
      } else {
        SetState(b[5], true, w);
        Note("to enter trajectory right click and drag a line");
        SetState(b[5], false, w);
        plat::backend().setCursor(plat::Cursor::Cross);
      }
      return;
    case 6:
      SetState(b[6], true, w);
      ToolsOpenGlobalParameters(w);
      SetState(b[6], false, w);
      RecalculateISOPPlot3d(w, true);
      return;
    case 7:
      SetState(b[7], true, w);
      plat::backend().setCursor(plat::Cursor::Wait);
      ISOPSaveDataToFile(w);
      plat::backend().setCursor(plat::Cursor::Arrow);
      DelaySecs(0.1f);
      SetState(b[7], false, w);
      return;
    case 8:
      if (!bISOPWaitingForReturn) return;
      if (bISOPUserMouseTraj) {
        const bool concs = !itc;
        // This releases the buttons, so b must not be used afterwards. Whatever is needed from the
        // current state is read before it.
        DeleteIsoPPlot3d(true);
        ReturnSimulationConcs(w, concs);
      } else if (Yes("no trajectory for simulation - exit anyway?")) {
        DeleteIsoPPlot3d(true);
        CXConcVolumeIsothermFollowUp(w, false);
      } else {
        Note("to enter trajectory right click and drag a line");
      }
      return;
    case 9:
      if (bISOPReferenceAvailable) {
        delete[] pIsoSignalReference;
        pIsoSignalReference = nullptr;
        bISOPReferenceAvailable = bISOPShowDifference = false;
        SetState(b[9], false, w);
        b[10]->ButtonBackgroundColor = 0xF0F0F0;
        SetState(b[10], false, w);
      } else if (pSigisoComp && pIsoSignal && npptheoIso3d > 0) {
        delete[] pIsoSignalReference;
        pIsoSignalReference = new float[npptheoIso3d + 1];
        for (long x = 0; x <= npptheoIso3d; ++x) pIsoSignalReference[x] = pSigisoComp[x];
        bISOPReferenceAvailable = true;
        bISOPShowDifference = false;
        SetState(b[9], true, w);
        b[10]->ButtonBackgroundColor = 0x96F096;
        SetState(b[10], false, w);
      }
      return;
    case 10:
      if (!bISOPReferenceAvailable) {
        Note("reference not set");
      } else {
        // Switching the difference off restores the signal.
        if (bISOPShowDifference && pSigisoComp)
          for (long x = 1; x <= npptheoIso3d; ++x)
            if (pSigisoComp[x] != -1.0f) pSigisoComp[x] += pIsoSignalReference[x];
        bISOPShowDifference = !bISOPShowDifference;
        SetState(b[10], bISOPShowDifference, w);
      }
      RecalculateISOPPlot3d(w, false);
      return;
    default:
      return;
  }
}

// ---- slicing modes ----
void CXConcVolumeIsotherm::SetupSelectionButtons(ZEZIWindow* w) {
  RemoveSelectionButtons();
  static const char* const kOff[4] = {"switch to constant [C]", "switch to constant [C]/[A] ratio",
                                      "switch to constant [C]/[B] ratio", "switch to constant [B]/[A] ratio"};
  static const char* const kOn[4] = {"showing slices at constant [C]", "showing slices at constant [C]/[A] ratio",
                                     "showing slices at constant [C]/[B] ratio",
                                     "showing slices at constant [B]/[A] ratio"};
  static const float kRows[4][2] = {{5, 25}, {26, 50}, {51, 75}, {76, 100}};
  nselectionbuttons = 4;
  // Slot 0 stays unused so that the index equals the button number. The parentheses make the
  // entries null until they are filled.
  pCSelectionButtons = new CScreenButton*[5]();
  for (int i = 1; i <= 4; ++i) {
    auto* b = new CScreenButton;
    b->SetFrame(kRows[i - 1][0], 800, kRows[i - 1][1], 1000);
    std::string off = kOff[i - 1], on = kOn[i - 1];
    b->SetButtonText(off.data(), static_cast<int>(off.size()) + 1, on.data(), static_cast<int>(on.size()) + 1);
    b->ButtonBackgroundColor = 0x969696;
    b->ButtonBackgroundColorON = 0x9696FA;
    pCSelectionButtons[i] = b;
  }
  bCisConstant = true;
  bCRatioAisConstant = bCRatioBisConstant = bARatioBisConstant = false;
  for (int i = 1; i <= 4; ++i) SetState(pCSelectionButtons[i], i == 1, w);
}

// The pointer, not nselectionbuttons, tells whether the buttons exist: the count is left as it is,
// and a second call finds null and does nothing.
void CXConcVolumeIsotherm::RemoveSelectionButtons() {
  if (pCSelectionButtons)
    for (int i = 1; i <= nselectionbuttons; ++i) delete pCSelectionButtons[i];
  delete[] pCSelectionButtons;
  pCSelectionButtons = nullptr;
}

// Exactly one mode flag is kept true. The array lists the flags in button order, so button 2 is
// the constant C/A ratio; pressing the active mode returns without a recalculation.
void CXConcVolumeIsotherm::SelectionButtonsAction(int which, ZEZIWindow* w) {
  bool* modes[4] = {&bCisConstant, &bCRatioAisConstant, &bCRatioBisConstant, &bARatioBisConstant};
  if (which < 1 || which > 4 || *modes[which - 1]) return;
  for (int i = 0; i < 4; ++i) *modes[i] = i == which - 1;
  if (pCSelectionButtons)
    for (int i = 1; i <= 4; ++i) SetState(pCSelectionButtons[i], i == which, w);
  RecalculateISOPPlot3d(w, true);
}

// ---- titration-type bank ----
void CXConcVolumeIsotherm::SetupITCSelectionButtons(ZEZIWindow* w) {
  delete pITCSelectionButtons;
  pITCSelectionButtons = new CScreenButtonBank();
  pITCSelectionButtons->SetFrames(13, 50, 225, 310, 290);
  // The picture under the bank has to be captured before the buttons are played, because
  // RemoveITCSelectionButtons puts it back.
  pITCSelectionButtons->CaptureAllBackground(w);
  // The bank offers types 1 to 13, and each needs an entry in ITCTitrationTypeOf since the result
  // is used without a null test. Type 14, which ITCDesign also handles, isn't on offer here.
  for (int t = 1; t <= 13; ++t) {
    std::string l = ITCTitrationTypeOf(t)->label;
    pITCSelectionButtons->SetButtonText(t, l.data(), static_cast<int>(l.size()) + 1, l.data(),
                                        static_cast<int>(l.size()) + 1);
  }
  pITCSelectionButtons->SetColors(0xF0C8C8, 0xF0C8C8);
  pITCSelectionButtons->DrawAllScreenButtonMetaFiles();
  pITCSelectionButtons->PlayButtons(w);
}

// Applies a type picked in the bank. The current type, an unknown one or one above 13 returns
// before anything changes, the bank included.
void CXConcVolumeIsotherm::SelectITCSimType(ZEZIWindow* w, int which) {
  if (which == SimITCtype || !ITCTitrationTypeOf(which) || which > 13) return;
  SimITCtype = which;
  if (ppISOPButtons && nISOPButtons >= 2) {
    std::string l = ITCTitrationTypeOf(which)->label;
    ppISOPButtons[2]->SetButtonText(l.data(), static_cast<int>(l.size()) + 1, l.data(), static_cast<int>(l.size()) + 1);
    SetState(ppISOPButtons[2], false, w);
  }
  // Holds the number of the slicing button to switch to, or 0 to keep the mode. The flags are set
  // here rather than through SelectionButtonsAction, so the plot is recalculated just once, at the
  // end.
  int mode = 0;
  if ((which == 7 || which == 9) && Yes("switch to constant C/A ratio?", "generate ITC data")) mode = 2;
  if (which == 11 && Yes("switch to constant C/B ratio?", "generate ITC data")) mode = 3;
  if (which == 12 && Yes("switch to constant B/A ratio?", "generate ITC data")) mode = 4;
  if (mode) {
    bool* modes[4] = {&bCisConstant, &bCRatioAisConstant, &bCRatioBisConstant, &bARatioBisConstant};
    for (int i = 0; i < 4; ++i) *modes[i] = i == mode - 1;
    if (pCSelectionButtons)
      for (int i = 1; i <= 4; ++i) SetState(pCSelectionButtons[i], i == mode, w);
  }
  // For types 8 and 13 with a three-component model the offset depends on the syringe
  // concentration, so an approximate value is asked for now. ITCDesign replaces it with one
  // derived from the trajectory.
  const bool ternary = bHetABCTriple || bHetABC_comp;
  if ((which == 8 || which == 13) && ternary) {
    Note(which == 8 ? "need to account for constant dQ/dX offset from dilution of pre-formed AC complex in syringe."
                    : "need to account for constant dQ/dX offset from pre-formed AB complex in syringe.");
    AskMicroMolar(&SimITCsyringconc, "approx. syringe conc of A [uM]");
  } else if (which == 8 || which == 13 || which == 9 || which == 10) {
    Note("Attention - this isotherm plot does not yet account for heat of dilution of pre-formed complex in "
         "syringe.\nIt will be considered in the simulated ITC data, though.\nIn the isotherm plot of dQ/dX it "
         "will be only a constant offset.  ");
  }
  nISOPSpeciesNumber = 0;
  nISOPSpeciesSignalNumber = 1;
  RecalculateISOPPlot3d(w, true);
  RemoveITCSelectionButtons(w);
}

// Also works with no bank open; then it only switches button 2 off.
void CXConcVolumeIsotherm::RemoveITCSelectionButtons(ZEZIWindow* w) {
  if (pITCSelectionButtons) {
    pITCSelectionButtons->RestoreAllBackground(w);
    delete pITCSelectionButtons;
    pITCSelectionButtons = nullptr;
  }
  if (ppISOPButtons && nISOPButtons >= 2) SetState(ppISOPButtons[2], false, w);
}
