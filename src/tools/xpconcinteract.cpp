// What the user does on a concentration-plane map: the totals under the pointer, a trajectory
// drawn with the right button and turned into a dilution, titration or Job series (or an ITC
// titration plan with its preview), the mixing plan of the series, loading points with their
// equilibrium-gradient families, the experiment's own trajectory and the map export.
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "evaluation/physconstants.h"
#include "experiments/xpcollection.h"
#include "experiments/xpcopies.h"
#include "experiments/xperimnt.h"
#include "itc/itccalc.h"
#include "kit/cwinplot.h"
#include "kit/nrutil.h"
#include "kit/numberprompt.h"
#include "kit/screenbutton.h"
#include "kit/winutil.h"
#include "parameters/globalparams.h"
#include "platform/sys/filefailure.h"
#include "platform/ui/ui.h"
#include "platform/ui/window.h"
#include "tools/mixplan.h"
#include "tools/pppredict.h"
#include "tools/toolshell.h"
#include "tools/xpconcplane.h"
#include "tools/xpgenerate.h"

namespace {

bool Yes(const char* q) { return plat::MessageBox(q, "", plat::MB_YESNO) == plat::IDYES; }

// Edits a copy, so a cancelled prompt leaves the caller's value alone. The false result lets
// ISOPMouseTrajEnd abandon the drawn trajectory at whichever question was cancelled.
bool Ask(NumberPrompt row, float* value, const char* prompt) {
  float v = *value;
  if (!AskNumber(row, &v, *value, true, prompt, nullptr)) return false;
  *value = v;
  return true;
}

// Asks a molar concentration in µM; a cancel keeps the old value.
void AskMicroMolar(float* molar, const char* prompt) {
  // The prompt works in µM while the stored value is molar: 2.5e-6 is offered as 2.5, and an entry
  // of 4 is stored as 4e-6.
  float v = *molar * 1e6f;
  if (AskNumber(NumberPrompt::Concentration, &v, v, true, prompt, nullptr)) *molar = v * 1e-6f;
}

// Takes log10 molar coordinates as the plot axes use them, so x = -6 prints as 1.000 uM. The
// trailing blanks pad the text to cover a longer one drawn before at the same position.
std::string TotalsText(const char* format, float x, float y) {
  char buf[200];
  std::snprintf(buf, sizeof buf, format, std::pow(10.0, x) * 1e6, std::pow(10.0, y) * 1e6);
  return std::string(buf) + std::string(21, ' ');
}


// Family of equilibrium gradients through loading totals (log10 molar a, b) in the scans of
// `source`: a temporary experiment in the collection's last slot, A-only and B-only runs.
// Nothing when the last slot is taken.
void EquilibriumFamily(ZEZIWindow* w, CExperiment* source, float a, float b, int& size, int*& len,
                       float**& famA, float**& famB) {
  // The early exits here and below leave size, len and both families as they were; callers release
  // the old arrays first, since this function allocates new ones without freeing any.
  if (!source || !ppAllExperiments || ppAllExperiments[iMaxExp]) return;
  const int nf = source->NFILES;
  if (nf < 1) return;
  auto t = std::make_unique<CExperiment>();
  CopyXpParametersButNoDataNoPlots(source, t.get());
  t->iExperimentNumber = iMaxExp;
  t->DataType = ABSORBANCE;
  t->ExperimentType = MULTISEDEQ;
  if (!t->CreateDummyDataStructures(nf, 100, nullptr, nullptr, nullptr)) return;
  for (int f = 1; f <= nf; ++f)
    if (source->pAllParams && t->pAllParams) t->pAllParams[f].Omega = source->pAllParams[f].Omega;
  t->bIsActive = true;
  t->Pathlength = 1;
  // Index 1 is A and 2 is B, in molar and not log units: a = -5 is stored as 1e-5.
  if (t->pLocalConcentrations) {
    t->pLocalConcentrations[1] = static_cast<float>(std::pow(10.0, a));
    t->pLocalConcentrations[2] = static_cast<float>(std::pow(10.0, b));
  }
  t->MakeCommonData();
  t->SetFitLeftLimIndices();
  t->SetFitRightLimIndices();
  // The slot borrows the pointer while the unique_ptr keeps ownership. It must be emptied again
  // before this function ends, or the collection would point at a destroyed experiment. Any new
  // early return added below has to clear it too.
  ppAllExperiments[iMaxExp] = t.get();
  size = nf;
  // Arrays are 1-based, hence nf + 1, and zeroed, so a skipped scan keeps length 0 and null
  // curves. The caller's members own them from here on.
  len = new int[nf + 1]();
  famA = new float*[nf + 1]();
  famB = new float*[nf + 1]();
  bSimulationOutput = false;
  for (int f = 1; f <= nf; ++f) {
    // Missing limit arrays give left 1 and right 0, so n becomes 0 and the scan is skipped.
    const int left = t->pFitLeftLimInd ? t->pFitLeftLimInd[f] : 1;
    const int right = t->pFitRightLimInd ? t->pFitRightLimInd[f] : 0;
    const int n = right - left + 1;
    if (n < 1) continue;
    len[f] = n;
    famA[f] = new float[n + 1]();
    famB[f] = new float[n + 1]();
    // The model is run twice with one extinction coefficient at 1 and the other at 0, so the
    // fitted signal carries A in the first pass and B in the second. With Pathlength 1 the signal
    // can be read as a concentration.
    for (int pass = 0; pass < 2; ++pass) {
      t->xExtinctionCoeffA = pass == 0 ? 1.0f : 0.0f;
      t->xExtinctionCoeffB = pass == 0 ? 0.0f : 1.0f;
      t->RunSedimentation(w);
      float* to = pass == 0 ? famA[f] : famB[f];
      for (int k = 1; k <= n; ++k) {
        // Maps the family index onto the fit range: with left = 40, k = 1 reads point 40 and k = n
        // reads point right.
        const float v = t->ppAFit && t->ppAFit[f] ? t->ppAFit[f][left + k - 1] : 0.0f;
        // Zero or negative values have no logarithm; 999999 marks them, as in
        // CreateExperimentalDataTrajectory.
        to[k] = v > 0 ? static_cast<float>(std::log10(v)) : 999999.0f;
      }
    }
  }
  bSimulationOutput = true;
  ppAllExperiments[iMaxExp] = nullptr;
}

}  // namespace

// Gives the total concentrations of sample k. The mode decides the source, tested in this order:
// picked loading point, ITC titration, Job series, plain line between the two ends. Either output
// pointer may be null. Sample 0 is accepted and in a titration means the cell before the first
// injection.
bool CXConcPlaneIsotherm::GetISOPSampleTrajConc(int k, bool blog, float* pcA, float* pcB) {
  const int N = ISOPUserMouseNSamples;
  if (!bISOPUserMouseTraj || N <= 0 || k < 0 || k > N) return false;
  double a = 0, b = 0;  // log10 molar
  // A picked loading point is a single composition, so k plays no part here.
  if (bSEPickTrajectories || bSVPickTrajectories) {
    if (pcA) *pcA = AIsoTrajMarker;
    if (pcB) *pcB = BIsoTrajMarker;
    return true;
  }
  if (IsITCTemplate()) {
    // The cell is treated as growing by the injected volume, with nothing lost. With V = 200,
    // injections of 2 and k = 10, v is 20: the titrant is at 20/220 of its syringe concentration
    // and the cell component at 200/220 of its starting one.
    const double v = k * static_cast<double>(SimITCInjVols), V = pIsoTemplateXP->ITCcellvolume;
    double ca = 0, cb = 0;
    // Type 1 has A in the syringe and B in the cell; type 2 is the reverse. Other values are
    // refused.
    if (SimITCtype == 1) {
      ca = v * SimITCsyringconc / (V + v);
      cb = V * SimITCcellconc / (V + v);
    } else if (SimITCtype == 2) {
      cb = v * SimITCsyringconc / (V + v);
      ca = V * SimITCcellconc / (V + v);
    } else {
      return false;
    }
    if (pcA) *pcA = static_cast<float>(blog ? std::log10(ca) : ca);
    if (pcB) *pcB = static_cast<float>(blog ? std::log10(cb) : cb);
    return true;
  }
  // A single sample would make the divisor zero; with 1, sample 1 falls on the start point.
  const double den = N > 1 ? N - 1 : 1;
  if (bPPWantJob) {
    const double a0 = std::pow(10.0, bPPUserMouseXStart), b0 = std::pow(10.0, bPPUserMouseYStart);
    const double a1 = std::pow(10.0, bPPUserMouseXEnd), b1 = std::pow(10.0, bPPUserMouseYEnd);
    // A Job series holds A + B constant, so the mean of the totals at both ends is used and also
    // left in PPJobConc. Ends of (1, 3) and (3, 1) µM give a total of 4 µM.
    PPJobConc = static_cast<float>((a0 + b0 + a1 + b1) * 0.5);
    const double r0 = std::log10(b0 / a0), r1 = std::log10(b1 / a1);
    // The B/A ratio is spaced evenly in log units. For ends (1, 3) and (3, 1) with three samples
    // the ratios are 3, 1 and 1/3, so the middle sample has 2 µM of each.
    const double ratio = std::pow(10.0, r0 + (k - 1) * (r1 - r0) / den);
    const double cb = PPJobConc * ratio / (1 + ratio), ca = PPJobConc / (1 + ratio);
    if (pcA) *pcA = static_cast<float>(blog ? std::log10(ca) : ca);
    if (pcB) *pcB = static_cast<float>(blog ? std::log10(cb) : cb);
    return true;
  }
  // Linear steps in log10 make a constant dilution factor: from -7 to -5 with three samples, the
  // middle one is at -6, ten times the first.
  a = bPPUserMouseXStart + (k - 1) * (static_cast<double>(bPPUserMouseXEnd) - bPPUserMouseXStart) / den;
  b = bPPUserMouseYStart + (k - 1) * (static_cast<double>(bPPUserMouseYEnd) - bPPUserMouseYStart) / den;
  if (pcA) *pcA = static_cast<float>(blog ? a : std::pow(10.0, a));
  if (pcB) *pcB = static_cast<float>(blog ? b : std::pow(10.0, b));
  return true;
}

void CXConcPlaneIsotherm::ISOPPlotAction(float x, float y, ZEZIWindow*) {
  TextOnMainWindow(200, 50, TotalsText("ctot(A) = %.3f uM, ctot(B) = %.3f uM", x, y));
}

void CXConcPlaneIsotherm::ISOPlotActionDBL(float x, float y, ZEZIWindow* w) { ISOPPlotAction(x, y, w); }

void CXConcPlaneIsotherm::ISOPConcInfo(ZEZIWindow*, plat::gdi::Point point) {
  if (!bShowISOPPlot || !pISOPPlot || !bPPCursorI) return;
  // Blanks are drawn when the pointer is off the plot, so that the last readout does not stay on
  // the screen.
  std::string text(69, ' ');
  float x, y;
  if (PlotPointAtClientPixel(pISOPPlot, point, &x, &y))
    text = TotalsText("ctot(A) = %.3f uM, ctot(B) = %.3f uM", x, y);
  TextOnMainWindow(250, 50, text);
}

void CXConcPlaneIsotherm::ISOPMouseTrajStart(float x, float y, ZEZIWindow*) {
  bISOPUserMouseTraj = true;
  bPPUserMouseXStart = x;
  bPPUserMouseYStart = y;
  plat::backend().setCursor(plat::Cursor::Cross);
  // GetISOPSampleTrajConc refuses a count of zero, so at least one sample is set before the real
  // number is asked for.
  if (ISOPUserMouseNSamples == 0) ISOPUserMouseNSamples = 1;
  bPPCursorI = true;
}

// Finishes the right-button line: orders its ends, then sets up an ITC titration or asks for a
// sample series and writes its mixing plan, and last redraws the map. In the picking modes the
// start point is taken as a loading point instead. A cancelled or unusable line leaves through
// drop(), which clears the trajectory flag and skips the redraw.
void CXConcPlaneIsotherm::ISOPMouseTrajEnd(float x, float y, ZEZIWindow* w) {
  if (bSEPickTrajectories || bSVPickTrajectories) {
    ISOPMouseTrajRDblClk(bPPUserMouseXStart, bPPUserMouseYStart, w);
    return;
  }
  auto drop = [this] { bISOPUserMouseTraj = false; };
  if (bISOPUserMouseTraj) {
    plat::backend().setCursor(plat::Cursor::Arrow);
    bPPCursorI = false;
    bPPUserMouseXEnd = x;
    bPPUserMouseYEnd = y;
    // These are references to the members, so the swaps and snaps below change the stored
    // trajectory that GetISOPSampleTrajConc reads.
    float& xs = bPPUserMouseXStart;
    float& ys = bPPUserMouseYStart;
    float& xe = bPPUserMouseXEnd;
    float& ye = bPPUserMouseYEnd;
    // Orders the ends by A; both coordinates swap together so that the line itself stays the same.
    if (xs > xe) {
      std::swap(xs, xe);
      std::swap(ys, ye);
    }
    if (xs == xe && ys == ye) return drop();
    if (IsITCTemplate()) {
      const float V = pIsoTemplateXP->ITCcellvolume;
      // A titration varies one component, so the longer direction in log units decides: mostly
      // vertical means B is titrated into A, mostly horizontal A into B. If the view is set for
      // the other type, the user is offered the switch, and the line is dropped whatever the
      // answer.
      if (std::fabs(ye - ys) > std::fabs(xe - xs)) {
        if (SimITCtype != 2) {
          if (Yes("making titration B into A - switch view?")) ISOPButtonActions(1, w);
          return drop();
        }
        // Snaps the line to vertical: A stays in the cell at the starting concentration.
        xe = xs;
        SimITCcellconc = std::pow(10.0f, xe);
        // The syringe must be more concentrated than the highest B wanted, because it is diluted
        // by the cell. A top of 1e-5 M with an injected fraction of 0.2 gives 5e-5 M.
        SimITCsyringconc = std::max(std::pow(10.0f, ys), std::pow(10.0f, ye)) / SimITCtotinjfraction;
        if (bISOPCropWasDoneOnce) {
          // Molar mass times molar concentration is mg/ml, so the cap is converted back by
          // dividing. For a mass of 50000 and a limit of 2 mg/ml, 1e-4 M (5 mg/ml) is reduced to
          // 4e-5 M.
          if (AssocMassB * SimITCsyringconc > PPCropBMaxMgml) SimITCsyringconc = PPCropBMaxMgml / AssocMassB;
          if (AssocMassA * SimITCcellconc > PPCropAMaxMgml) SimITCcellconc = PPCropAMaxMgml / AssocMassA;
        }
      } else {
        if (SimITCtype != 1) {
          if (Yes("making titration A into B - switch view?")) ISOPButtonActions(2, w);
          return drop();
        }
        // The mirror case: the line becomes horizontal, B sits in the cell and A takes the syringe
        // scaling and its own limit.
        ye = ys;
        SimITCcellconc = std::pow(10.0f, ye);
        SimITCsyringconc = std::max(std::pow(10.0f, xs), std::pow(10.0f, xe)) / SimITCtotinjfraction;
        if (bISOPCropWasDoneOnce) {
          if (AssocMassA * SimITCsyringconc > PPCropAMaxMgml) SimITCsyringconc = PPCropAMaxMgml / AssocMassA;
          if (AssocMassB * SimITCcellconc > PPCropBMaxMgml) SimITCcellconc = PPCropBMaxMgml / AssocMassB;
        }
      }
      const int N = SimITCnInjections;
      iSIMnpoints = N;
      ISOPUserMouseNSamples = N;
      if (N < 2) return drop();
      // Splits the total injected volume evenly: a cell of 200 with fraction 0.2 and 10 injections
      // gives 4 each.
      SimITCInjVols = SimITCtotinjfraction * V / static_cast<float>(N);
      const bool aIntoB = SimITCtype == 1;
      // The prompts follow the limits above, so the defaults they offer are the already capped
      // concentrations.
      if (!bXPSimStandardParams) {
        AskMicroMolar(&SimITCsyringconc, aIntoB ? "syringe concentration A [uM]" : "syringe concentration B [uM]");
        AskMicroMolar(&SimITCcellconc, aIntoB ? "cell concentration B [uM]" : "cell concentration A [uM]");
      }
      char buf[400];
      std::snprintf(buf, sizeof buf,
                    aIntoB ? "cell concentration B = %.3f uM\nsyringe concentration A = %.2f uM\n%d "
                             "injections of %.2f ul each"
                           : "cell concentration A = %.3f uM\nsyringe concentration B = %.2f uM\n%d "
                             "injections of %.2f ul each",
                    SimITCcellconc * 1e6, SimITCsyringconc * 1e6, N, SimITCInjVols);
      std::string text = buf;
      if (bXPSimStandardParams) {
        std::snprintf(buf, sizeof buf,
                      "\n[using default parameters: with total %.0f ul in syringe (%.0f ul in cell)]",
                      SimITCtotinjfraction * V, V);
        text += buf;
      }
      plat::MessageBox(text, "simulate ITC", plat::MB_OK);
    } else {
      if (!AskCount(NumberPrompt::PlanSamples, &ISOPUserMouseNSamples, std::max(2, ISOPUserMouseNSamples),
                    "# of samples (>= 2)", nullptr))
        return drop();
      if (pIsoTemplateXP) {
        if (!Ask(NumberPrompt::Microlitres, &PPSampleVolume, "standard sample volume")) return drop();
        if (SurfaceTitrationTemplate()) {
          // Here B alone is varied, so the line is made vertical and runs from low to high B.
          xe = xs;
          if (ye < ys) std::swap(ys, ye);
          if (!Ask(NumberPrompt::StockMassConcentration, &PPCropBMaxMgml, "stock mg/ml conc of B")) return drop();
          // Must be cleared before the plan is written, or GetISOPSampleTrajConc would take its
          // Job branch and vary A as well.
          bPPWantJob = false;
          ISOPrintTrajBOnlyMixInformation(w);
        } else {
          if (pIsoTemplateXP->ExperimentType == ISOTHERM || pIsoTemplateXP->DataType == ABSORBANCE) {
            if (!Ask(NumberPrompt::MassConcentration, &PPUserMouse3MMThresholdMGML, "mg/ml conc threshold for 3 mm centerpieces (1/4 volume)"))
              return drop();
          } else {
            // A threshold this high keeps samples at ordinary concentrations from getting the
            // quarter volume in the plan.
            PPUserMouse3MMThresholdMGML = 1000;
          }
          if (!Ask(NumberPrompt::StockMassConcentration, &PPCropAMaxMgml, "highest (stock) mg/ml conc of A") ||
              !Ask(NumberPrompt::StockMassConcentration, &PPCropBMaxMgml, "highest (stock) mg/ml conc of B"))
            return drop();
          // This has to come before the plan, which reads the trajectory ends and the Job flag
          // through GetISOPSampleTrajConc.
          bPPWantJob = SnapTrajectoryAndAskJob("");
          ISOPrintTrajMixInformation(w);
        }
      }
    }
  }
  MakeISOPPlotAny(w);
  // The preview is placed at the release point as passed in, not at the swapped or snapped end,
  // and comes after the map has been redrawn.
  if (bISOPUserMouseTraj && IsITCTemplate() && pISOPPlot) {
    const int px = pISOPPlot->RToX(x), py = pISOPPlot->ODToY(y);
    PreviewITCTitration(w, px, py);
  }
}

// Fixes a loading point in the picking modes. Setting the trajectory flag makes
// GetISOPSampleTrajConc return these markers. Gradient families are computed for the SE mode; the
// SV mode needs just the markers.
void CXConcPlaneIsotherm::ISOPMouseTrajRDblClk(float x, float y, ZEZIWindow* w) {
  if (!bSEPickTrajectories && !bSVPickTrajectories) return;
  bISOPUserMouseTraj = true;
  AIsoTrajMarker = x;
  BIsoTrajMarker = y;
  TextOnMainWindow(250, 50, TotalsText("cload(A) = %.3f uM, cload(B) = %.3f uM", x, y));
  if (bSEPickTrajectories) {
    // EquilibriumFamily overwrites the pointers, so the previous family would leak without this.
    FreeIsoTrajFamilyData();
    EquilibriumFamily(w, pIsoTemplateXP, x, y, ntrIsoPointFamilySize, ntrIsoPointsFamily,
                      ppAIsoTrajFamily, ppBIsoTrajFamily);
  }
  MakeISOPPlotAny(w);
}

// Puts the composition of a real experiment on the map: its loading point, with a gradient family
// in the SE mode, or otherwise the log10 molar totals of the points in its first data set. Values
// without a logarithm become 999999.
void CXConcPlaneIsotherm::CreateExperimentalDataTrajectory(ZEZIWindow* w, CExperiment* xp) {
  if (!bWithGivenExpData || !xp) return;
  SetupXConcPlaneIsothermGivenData(w, xp, false);
  bISOPShowTrajXP = true;
  if (bSEPickTrajectories || bSVPickTrajectories) {
    const float* lc = pIsoTemplateXP->pLocalConcentrations;
    AIsoTrajXPMarker = lc && lc[1] > 0 ? std::log10(lc[1]) : 999999.0f;
    BIsoTrajXPMarker = lc && lc[2] > 0 ? std::log10(lc[2]) : 999999.0f;
    // The family is computed on a copy, so that the experiment's own fit stays as it was.
    if (bSEPickTrajectories) {
      FreeIsoTrajFamilyXPData();
      EquilibriumFamily(w, pIsoTemplateXP, AIsoTrajXPMarker, BIsoTrajXPMarker, ntrIsoPointFamilyXPSize,
                        ntrIsoPointsFamilyXP, ppAIsoTrajFamilyXP, ppBIsoTrajFamilyXP);
    }
    return;
  }
  const int n = (xp->NFILES >= 1 && xp->NDAT) ? xp->NDAT[1] : 0;
  delete[] pAIsoTrajXP;
  delete[] pBIsoTrajXP;
  ntrIsoPointsXP = n;
  pAIsoTrajXP = new float[n + 1]();
  pBIsoTrajXP = new float[n + 1]();
  if (n < 1) return;
  if (xp->ExperimentType == ITC) {
    if (!xp->ITCinjvol) return;
    // The loop reads element k + 1, up to n + 1, which needs n + 2 elements.
    std::vector<double> cell(n + 2), inj(n + 2);
    ITCCalculateConcentrations(xp->bITCUnmixedNeck, xp->ITCcellvolume,
                               xp->ITCCellConcCorrFactor * xp->ITCInicellconc,
                               xp->ITCSyringConcCorrFactor * xp->ITCsyringconc, xp->ITCinjvol, n,
                               cell.data(), inj.data());
    // The calculated concentrations are in µM: 10 becomes log10(1e-5) = -5.
    auto lg = [](double uM) { return uM > 0 ? static_cast<float>(std::log10(1e-6 * uM)) : 999999.0f; };
    for (int k = 1; k <= n; ++k) {
      // inj holds the syringe component and cell the other, so the titration direction decides
      // which of them is A.
      if (xp->bITCTitrateAintoB) {
        pAIsoTrajXP[k] = lg(inj[k + 1]);
        pBIsoTrajXP[k] = lg(cell[k + 1]);
      } else if (xp->bITCTitrateBintoA) {
        pAIsoTrajXP[k] = lg(cell[k + 1]);
        pBIsoTrajXP[k] = lg(inj[k + 1]);
      }
    }
    return;
  }
  if (!xp->ppCAData || !xp->ppCBData || !xp->ppCAData[1] || !xp->ppCBData[1]) return;
  for (int k = 1; k <= n; ++k) {
    const float a = xp->ppCAData[1][k], b = xp->ppCBData[1][k];
    pAIsoTrajXP[k] = a > 0 ? std::log10(a) : 999999.0f;
    pBIsoTrajXP[k] = b > 0 ? std::log10(b) : 999999.0f;
  }
}

bool CXConcPlaneIsotherm::IsoMixABFromStock(float wantA, float wantB, float stockA, float stockB,
                                            float totalvol, float* needAvol, float* needBvol,
                                            float* needBuffvol) {
  return MixABFromStock(wantA, wantB, stockA, stockB, totalvol, needAvol, needBvol, needBuffvol);
}

namespace {

// Both kinds of plan use this one file name in the work folder.
void WriteAndOpenPlan(const std::string& text) {
  const std::string path = ToolsWorkFolder() + "ExperimentalPlan.txt";
  WriteAndShowExperimentalPlan(path, text);
}

}  // namespace

// Builds one row per sample of the series: target concentrations from GetISOPSampleTrajConc, then
// the stock and buffer volumes that reach them. Rows that cannot be mixed stay in the plan, marked
// as not possible.
void CXConcPlaneIsotherm::ISOPrintTrajMixInformation(ZEZIWindow*) {
  const int N = ISOPUserMouseNSamples;
  std::vector<MixPlanRow> rows;
  float sumA = 0, sumB = 0;
  for (int k = 1; k <= N; ++k) {
    MixPlanRow r;
    float cA = 0, cB = 0;
    bool ok = GetISOPSampleTrajConc(k, false, &cA, &cB);
    r.AuM = cA * 1e6f;
    r.BuM = cB * 1e6f;
    r.Amgml = AssocMassA * cA;
    r.Bmgml = AssocMassB * cB;
    float vol = PPSampleVolume;
    // One component above the threshold is enough for the small centerpiece; a standard volume of
    // 400 then becomes 100.
    if (r.Amgml > PPUserMouse3MMThresholdMGML || r.Bmgml > PPUserMouse3MMThresholdMGML) vol *= 0.25f;
    // The mixing call stands before && so that it runs, and can fill in the volumes, even when the
    // concentration lookup failed.
    ok = IsoMixABFromStock(r.Amgml, r.Bmgml, PPCropAMaxMgml, PPCropBMaxMgml, vol, &r.vA, &r.vB, &r.vbuf) && ok;
    r.possible = ok;
    // The stock totals count just the samples that can be made.
    if (ok) {
      sumA += r.vA;
      sumB += r.vB;
    }
    rows.push_back(r);
  }
  WriteAndOpenPlan(ExperimentalPlanText(N, PPCropAMaxMgml, PPCropBMaxMgml, rows, sumA, sumB));
}

void CXConcPlaneIsotherm::ISOPrintTrajBOnlyMixInformation(ZEZIWindow*) {
  const int N = ISOPUserMouseNSamples;
  std::vector<MixPlanRow> rows;
  float sumB = 0;
  for (int k = 1; k <= N; ++k) {
    MixPlanRow r;
    float cB = 0;
    bool ok = GetISOPSampleTrajConc(k, false, nullptr, &cB);
    r.BuM = cB * 1e6f;
    r.Bmgml = AssocMassB * cB;
    const float vol = r.Bmgml > PPUserMouse3MMThresholdMGML ? PPSampleVolume * 0.25f : PPSampleVolume;
    // With no A wanted, its stock value of 1000 is a nonzero placeholder and its volume is not
    // collected; the rest is B and buffer.
    ok = IsoMixABFromStock(0, r.Bmgml, 1000, PPCropBMaxMgml, vol, nullptr, &r.vB, &r.vbuf) && ok;
    r.possible = ok;
    if (ok) sumB += r.vB;
    rows.push_back(r);
  }
  WriteAndOpenPlan(ExperimentalPlanBOnlyText(N, PPCropBMaxMgml, rows, sumB));
}

// Simulates the planned titration in a temporary experiment and shows its heats against the molar
// ratio in a small plot near the client pixel (x, y). The collection is not touched directly here.
void CXConcPlaneIsotherm::PreviewITCTitration(ZEZIWindow* w, int x, int y) {
  if (!pIsoTemplateXP || SimITCnInjections < 1) return;
  const int n = SimITCnInjections;
  auto t = std::make_unique<CExperiment>();
  CopyXpParametersButNoDataNoPlots(pIsoTemplateXP, t.get());
  t->DataType = TITRATION;
  t->ExperimentType = ITC;
  if (!t->CreateDummyDataStructures(1, n, nullptr, nullptr, nullptr)) return;
  TranslateSimITCConditions(t.get());
  NewMakeSimulatedITCxpFromScratch(true, false, w, nullptr, t.get(), static_cast<float>(n), SimITCInjVols,
                                   iSIMTemplateXP);
  // Checked before the plot arrays are allocated, so leaving here has nothing to free.
  if (!t->ppRData || !t->ppRData[1] || !t->ppAFit || !t->ppAFit[1]) return;
  // The plot owns the arrays and frees them with free_vector, so they come from vector().
  float* ratio = ::vector(1, n);
  float* heat = ::vector(1, n);
  float xmin = 1e30f, xmax = -1e30f, ymin = 1e30f, ymax = -1e30f;
  for (int k = 1; k <= n; ++k) {
    ratio[k] = t->ppRData[1][k];
    heat[k] = t->ppAFit[1][k];
    xmin = std::min(xmin, ratio[k]);
    xmax = std::max(xmax, ratio[k]);
    ymin = std::min(ymin, heat[k]);
    ymax = std::max(ymax, heat[k]);
  }
  // The curve has been copied, so the temporary experiment can go before the plot is built.
  t.reset();
  // The frame sits below the pointer unless it would pass 1000: y = 900 would end at 1040, so it
  // moves above, to 790 through 890.
  int top = y + 40, bottom = y + 140;
  if (bottom > 1000) {
    top = y - 110;
    bottom = y - 10;
  }
  // The frame is 100 wide before scaling and starts 25 right of the pointer. For x = 1300 the
  // right edge would be 1425, so it flips to 1290 on the left side.
  int right = x + 125;
  if (right > 1400) right = x - 10;
  ForgetAdHocPlot();
  pCAdHocPlot = new CAdHocPlot();
  pAdHocPlot = pCAdHocPlot->pCPlot.get();
  const int c = pCAdHocPlot->AddNRCPlot(n, ratio, heat, true);
  // A negative index means the plot did not take the arrays, so they are released here; otherwise
  // freeing them would be the plot's task.
  if (c < 0) {
    free_vector(ratio, 1, n);
    free_vector(heat, 1, n);
  }
  pAdHocPlot->SetFrame(top, static_cast<int>(std::floor((right - 100) / 1.4)), bottom,
                       static_cast<int>(std::floor(right / 1.4)));
  pAdHocPlot->bTightXFrame = true;
  pAdHocPlot->SetRange(xmin, xmax, ymin, ymax);
  if (c >= 0) {
    pAdHocPlot->SetSymbol(c, CIRCLE);
    pAdHocPlot->SetCurveColor(c, 0xFF0000);
  }
  pAdHocPlot->DataMarkSize = 2;
  CWINPlot::ErrorBarCaption = 3;
  PlayAdHocPlotNow();
}

// Writes the n by n map as three tab-separated tables with matching cells: total A, total B and
// signal. The concentrations are converted from log10 to molar. A failure stops the export, and
// files finished before it stay on disk.
void CXConcPlaneIsotherm::ISOPSaveDataToFile(ZEZIWindow*) {
  const int n = npp1dIso;
  // The point arrays must hold at least n * n values, since the loops below read up to that index.
  if (!pAiIso || !pBiIso || !pIsoSignal || npptheoIso < n * n) return;
  const char* const names[3] = {"ParamSpace_A.txt", "ParamSpace_B.txt", "ParamSpace_Sig.txt"};
  std::string path;
  for (int f = 0; f < 3; ++f) {
    path = ToolsWorkFolder() + names[f];
    std::FILE* out = std::fopen(path.c_str(), "w");
    if (!out) {
      // The error is fetched at once, before building the message could change it.
      const std::error_code why = plat::LastError();
      ErrorMessage(plat::FileFailureText("Attention: could not open " + path, path, plat::FileAccess::Write, why).c_str(), 0);
      return;
    }
    for (int i = 1; i <= n; ++i) {
      for (int j = 1; j <= n; ++j) {
        // Flat 1-based index, row by row: with n = 50, i = 2 and j = 3 give 53.
        const int x = (i - 1) * n + j;
        if (f == 0)
          std::fprintf(out, "%e\t", std::pow(10.0, pAiIso[x]));
        else if (f == 1)
          std::fprintf(out, "%e\t", std::pow(10.0, pBiIso[x]));
        else
          std::fprintf(out, "%f\t", pIsoSignal[x]);
      }
      std::fprintf(out, "\n");
    }
    // Output is buffered, so a full disk may show up only when the file is closed.
    const bool ok = std::fclose(out) == 0;
    if (!ok) {
      ErrorMessage(plat::FileFailureText("Attention: could not write " + path, path, plat::FileAccess::Write).c_str(), 0);
      return;
    }
  }
  // Reached after all three files closed without error; path then names the last one, the signal
  // table.
  plat::MessageBox("saved in " + path, "", plat::MB_OK);
}
