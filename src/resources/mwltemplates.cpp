// The multi-signal parameter dialogs as data: one builder, three templates that differ in the
// controls they show and in some labels.
#include "resources/mwltemplates.h"

#include "platform/ui/ui.h"
#include "resources/tablelayout.h"

#include <string>

namespace {

using plat::ControlKind;
using plat::ControlTemplate;

constexpr const char* kCaption = "Parameters for Multi-Wavelength Hybrid Local Continuous/Global Discrete Model";

struct Builder {
  // Has to be 1, 2 or 3: Place uses n - 1 as an index into its label table.
  int n;  // signals
  plat::DialogTemplate t;
  // Shown when every index it depends on is present in this template.
  void Add(ControlTemplate c, bool shown = true) {
    // Overrides the flag inside the braces of the helpers below, so `shown` alone decides. A
    // hidden control is still added, which keeps each control at the same position in the list for
    // one, two and three signals.
    c.visible = shown;
    t.controls.push_back(c);
  }
  void Edit(int id, bool shown = true) { Add({id, ControlKind::Edit, "", true, false, 19}, shown); }
  void Check(int id, const std::string& text, bool shown = true) {
    Add({id, ControlKind::CheckBox, text, true, false, 0}, shown);
  }
  void Radio(int id, const std::string& text, bool first) { Add({id, ControlKind::RadioButton, text, true, first, 0}); }
  bool Has(int index) const { return index < n; }  // signal, spectrum or chromophore index 0..2
};

std::string Num(const char* prefix, int i) { return prefix + std::to_string(i); }

}  // namespace

// Fills tables 0 to 5: three segments, regularisation, total concentration and discrete species.
// The caller continues with table 6. Cells are placed for hidden controls too, so the grid is the
// same for each signal count; labels carry no such flag of their own and are given has() here.
void PlaceMWLSharedTables(TableLayout& l, const MWLTableTexts& x) {
  const int n = x.nsignals;
  auto has = [n](int i) { return i < n; };
  for (int s = 0; s < 3; ++s) {
    l.Table(s);
    l.Label("resolution", 0, 1);
    l.Label("s min", 0, 2);
    l.Label("s max", 0, 3);
    l.Label("frictional ratio", 0, 6);
    l.Cell(kMCDSegmentId[s], 1, 0);
    l.Cell(kMCDResolutionId[s], 1, 1);
    l.Cell(kMCDSminId[s], 1, 2);
    l.Cell(kMCDSmaxId[s], 1, 3);
    l.Cell(kMCDLinearId[s], 1, 4);
    l.Cell(kMCDLogId[s], 1, 5);
    l.Cell(kMCDFF0Id[s], 1, 6);
    l.Cell(kMCDFitFF0Id[s], 1, 7);
    // Row 2 heads the columns of the spectra below it; for two signals the third heading is placed
    // but hidden.
    for (int j = 0; j < 3; ++j) l.Label(x.segmentColumn[j], 2, 1 + j, 1, has(j));
    // One signal: the spectrum box gives way to a fixed label.
    if (n == 1) l.Label("spectrum 1", 3, 0);
    // Spectrum i takes row 3 + i: its box, three edits under the headings of row 2, and the "PP"
    // box in column 4. With one signal Make hides the box of spectrum 1, so the fixed label can
    // use the same cell.
    for (int i = 0; i < 3; ++i) {
      l.Cell(kMWLSpectrumId[s][i], 3 + i, 0);
      for (int j = 0; j < 3; ++j) l.Cell(kMWLContExtId[s][i][j], 3 + i, 1 + j);
      l.Cell(MWLPriorId(s, i), 3 + i, 4);
    }
  }
  l.Table(3);
  l.Cell(kMWLTikhId, 0, 0);
  // With three signals the box's own caption ends in "P=", so a separate label would repeat it.
  // The edit stays in column 2 either way.
  if (n < 3) l.Label(n == 1 ? "P=" : "P =", 0, 1);
  l.Cell(kMWLPvalId, 0, 2);
  l.Cell(kMWLNormalizeId, 1, 0, 3);
  l.Table(4);
  l.Cell(kMWLTotalConcId, 0, 0, 4);
  l.Label("integrate from s =", 1, 0);
  l.Cell(kMWLSminTotalId, 1, 1);
  l.Label("to", 1, 2);
  l.Cell(kMWLSmaxTotalId, 1, 3);
  l.Cell(kMWLAutoChisqId, 2, 0, 4);
  l.Cell(kMWLAutoToleranceId, 3, 0);
  l.Cell(kMWLToleranceId, 3, 1);
  l.Cell(kMWLRelativeId, 4, 0, 4);
  // Rows 0 to 4 are taken by the settings above, so the totals go to rows 5 to 7.
  for (int c = 0; c < 3; ++c) {
    l.Label(x.total[c], 5 + c, 0, 1, has(c));
    l.Cell(kMWLTotalId[c], 5 + c, 1);
  }
  l.Table(5);
  l.Label("M", 0, 1);
  l.Label("fit", 0, 2);
  l.Label("s", 0, 3);
  l.Label("fit", 0, 4);
  for (int w = 0; w < 3; ++w) l.Label(x.speciesColumn[w], 0, 5 + w, 1, has(w));
  // The row count comes from the caller, and each k below it needs its controls in the template;
  // Make creates eight species and Place passes 8.
  for (int k = 0; k < x.species; ++k) {
    l.Cell(MWLExistId(k), 1 + k, 0);
    l.Cell(MWLMassId(k), 1 + k, 1);
    l.Cell(MWLFitMId(k), 1 + k, 2);
    l.Cell(MWLSId(k), 1 + k, 3);
    l.Cell(MWLFitSId(k), 1 + k, 4);
    for (int w = 0; w < 3; ++w) l.Cell(MWLDiscExtId(k, w), 1 + k, 5 + w);
  }
}

namespace {

// The tables: one per segment (its grid, then its spectra by signal or chromophore), the
// regularisation and the total-concentration prior on the left; the discrete species by
// molar mass, s and signal, their links and the chromophores by signal on the right.
void Place(plat::DialogTemplate& t, int n) {
  auto has = [n](int i) { return i < n; };
  TableLayout l(t);
  // Row n - 1 holds the headings for n signals. All three texts are given even for one signal,
  // because the surplus ones are hidden rather than left out.
  const char* const colLabel[3][3] = {{"xtwl1/chr1", "xtwl2/chr2", "xtwl3/chr3"},
                                      {"xt1/chr1", "xt2/chr2", "xt3/chr3"},
                                      {"xt1/chr1", "xt2/chr2", "xt3/chr3"}};
  PlaceMWLSharedTables(l, {n,
                           8,
                           {colLabel[n - 1][0], colLabel[n - 1][1], colLabel[n - 1][2]},
                           {n == 3 ? "total chromophoe #1 [uM]" : "total chromophore #1 [uM]",
                            "total chromophore #2 [uM]", "total chromophore #3 [uM]"},
                           {"xt wl 1", "xt wl 2", "xt wl 3"}});
  l.Table(6);
  const char* linkLabel[3] = {"in multiples of #", "for species from #", "to #"};
  // Row 0 links the molar masses, row 1 the s-values. Labels take the odd columns and edits the
  // even ones: for j = 1 "for species from #" is in column 3 and its edit in column 4.
  for (int r = 0; r < 2; ++r) {
    l.Cell(r == 0 ? kMWLLinkMId : kMWLLinkSId, r, 0);
    for (int j = 0; j < 3; ++j) {
      l.Label(linkLabel[j], r, 1 + 2 * j);
      l.Cell((r == 0 ? kMWLLinkMNumId : kMWLLinkSNumId)[j], r, 2 + 2 * j);
    }
  }
  // Each chromophore field with its fit box before it, under the signal's heading.
  l.Table(7);
  // Each signal takes two columns, so its heading spans both. The "fit" caption is shown from two
  // signals on, matching the fit boxes, which Make hides for one signal.
  for (int w = 0; w < 3; ++w) {
    l.Label(Num("xt wl ", w + 1), 0, 1 + 2 * w, 2, has(w));
    l.Label("fit", 1, 1 + 2 * w, 1, n > 1 && has(w));
  }
  for (int c = 0; c < 3; ++c) {
    l.Label(Num("chromophore #", c + 1), 2 + c, 0, 1, has(c));
    // Chromophore #2 at signal 3 (c = 1, w = 2) has its fit box in row 3, column 5, and its value
    // in column 6.
    for (int w = 0; w < 3; ++w) {
      l.Cell(MWLFitChromoId(c, w), 2 + c, 1 + 2 * w);
      l.Cell(MWLChromoId(c, w), 2 + c, 2 + 2 * w);
    }
  }
  // Spans all seven columns, 0 to 6. The row below is shared: five columns for the box and two for
  // "(except #1)".
  l.Cell(kMWLContMultiplesId, 5, 0, 7);
  l.Cell(kMWLDiscMultiplesId, 6, 0, 5);
  l.Cell(kMWLExcept1Id, 6, 5, 2);
  // Table 5, the discrete species, opens the right-hand pane.
  t.paneStarts = {5};
}

// The controls in the order of the transfer record (the labels are placed with the tables).
plat::DialogTemplate Make(int n, int id) {
  Builder b{n, {}};
  b.t.id = id;
  b.t.caption = kCaption;
  for (int s = 0; s < 3; ++s) {
    b.Edit(kMCDResolutionId[s]);
    b.Edit(kMCDSminId[s]);
    b.Edit(kMCDSmaxId[s]);
    b.Radio(kMCDLinearId[s], "linear", true);
    b.Radio(kMCDLogId[s], "log", false);
    b.Edit(kMCDFF0Id[s]);
    b.Check(kMCDFitFF0Id[s], "fit ff0");
    b.Check(kMCDSegmentId[s], Num("segment ", s + 1));
    // With one signal there is no spectrum to choose, so all three boxes are hidden.
    for (int i = 0; i < 3; ++i) b.Check(kMWLSpectrumId[s][i], Num("spectrum ", i + 1), n > 1 && b.Has(i));
  }
  b.Check(kMWLTikhId, n == 1   ? "with Tikhonov Regularization"
                      : n == 2 ? "with Tikhonov regularization "
                               : "with Tikhonov Regularization P=");
  b.Edit(kMWLPvalId);
  b.Check(kMWLNormalizeId, "normalize distributions");
  // The species fields come in separate loops, with other controls between them, because the list
  // follows the record: all masses, then the lower integration limit, then all species boxes.
  // Merging the loops would change that order.
  for (int k = 0; k < 8; ++k) b.Edit(MWLMassId(k));
  b.Edit(kMWLSminTotalId);
  for (int k = 0; k < 8; ++k) b.Check(MWLExistId(k), Num("species ", k + 1));
  b.Check(kMWLTotalConcId, n == 1 ? "wtih total concentration prior knowledge" : "with total concentration prior knowledge");
  for (int k = 0; k < 8; ++k) b.Edit(MWLSId(k));
  b.Edit(kMWLToleranceId);
  b.Edit(kMWLSmaxTotalId);
  for (int k = 0; k < 8; ++k) b.Check(MWLFitMId(k), Num("M", k + 1));
  // The other button of this pair follows after the eight S boxes; it is added with first = false,
  // so it does not open a set of its own.
  b.Radio(kMWLAutoChisqId, "auto adjust by chisq, P", true);
  for (int k = 0; k < 8; ++k) b.Check(MWLFitSId(k), Num("S", k + 1));
  b.Radio(kMWLAutoToleranceId, "auto adjust enforce to within (%)", false);
  b.Check(kMWLLinkMId, "link molar mass of discrete species");
  for (int j = 0; j < 3; ++j) b.Edit(kMWLLinkMNumId[j]);
  b.Check(kMWLLinkSId, "link s values of discrete species");
  for (int j = 0; j < 3; ++j) b.Edit(kMWLLinkSNumId[j]);
  for (int k = 0; k < 8; ++k)
    for (int w = 0; w < 3; ++w) b.Edit(MWLDiscExtId(k, w), b.Has(w));
  for (int c = 0; c < 3; ++c) b.Edit(kMWLTotalId[c], b.Has(c));
  // An edit is shown when both its spectrum and its column exist: two signals show 4 of the 9
  // edits in each segment.
  for (int s = 0; s < 3; ++s)
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) b.Edit(kMWLContExtId[s][i][j], b.Has(i) && b.Has(j));
  b.Check(kMWLContMultiplesId, n == 1   ? "contin. species xt in multiples of chromophore xt"
                               : n == 2 ? "contin. spectra in multiples of chromophore xt"
                                        : "contin. species spectra in multiples of chromophore xt");
  b.Check(kMWLDiscMultiplesId, n == 1   ? "disc species xt in multiples of chromophore xt"
                               : n == 2 ? "discrete spectra in muliples of chromophore xt"
                                        : "discrete species spectra in muliples of chromophore xt");
  b.Check(kMWLExcept1Id, "(except #1)");
  b.Check(kMWLRelativeId, "penalize % defect");
  for (int c = 0; c < 3; ++c)
    for (int w = 0; w < 3; ++w) b.Edit(MWLChromoId(c, w), b.Has(c) && b.Has(w));
  // The fit boxes: none with one signal; with two those of chromophores 1, 2 at signals 1, 2.
  for (int c = 0; c < 3; ++c)
    for (int w = 0; w < 3; ++w) b.Check(MWLFitChromoId(c, w), "", n > 1 && b.Has(c) && b.Has(w));
  // Depends on the spectrum alone, so unlike the spectrum box the first "PP" box stays visible
  // with one signal.
  for (int s = 0; s < 3; ++s)
    for (int i = 0; i < 3; ++i) b.Check(MWLPriorId(s, i), "PP", b.Has(i));
  // The buttons that end the dialog (not fields of the transfer buffer).
  b.Add({plat::IDOK, ControlKind::PushButton, "OK", true, false, 0});
  b.Add({plat::IDCANCEL, ControlKind::PushButton, "Cancel", true, false, 0});
  // Has to follow the last Add, since it lays out the finished control list; OK and Cancel get no
  // cell.
  Place(b.t, n);
  return b.t;
}

}  // namespace

// The first call builds all three templates, and later calls return references to the same
// constants. Any count other than 1 or 2 gets the three-signal template.
const plat::DialogTemplate& MultiWLDialogTemplate(int nsignals) {
  static const plat::DialogTemplate one = Make(1, 786), two = Make(2, 787), three = Make(3, 788);
  return nsignals == 1 ? one : nsignals == 2 ? two : three;
}
