// The multi-signal parameter dialogs as data: one builder, three templates that differ in the
// controls they show and in some labels.
#include "resources/mwltemplates.h"

#include "platform/ui/ui.h"

#include <string>

namespace {

using plat::ControlKind;
using plat::ControlTemplate;

constexpr const char* kCaption = "Parameters for Multi-Wavelength Hybrid Local Continuous/Global Discrete Model";

struct Builder {
  int n;  // signals
  plat::DialogTemplate t;
  // Shown when every index it depends on is present in this template.
  void Add(ControlTemplate c, bool shown = true) {
    c.visible = shown;
    t.controls.push_back(c);
  }
  void Label(const std::string& text, bool shown = true) { Add({0, ControlKind::Static, text, true, false, 0}, shown); }
  void Edit(int id, bool shown = true) { Add({id, ControlKind::Edit, "", true, false, 19}, shown); }
  void Check(int id, const std::string& text, bool shown = true) {
    Add({id, ControlKind::CheckBox, text, true, false, 0}, shown);
  }
  void Radio(int id, const std::string& text, bool first) { Add({id, ControlKind::RadioButton, text, true, first, 0}); }
  bool Has(int index) const { return index < n; }  // signal, spectrum or chromophore index 0..2
};

std::string Num(const char* prefix, int i) { return prefix + std::to_string(i); }

plat::DialogTemplate Make(int n, int id) {
  Builder b{n, {}};
  b.t.id = id;
  b.t.caption = kCaption;
  const char* colLabel[3][3] = {{"xtwl1/chr1", "xtwl2/chr2", "xtwl3/chr3"},
                                {"xt1/chr1", "xt2/chr2", "xt3/chr3"},
                                {"xt1/chr1", "xt2/chr2", "xt3/chr3"}};
  for (int s = 0; s < 3; ++s) {
    b.Label("resolution");
    b.Edit(kMCDResolutionId[s]);
    b.Label("s min");
    b.Edit(kMCDSminId[s]);
    b.Label("s max");
    b.Edit(kMCDSmaxId[s]);
    b.Radio(kMCDLinearId[s], "linear", true);
    b.Radio(kMCDLogId[s], "log", false);
    b.Label("frictional ratio");
    b.Edit(kMCDFF0Id[s]);
    b.Check(kMCDFitFF0Id[s], "fit ff0");
    b.Check(kMCDSegmentId[s], Num("segment ", s + 1));
    // One signal: the spectrum boxes give way to a fixed label.
    if (n == 1) b.Label("spectrum 1");
    for (int i = 0; i < 3; ++i) b.Check(kMWLSpectrumId[s][i], Num("spectrum ", i + 1), n > 1 && b.Has(i));
  }
  if (n == 1) {
    b.Check(kMWLTikhId, "with Tikhonov Regularization");
    b.Label("P=");
  } else if (n == 2) {
    b.Check(kMWLTikhId, "with Tikhonov regularization ");
    b.Label("P =");
  } else {
    b.Check(kMWLTikhId, "with Tikhonov Regularization P=");
  }
  b.Edit(kMWLPvalId);
  b.Check(kMWLNormalizeId, "normalize distributions");
  for (int k = 0; k < 8; ++k) b.Edit(MWLMassId(k));
  b.Label("integrate from s =");
  b.Edit(kMWLSminTotalId);
  for (int k = 0; k < 8; ++k) b.Check(MWLExistId(k), Num("species ", k + 1));
  b.Check(kMWLTotalConcId, n == 1 ? "wtih total concentration prior knowledge" : "with total concentration prior knowledge");
  for (int k = 0; k < 8; ++k) b.Edit(MWLSId(k));
  b.Edit(kMWLToleranceId);
  b.Label("to");
  b.Edit(kMWLSmaxTotalId);
  for (int k = 0; k < 8; ++k) b.Check(MWLFitMId(k), Num("M", k + 1));
  b.Radio(kMWLAutoChisqId, "auto adjust by chisq, P", true);
  for (int k = 0; k < 8; ++k) b.Check(MWLFitSId(k), Num("S", k + 1));
  b.Radio(kMWLAutoToleranceId, "auto adjust enforce to within (%)", false);
  b.Check(kMWLLinkMId, "link molar mass of discrete species");
  const char* linkLabel[3] = {"in multiples of #", "for species from #", "to #"};
  for (int j = 0; j < 3; ++j) {
    b.Label(linkLabel[j]);
    b.Edit(kMWLLinkMNumId[j]);
  }
  b.Check(kMWLLinkSId, "link s values of discrete species");
  for (int j = 0; j < 3; ++j) {
    b.Label(linkLabel[j]);
    b.Edit(kMWLLinkSNumId[j]);
  }
  for (int k = 0; k < 8; ++k)
    for (int w = 0; w < 3; ++w) {
      b.Label(Num("xt wl ", w + 1), b.Has(w));
      b.Edit(MWLDiscExtId(k, w), b.Has(w));
    }
  const char* totalLabel[3] = {n == 3 ? "total chromophoe #1 [uM]" : "total chromophore #1 [uM]",
                               "total chromophore #2 [uM]", "total chromophore #3 [uM]"};
  for (int c = 0; c < 3; ++c) {
    b.Label(totalLabel[c], b.Has(c));
    b.Edit(kMWLTotalId[c], b.Has(c));
  }
  for (int s = 0; s < 3; ++s) {
    for (int j = 0; j < 3; ++j) b.Label(colLabel[n - 1][j], b.Has(j));
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) b.Edit(kMWLContExtId[s][i][j], b.Has(i) && b.Has(j));
  }
  b.Check(kMWLContMultiplesId, n == 1   ? "contin. species xt in multiples of chromophore xt"
                               : n == 2 ? "contin. spectra in multiples of chromophore xt"
                                        : "contin. species spectra in multiples of chromophore xt");
  b.Check(kMWLDiscMultiplesId, n == 1   ? "disc species xt in multiples of chromophore xt"
                               : n == 2 ? "discrete spectra in muliples of chromophore xt"
                                        : "discrete species spectra in muliples of chromophore xt");
  b.Check(kMWLExcept1Id, "(except #1)");
  b.Check(kMWLRelativeId, "penalize % defect");
  for (int c = 0; c < 3; ++c) {
    b.Label(Num("chromophore #", c + 1), b.Has(c));
    for (int w = 0; w < 3; ++w) b.Edit(MWLChromoId(c, w), b.Has(c) && b.Has(w));
  }
  // The fit boxes: none with one signal; with two those of chromophores 1, 2 at signals 1, 2.
  for (int c = 0; c < 3; ++c)
    for (int w = 0; w < 3; ++w) b.Check(MWLFitChromoId(c, w), "", n > 1 && b.Has(c) && b.Has(w));
  for (int s = 0; s < 3; ++s)
    for (int i = 0; i < 3; ++i) b.Check(MWLPriorId(s, i), "PP", b.Has(i));
  // The buttons that end the dialog (not fields of the transfer buffer).
  b.Add({plat::IDOK, ControlKind::PushButton, "OK", true, false, 0});
  b.Add({plat::IDCANCEL, ControlKind::PushButton, "Cancel", true, false, 0});
  return b.t;
}

}  // namespace

const plat::DialogTemplate& MultiWLDialogTemplate(int nsignals) {
  static const plat::DialogTemplate one = Make(1, 786), two = Make(2, 787), three = Make(3, 788);
  return nsignals == 1 ? one : nsignals == 2 ? two : three;
}
