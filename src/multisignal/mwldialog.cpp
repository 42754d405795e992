// The multi-signal parameter dialog: fills its buffer from the hybrid model and the
// multi-signal tables, shows the template for the number of signals, and on OK writes the
// values back, repairs what cannot hold, rebuilds the lists and computes the D-norm.
#include "multisignal/mwldialog.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <vector>
#include <string>

#include "distributions/distribstate.h"
#include "distributions/distributionruns.h"
#include "distributions/mcdchecks.h"
#include "distributions/mcddialogs.h"
#include "distributions/mcdfields.h"
#include "distributions/mixcontidisc.h"
#include "distributions/prior.h"
#include "kit/sounds.h"
#include "kit/winutil.h"
#include "multisignal/multisignalruns.h"
#include "multisignal/multisignalstate.h"
#include "multisignal/mwlstate.h"
#include "platform/sys/clocale.h"
#include "platform/ui/ui.h"
#include "resources/mcdtemplates.h"
#include "resources/mwltemplates.h"
#include "shell/zeziwindow.h"

// Moves the multi-signal parameters between the global model tables and an editable dialog. One
// record, multiwlTransferStruct, holds the dialog's contents: FillMultiWLTransfer writes it from
// the globals, BindMultiWLTransfer ties it to the controls, and GetMultiWLContiDiscParameters
// reads it back once the user accepts. The field lists give labels and allowed ranges both to the
// open dialog and to the check of stored values. The extinction check works on a plain table that
// is built either from the dialog or from the globals, so both sources meet the same rules. After
// OK the order matters: segments and flags first, then extinctions, repairs, spectrum ranks,
// effective extinctions, and last the rebuilt lists.
MultiWLTransferStruct multiwlTransferStruct;

namespace {

const char* const kTotalFromLabel = "total concentration from s";
const char* const kTotalToLabel = "total concentration to s";

// Maps zero-based indices to the separate global flags, so that loops can reach them. The
// extinction tables count from 1, so FitChromoFlag(0, 1) is bFitChromo1WL2 and belongs to
// MultiWLChromoExt[1][2]. Nothing checks the range: c and w must both be 0 to 2.
bool* FitChromoFlag(int c, int w) {
  bool* const flags[3][3] = {{&bFitChromo1WL1, &bFitChromo1WL2, &bFitChromo1WL3},
                             {&bFitChromo2WL1, &bFitChromo2WL2, &bFitChromo2WL3},
                             {&bFitChromo3WL1, &bFitChromo3WL2, &bFitChromo3WL3}};
  return flags[c][w];
}
// Zero-based like FitChromoFlag: s is the segment and i the spectrum, so PriorFlag(1, 2) is
// bWithPriorProbMWLSeg23.
bool* PriorFlag(int s, int i) {
  bool* const flags[3][3] = {{&bWithPriorProbMWLSeg11, &bWithPriorProbMWLSeg12, &bWithPriorProbMWLSeg13},
                             {&bWithPriorProbMWLSeg21, &bWithPriorProbMWLSeg22, &bWithPriorProbMWLSeg23},
                             {&bWithPriorProbMWLSeg31, &bWithPriorProbMWLSeg32, &bWithPriorProbMWLSeg33}};
  return flags[s][i];
}
// Returns the table itself as a pointer to its rows, which are indexed from 1. An s other than 0
// or 1 gives the third table, and the three selectors below follow the same rule.
float (*RealCont(int s))[4] { return s == 0 ? RealMultiWLExtCont1 : s == 1 ? RealMultiWLExtCont2 : RealMultiWLExtCont3; }
int* WithChroms(int s) { return s == 0 ? WithCont1Chroms : s == 1 ? WithCont2Chroms : WithCont3Chroms; }
int* ContIndx(int s) { return s == 0 ? Cont1Indx : s == 1 ? Cont2Indx : Cont3Indx; }
int* ContCount(int s) { return s == 0 ? &gNMULTIWLCONT1 : s == 1 ? &gNMULTIWLCONT2 : &gNMULTIWLCONT3; }

// Determinant of the rows (a, b) and (c, d). It is 0 when one row is a multiple of the other, as
// for (1, 2) and (2, 4): 1·4 − 2·2 = 0.
double Det2(double a, double b, double c, double d) { return a * d - b * c; }
// Expands along the first row. The result is 0 when the three rows are linearly dependent.
double Det3(const double m[3][3]) {
  return m[0][0] * Det2(m[1][1], m[1][2], m[2][1], m[2][2]) - m[0][1] * Det2(m[1][0], m[1][2], m[2][0], m[2][2]) +
         m[0][2] * Det2(m[1][0], m[1][1], m[2][0], m[2][1]);
}

}  // namespace

// The extinctions as the user typed them, against the effective ones from RealCont. Callers also
// write through this pointer, so it must stay tied to the global tables.
float (*MultiWLEnteredCont(int s))[4] { return s == 0 ? MultiWLExtCont1 : s == 1 ? MultiWLExtCont2 : MultiWLExtCont3; }

// Begins with a line break so that several of these can be appended to one message, each on its
// own line.
std::string ZeroedField(const std::string& label, float was) {
  return plat::CFormat("\n%s: %g set to 0", label.c_str(), static_cast<double>(was));
}

// The caller has already found that chromophore c has no extinction at any signal. Only present
// species whose values are multiples are touched, because in the other case column c holds an
// extinction at signal c and not a stoichiometry. speciesLabel is a format string that takes the
// species number and then the column.
void ZeroAbsentChromophoreInSpecies(int c, int nspecies, const char* speciesLabel) {
  for (int k = 1; k <= nspecies; ++k) {
    if (MCDSpecExistArray[k] != 1 || !bExtInChromMultiplesDisc[k]) continue;
    // With the exception set, species 1 holds plain extinctions even though its multiples flag is
    // on.
    if (k == 1 && bExtInChromMultiplesDiscExcept1) continue;
    if (MultiWLExtDisc[k][c] == 0) continue;
    // The text is built before the entry is cleared because it quotes the old value: an entry of
    // 1.5 is reported as "1.5 set to 0".
    const std::string msg = plat::CFormat(
                                "Stoichiometry of non-existent chromophore #%d must be zero.  Setting this to zero "
                                "in discrete species #%d. Please double-check!",
                                c, k) +
                            ZeroedField(plat::CFormat(speciesLabel, k, c), MultiWLExtDisc[k][c]);
    plat::MessageBox(msg.c_str(), "ATTENTION", plat::MB_OK);
    MultiWLExtDisc[k][c] = 0;
  }
}

// Does not look at whether the segments are given in multiples, so the caller must test
// bExtInChromophoreMultiples first. The user sees one message per segment, which lists each of its
// spectra that changes.
void ZeroAbsentChromophoreInSegments(int c) {
  for (int s = 0; s < 3; ++s) {
    float(*E)[4] = MultiWLEnteredCont(s);
    if (E[1][c] == 0 && E[2][c] == 0 && E[3][c] == 0) continue;
    std::string msg = plat::CFormat(
        "Stoichiometry of non-existent chromophore #%d must be zero.  Setting this to zero in segment %d. Please "
        "double-check!",
        c, s + 1);
    for (int i = 1; i <= 3; ++i)
      if (E[i][c] != 0) msg += ZeroedField(plat::CFormat(kMWLContExtLabel, s + 1, i, c), E[i][c]);
    plat::MessageBox(msg.c_str(), "ATTENTION", plat::MB_OK);
    E[1][c] = E[2][c] = E[3][c] = 0;
  }
}

MultiWLTransferStruct::MultiWLTransferStruct() {
  // Every text empty, every check state 0: the record holds only characters and words.
  std::memset(static_cast<void*>(this), 0, sizeof *this);
}

// Registers the address of each record member with its control, so the record must stay in place
// while the dialog is open and has to be filled before the dialog runs. The record can be larger
// than what a template shows; see SetupWindow for the hidden controls.
void BindMultiWLTransfer(plat::Dialog& d, MultiWLTransferStruct& ts) {
  for (int s = 0; s < 3; ++s) {
    TransferMCDSegment(d, s, ts.seg[s]);
    for (int i = 0; i < 3; ++i) d.TransferCheck(kMWLSpectrumId[s][i], &ts.seg[s].withchrom[i]);
  }
  d.TransferCheck(kMWLTikhId, &ts.withTikhReg);
  d.TransferEdit(kMWLPvalId, ts.PvalEdit, sizeof ts.PvalEdit);
  d.TransferCheck(kMWLNormalizeId, &ts.normalize);
  for (int k = 0; k < 8; ++k) d.TransferEdit(MWLMassId(k), ts.M[k], 20);
  // From here the members numbered 9 and 10 are not species. M10 and S10 hold the s range of the
  // total-concentration prior, exist9 its switch, S9 its tolerance in percent, and fitM9 and fitS9
  // its two automatic adjustments.
  d.TransferEdit(kMWLSminTotalId, ts.M10, 20);
  for (int k = 0; k < 8; ++k) d.TransferCheck(MWLExistId(k), &ts.exist[k]);
  d.TransferCheck(kMWLTotalConcId, &ts.exist9);
  for (int k = 0; k < 8; ++k) d.TransferEdit(MWLSId(k), ts.S[k], 20);
  d.TransferEdit(kMWLToleranceId, ts.S9, 20);
  d.TransferEdit(kMWLSmaxTotalId, ts.S10, 20);
  for (int k = 0; k < 8; ++k) d.TransferCheck(MWLFitMId(k), &ts.fitM[k]);
  d.TransferCheck(kMWLAutoChisqId, &ts.fitM9);
  for (int k = 0; k < 8; ++k) d.TransferCheck(MWLFitSId(k), &ts.fitS[k]);
  d.TransferCheck(kMWLAutoToleranceId, &ts.fitS9);
  TransferMCDLinks(d, ts);
  for (int k = 0; k < 8; ++k)
    for (int w = 0; w < 3; ++w) d.TransferEdit(MWLDiscExtId(k, w), ts.E[k][w], 20);
  for (int c = 0; c < 3; ++c) d.TransferEdit(kMWLTotalId[c], ts.Total[c], 20);
  for (int s = 0; s < 3; ++s)
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) d.TransferEdit(kMWLContExtId[s][i][j], ts.ContE[s][i][j], 20);
  d.TransferCheck(kMWLContMultiplesId, &ts.EInMultiples);
  // These three names do not follow their contents: e1inMultiples is the switch for the discrete
  // species, e2inMultiples the exception for species 1, and e3inMultiples makes the
  // total-concentration constraint relative.
  d.TransferCheck(kMWLDiscMultiplesId, &ts.e1inMultiples);
  d.TransferCheck(kMWLExcept1Id, &ts.e2inMultiples);
  d.TransferCheck(kMWLRelativeId, &ts.e3inMultiples);
  for (int c = 0; c < 3; ++c)
    for (int w = 0; w < 3; ++w) d.TransferEdit(MWLChromoId(c, w), ts.Chromo[c][w], 20);
  for (int c = 0; c < 3; ++c)
    for (int w = 0; w < 3; ++w) d.TransferCheck(MWLFitChromoId(c, w), &ts.FitChromo[c][w]);
  for (int s = 0; s < 3; ++s)
    for (int i = 0; i < 3; ++i) d.TransferCheck(MWLPriorId(s, i), &ts.Prior[s][i]);
}

// 786 and 787 stand for one and two signals, and any other id gives the template for three. The
// mapping is written twice because the base class is constructed before nSignals_ exists. CanClose
// later uses nSignals_ as the signal count of its check.
TMultiWLPBox::TMultiWLPBox(int templateId, MultiWLTransferStruct& ts)
    : Dialog(MultiWLDialogTemplate(templateId == 786 ? 1 : templateId == 787 ? 2 : 3)),
      nSignals_(templateId == 786 ? 1 : templateId == 787 ? 2 : 3) {
  BindMultiWLTransfer(*this, ts);
}

void TMultiWLPBox::SetupWindow() {
  // Hidden controls are disabled too: their values pass through untouched.
  for (plat::Control& c : Controls())
    if (!c.visible && c.id != 0) c.enabled = false;
}

// The fields that do not depend on discrete species or chromophore spectra. Control ids are looked
// up with zero-based indices while the labels count from 1, so kMWLContExtId[0][1][2] is labelled
// as segment 1, spectrum 2, column 3.
std::vector<TypedField> MultiWLSharedFields() {
  std::vector<TypedField> f;
  for (int s = 0; s < 3; ++s) {
    const std::vector<TypedField> seg = MCDSegmentFields(s);
    f.insert(f.end(), seg.begin(), seg.end());
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j)
        f.push_back({kMWLContExtId[s][i][j], plat::CFormat(kMWLContExtLabel, s + 1, i + 1, j + 1),
                     PhysDomain::NonNegative});
  }
  f.push_back(MCDPvalField());
  // The total-concentration prior: its tolerance (%) and the s range it integrates, an s as
  // every other, kept whether the prior is on or not.
  f.push_back({kMWLToleranceId, "total concentration tolerance (%)", PhysDomain::NonNegative});
  f.push_back({kMWLSminTotalId, kTotalFromLabel, PhysDomain::SedimentationCoefficient});
  f.push_back({kMWLSmaxTotalId, kTotalToLabel, PhysDomain::SedimentationCoefficient});
  for (int c = 0; c < 3; ++c)
    f.push_back({kMWLTotalId[c], plat::CFormat("total chromophore #%d [uM]", c + 1), PhysDomain::NonNegative});
  return f;
}

// Adds the eight discrete species, the links and the chromophore table to the shared fields.
// CanClose and MultiWLStoredFaults both use this list, so a field added here also needs a stored
// value in the latter.
std::vector<TypedField> MultiWLDialogFields() {
  std::vector<TypedField> f = MultiWLSharedFields();
  for (int k = 0; k < 8; ++k) {
    const std::vector<TypedField> sp = MCDDiscreteFields(k + 1, MWLMassId(k), MWLSId(k), MWLExistId(k));
    f.insert(f.end(), sp.begin(), sp.end());
    for (int w = 0; w < 3; ++w)
      f.push_back({MWLDiscExtId(k, w), plat::CFormat(kMWLDiscExtLabel, k + 1, w + 1), PhysDomain::NonNegative});
  }
  const std::vector<TypedField> links = MCDLinkFields(8);
  f.insert(f.end(), links.begin(), links.end());
  for (int c = 0; c < 3; ++c)
    for (int w = 0; w < 3; ++w)
      f.push_back({MWLChromoId(c, w), plat::CFormat("chromophore #%d xt wl %d", c + 1, w + 1),
                   PhysDomain::NonNegative});
  return f;
}

// Keys each stored value by its control id and converts it to the unit its field shows, since the
// allowed ranges apply to what the user would type.
void AddMultiWLSharedStoredValues(StoredFieldValues& values) {
  AddMCDStoredValues(values);
  for (int s = 0; s < 3; ++s)
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) values[kMWLContExtId[s][i][j]] = {MultiWLEnteredCont(s)[i + 1][j + 1]};
  // Stored as a fraction and shown in percent: 0.05 becomes 5.
  values[kMWLToleranceId] = {dMultiWLTotalConcTolerance * 100};
  // The s range of the total-concentration prior is kept with the prior off too.
  values[kMWLSminTotalId] = {fMultiWLTotalConcSMIN};
  values[kMWLSmaxTotalId] = {fMultiWLTotalConcSMAX};
  const double totals[3] = {dMultiWLTotalConc1, dMultiWLTotalConc2, dMultiWLTotalConc3};
  // Stored in M and shown in uM: 2e-6 becomes 2.
  for (int c = 0; c < 3; ++c) values[kMWLTotalId[c]] = {totals[c] * 1e6};
}

namespace {

// An empty result means no fault. With the prior off the range is not compared, so a reversed
// range may stay stored until the prior is switched on.
std::string TotalConcRangeFault(bool on, double from, double to) {
  return on ? TypedRangeFault(kTotalFromLabel, from, kTotalToLabel, to) : std::string();
}

}  // namespace

// Judges the open dialog, while the overload without arguments judges the stored globals. Both end
// in the same comparison.
std::string MultiWLTotalConcRangeFault(const plat::Dialog& d) {
  // As the fields are stored: in floats.
  auto num = [&d](int id) { return static_cast<double>(static_cast<float>(std::atof(d.GetText(id).c_str()))); };
  return TotalConcRangeFault(d.IsChecked(kMWLTotalConcId), num(kMWLSminTotalId), num(kMWLSmaxTotalId));
}

std::string MultiWLTotalConcRangeFault() {
  return TotalConcRangeFault(bWithMultWLTotalConcReg, fMultiWLTotalConcSMIN, fMultiWLTotalConcSMAX);
}

// Puts the globals into the form of dialog fields, so that a stored model has to meet the same
// rules as typed entries.
std::vector<std::string> MultiWLStoredFaults() {
  StoredFieldValues values;
  AddMultiWLSharedStoredValues(values);
  for (int k = 0; k < 8; ++k)
    for (int w = 0; w < 3; ++w) values[MWLDiscExtId(k, w)] = {MultiWLExtDisc[k + 1][w + 1]};
  for (int c = 0; c < 3; ++c)
    for (int w = 0; w < 3; ++w) values[MWLChromoId(c, w)] = {MultiWLChromoExt[c + 1][w + 1]};
  // The template of the signals as last counted (counting them again asks the user where the
  // sets are not known): a count not yet known shows every field.
  const int n = gNMULTIWLVEL >= 1 && gNMULTIWLVEL <= 3 ? gNMULTIWLVEL : 3;
  std::vector<std::string> faults = StoredFieldsFaults(MultiWLDialogTemplate(n), MultiWLDialogFields(), values);
  // The range is reported only when the single fields are in order, because comparing two limits
  // says little while one of them is itself invalid.
  if (const std::string range = MultiWLTotalConcRangeFault(); faults.empty() && !range.empty()) faults.push_back(range);
  return faults;
}

namespace {

// What the extinction check reads, from the stored model or from the open dialog: the
// effective extinctions of the discrete species with their s and M, and of each segment the
// entered spectra, the rank order of the spectra it carries and the first effective value.
struct ExtinctionTable {
  // Number of signals to judge. In the arrays below, species, spectra and signals count from 1 and
  // segments from 0.
  int n = 0;
  bool present[9] = {};
  double M[9] = {}, S[9] = {};
  double real[9][4] = {};
  bool segOn[3] = {};
  int count[3] = {};
  // Entries 1 to count[s] name the spectra that segment s carries, in rising order. Later entries
  // must not be relied on: the stored model puts the spectra not carried there, the dialog version
  // leaves them 0.
  int indx[3][4] = {};
  double E[3][4][4] = {};
  // Effective extinction of spectrum 1 at signal 1, which is read only when there is a single
  // signal.
  double real11[3] = {};
};

// Copies the effective tables as they stand, so MakeRealWLExt must have run after the last change
// to the extinctions, and the ranks and counts of the spectra must be up to date.
ExtinctionTable StoredExtinctions(int n) {
  ExtinctionTable t;
  t.n = n;
  for (int k = 1; k <= 8; ++k) {
    t.present[k] = MCDSpecExistArray[k] == 1;
    t.M[k] = MCDglobM[k];
    t.S[k] = MCDglobS[k];
    for (int w = 1; w <= 3; ++w) t.real[k][w] = RealMultiWLExtDisc[k][w];
  }
  for (int s = 0; s < 3; ++s) {
    t.segOn[s] = *MCDSegment(s).nSpecies > 0;
    t.count[s] = *ContCount(s);
    for (int i = 1; i <= 3; ++i) {
      t.indx[s][i] = ContIndx(s)[i];
      for (int j = 1; j <= 3; ++j) t.E[s][i][j] = MultiWLEnteredCont(s)[i][j];
    }
    t.real11[s] = RealCont(s)[1][1];
  }
  return t;
}

// The same table from the dialog's fields as OK would store them: absent chromophores count 0
// in the spectra given in multiples, spectra beyond the signal count are not carried.
ExtinctionTable DialogExtinctions(const plat::Dialog& d, int n) {
  // atof turns unreadable text into 0, which is why CanClose checks the fields before it builds
  // this table. The step through float gives the precision in which the values are stored.
  auto num = [&d](int id) { return static_cast<double>(static_cast<float>(std::atof(d.GetText(id).c_str()))); };
  double chromo[4][4] = {};
  bool chromoPresent[4] = {};
  for (int c = 1; c <= 3; ++c)
    for (int w = 1; w <= 3; ++w) {
      chromo[c][w] = num(MWLChromoId(c - 1, w - 1));
      // One nonzero extinction at any of the three signals makes a chromophore present, whatever n
      // is. The repair after OK uses the same rule.
      if (chromo[c][w] != 0) chromoPresent[c] = true;
    }
  const bool discMultiples = d.IsChecked(kMWLDiscMultiplesId), except1 = d.IsChecked(kMWLExcept1Id);
  const bool contMultiples = d.IsChecked(kMWLContMultiplesId);
  ExtinctionTable t;
  t.n = n;
  for (int k = 1; k <= 8; ++k) {
    t.present[k] = d.IsChecked(MWLExistId(k - 1));
    t.M[k] = num(MWLMassId(k - 1));
    t.S[k] = num(MWLSId(k - 1));
    const bool multiples = discMultiples && !(k == 1 && except1);
    for (int w = 1; w <= 3; ++w) {
      if (!multiples) {
        t.real[k][w] = num(MWLDiscExtId(k - 1, w - 1));
        continue;
      }
      double e = 0;
      // Adds the multiples weighted by the chromophore extinctions: multiples 2 and 1 of
      // chromophores with 10 and 30 at this signal give 2·10 + 1·30 = 50. An absent chromophore
      // needs no test here, as its row of chromo is all 0.
      for (int c = 1; c <= 3; ++c) e += num(MWLDiscExtId(k - 1, c - 1)) * chromo[c][w];
      t.real[k][w] = static_cast<float>(e);
    }
  }
  for (int s = 0; s < 3; ++s) {
    // A ticked segment without grid points counts as off, as it does in the stored model, where
    // the number of points alone decides.
    t.segOn[s] = d.IsChecked(kMCDSegmentId[s]) && FieldInt(d.GetText(kMCDResolutionId[s]).c_str()) > 0;
    int r = 0;
    // Packs the ticked spectra to the front: with three signals and boxes 1 and 3 ticked, indx
    // becomes 1, 3 and r ends at 2.
    for (int i = 1; i <= 3; ++i)
      if (i <= n && d.IsChecked(kMWLSpectrumId[s][i - 1])) t.indx[s][++r] = i;
    t.count[s] = r;
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j)
        t.E[s][i][j] = contMultiples && !chromoPresent[j] ? 0.0 : num(kMWLContExtId[s][i - 1][j - 1]);
    // With plain extinctions the entered value is already the effective one. In multiples it is
    // the weighted sum over the chromophores at signal 1.
    double e = t.E[s][1][1];
    if (contMultiples) {
      e = 0;
      for (int c = 1; c <= 3; ++c) e += t.E[s][1][c] * chromo[c][1];
    }
    t.real11[s] = static_cast<float>(e);
  }
  return t;
}

// The labels, separated by commas: the fields where the user changes what the extinction check
// names.
std::string Joined(const std::vector<std::string>& labels) {
  std::string t;
  for (const std::string& l : labels) t += (t.empty() ? "" : ", ") + l;
  return t;
}

// "species 2 extinction 1, species 2 extinction 2": species k's extinctions at n signals.
std::string SpeciesExtinctionLabels(int k, int n) {
  std::vector<std::string> l;
  for (int w = 1; w <= n; ++w) l.push_back(plat::CFormat(kMWLDiscExtLabel, k, w));
  return Joined(l);
}

// "species 1 M, species 1 s, species 2 M, species 2 s": the fields that make species alike.
std::string SameSpeciesLabels(std::initializer_list<int> species) {
  std::vector<std::string> l;
  // Only the labels are wanted, so the control ids are passed as 0.
  for (int k : species)
    for (const TypedField& f : MCDDiscreteFields(k, 0, 0, 0)) l.push_back(f.label);
  return Joined(l);
}

// The extinction fields of segment s's spectra (one-based spectrum numbers in `spectra`).
std::string SegmentSpectrumLabels(int s, int n, std::initializer_list<int> spectra) {
  std::vector<std::string> l;
  for (int i : spectra)
    for (int w = 1; w <= n; ++w) l.push_back(plat::CFormat(kMWLContExtLabel, s + 1, i, w));
  return Joined(l);
}

// Empty when the extinctions of the present species and segments can be told apart at the
// table's signal count; else the line naming the species or segment that cannot, with the
// fields (by their labels) whose values make it so.
std::string ExtinctionFault(const ExtinctionTable& t) {
  const int n = t.n;
  // Packs the present species so that the pair and triple loops below need no further test:
  // species 2 and 5 give present[1] = 2, present[2] = 5 and np = 2.
  int present[MAXMIXCONTIDISC + 1] = {}, np = 0;
  for (int k = 1; k <= 8; ++k)
    if (t.present[k]) present[++np] = k;
  for (int a = 1; a <= np; ++a) {
    const int k = present[a];
    // Only the first n signals count, so a value left in a column beyond them does not rescue a
    // species.
    bool allZero = true;
    for (int w = 1; w <= n; ++w)
      if (t.real[k][w] != 0) allZero = false;
    if (allZero)
      return plat::CFormat("species %d: extinction 0 at every signal (%s)", k, SpeciesExtinctionLabels(k, n).c_str());
  }
  // Species that differ in s or M can be told apart by their sedimentation, so their extinctions
  // may be dependent. The comparison is exact.
  auto same = [&t](int k, int m) { return t.M[k] == t.M[m] && t.S[k] == t.S[m]; };
  // Two species alike in s and M differ only in their signals. Extinctions (1, 2) and (2, 4) have
  // the determinant 0 and are refused, as no data at two signals could divide the amounts between
  // them.
  if (n == 2)
    for (int a = 1; a <= np; ++a)
      for (int b = a + 1; b <= np; ++b) {
        const int k = present[a], m = present[b];
        if (same(k, m) && Det2(t.real[k][1], t.real[k][2], t.real[m][1], t.real[m][2]) == 0)
          return plat::CFormat("species %d and %d: same s and M, extinctions linearly dependent (%s, %s, %s)", k, m,
                               SameSpeciesLabels({k, m}).c_str(), SpeciesExtinctionLabels(k, n).c_str(),
                               SpeciesExtinctionLabels(m, n).c_str());
      }
  if (n == 3)
    for (int a = 1; a <= np; ++a)
      for (int b = a + 1; b <= np; ++b)
        for (int c = b + 1; c <= np; ++c) {
          const int k = present[a], j = present[b], m = present[c];
          // The determinant matters only when all three share s and M. Comparing j and m with k is
          // enough, since equality carries over.
          if (!same(k, j) || !same(k, m)) continue;
          const double d[3][3] = {{t.real[k][1], t.real[k][2], t.real[k][3]},
                                  {t.real[j][1], t.real[j][2], t.real[j][3]},
                                  {t.real[m][1], t.real[m][2], t.real[m][3]}};
          if (Det3(d) == 0)
            return plat::CFormat("species %d, %d and %d: same s and M, extinctions linearly dependent (%s, %s, %s, %s)",
                                 k, j, m, SameSpeciesLabels({k, j, m}).c_str(), SpeciesExtinctionLabels(k, n).c_str(),
                                 SpeciesExtinctionLabels(j, n).c_str(), SpeciesExtinctionLabels(m, n).c_str());
        }
  for (int s = 0; s < 3; ++s) {
    if (!t.segOn[s]) continue;
    const double(*E)[4] = t.E[s];
    const int count = t.count[s];
    const std::string dependent = plat::CFormat("segment %d: spectra linearly dependent", s + 1);
    // With one signal the effective value is tested and not the entered one, so a multiple of a
    // chromophore without extinction is caught as well.
    if (n == 1 && t.real11[s] == 0)
      return plat::CFormat("segment %d spectrum 1: extinction 0 (%s)", s + 1, SegmentSpectrumLabels(s, 1, {1}).c_str());
    // The entered rows are compared. With fewer than two spectra carried there is nothing to tell
    // apart, so the test is skipped.
    if (n == 2 && count == 2 && Det2(E[1][1], E[1][2], E[2][1], E[2][2]) == 0)
      return dependent + " (" + SegmentSpectrumLabels(s, 2, {1, 2}) + ")";
    if (n == 3 && count == 3) {
      const double d[3][3] = {{E[1][1], E[1][2], E[1][3]}, {E[2][1], E[2][2], E[2][3]}, {E[3][1], E[3][2], E[3][3]}};
      if (Det3(d) == 0) return dependent + " (" + SegmentSpectrumLabels(s, 3, {1, 2, 3}) + ")";
    }
    if (n == 3 && count == 2) {
      // Two of three spectra are carried, so their rows are found through the ranks: indx 1, 3
      // compares rows 1 and 3.
      const double* a = E[t.indx[s][1]];
      const double* b = E[t.indx[s][2]];
      bool parallel = false;
      // Two rows are parallel when their cross products vanish. For (1, 2, 3) and (2, 4, 6) these
      // are 2·2 − 4·1 = 0 and 3·2 − 6·1 = 0. When both first entries are 0 those products would
      // vanish for any values, so the second and third entries are compared with each other
      // instead.
      if (a[1] != 0 && b[1] != 0)
        parallel = a[2] * b[1] - b[2] * a[1] == 0 && a[3] * b[1] - b[3] * a[1] == 0;
      else if (a[1] == 0 && b[1] == 0)
        parallel = a[3] * b[2] - b[3] * a[2] == 0;
      if (parallel) return dependent + " (" + SegmentSpectrumLabels(s, 3, {t.indx[s][1], t.indx[s][2]}) + ")";
    }
  }
  return {};
}

// "invalid extinction data (0 or linearly dependent)" with the line naming the fault.
std::string ExtinctionMessage(const std::string& fault) {
  return "invalid extinction data (0 or linearly dependent)\n" + fault;
}

}  // namespace

// Judges the stored model. An empty string means that the species and segments passed.
std::string MultiWLExtinctionFault(int n) { return ExtinctionFault(StoredExtinctions(n)); }

// The checks run from single fields to their combination, and the first refusal ends them so that
// the user gets one message at a time. The globals are not touched here, so a refused entry leaves
// the model as it was.
bool TMultiWLPBox::CanClose() {
  if (!MCDFieldsValid(*this, MultiWLDialogFields())) return false;
  if (const std::string range = MultiWLTotalConcRangeFault(*this); !range.empty()) return RefuseEntry(range);
  const std::string fault = ExtinctionFault(DialogExtinctions(*this, nSignals_));
  if (fault.empty()) return true;
  // Refused as every other entry of the dialog, naming the fields to change.
  plat::MessageBox(ExtinctionMessage(fault).c_str(), "Input Error", plat::MB_OK);
  return false;
}

// Writes every value as text with a fixed number of decimals. Since OK reads the text back, an
// extinction of 1.23456 is shown as 1.235 and stored as that, even if the user did not edit it.
void FillMultiWLTransfer(MultiWLTransferStruct& t) {
  for (int s = 0; s < 3; ++s) {
    FillMCDSegment(t.seg[s], s);
    for (int i = 0; i < 3; ++i) t.seg[s].withchrom[i] = WithChroms(s)[i + 1] ? 1 : 0;
    for (int i = 0; i < 3; ++i) {
      t.Prior[s][i] = *PriorFlag(s, i) ? 1 : 0;
      for (int j = 0; j < 3; ++j) PutField(t.ContE[s][i][j], "%.3f", MultiWLEnteredCont(s)[i + 1][j + 1]);
    }
  }
  FillMCDRegularisation(t);
  FillMCDDiscrete(t, 8);
  for (int k = 0; k < 8; ++k)
    for (int w = 0; w < 3; ++w) PutField(t.E[k][w], "%.3f", MultiWLExtDisc[k + 1][w + 1]);
  PutField(t.M10, "%.2f ", fMultiWLTotalConcSMIN);
  PutField(t.S10, "%.2f ", fMultiWLTotalConcSMAX);
  t.exist9 = bWithMultWLTotalConcReg ? 1 : 0;
  PutField(t.S9, "%.4f ", dMultiWLTotalConcTolerance * 100);
  t.fitM9 = bAutoAdjustWLTotalConcRegAlpha ? 1 : 0;
  t.fitS9 = bAutoAdjustWLTotalConcTolerance ? 1 : 0;
  FillMCDLinks(t);
  const double totals[3] = {dMultiWLTotalConc1, dMultiWLTotalConc2, dMultiWLTotalConc3};
  for (int c = 0; c < 3; ++c) PutField(t.Total[c], "%.3f", totals[c] * 1e6);
  t.EInMultiples = bExtInChromophoreMultiples ? 1 : 0;
  // Species 1 speaks for all of them, because the dialog has a single box and OK writes its answer
  // to every species.
  t.e1inMultiples = bExtInChromMultiplesDisc[1] ? 1 : 0;
  t.e2inMultiples = bExtInChromMultiplesDiscExcept1 ? 1 : 0;
  t.e3inMultiples = bTotalConcConstraintRelative ? 1 : 0;
  for (int c = 0; c < 3; ++c)
    for (int w = 0; w < 3; ++w) {
      PutField(t.Chromo[c][w], "%.3f", MultiWLChromoExt[c + 1][w + 1]);
      t.FitChromo[c][w] = *FitChromoFlag(c, w) ? 1 : 0;
    }
}

// Writes the segment part of the record to the globals. Spectra are set before the priors, which
// depend on them, and the regularisation is read before the prior dialogs, which open only when it
// is on.
void ApplyMultiWLSegments(ZEZIWindow* w, const MultiWLTransferStruct& t) {
  // Segments.
  for (int s = 0; s < 3; ++s) {
    const MultiWLTransferStruct::Segment& g = t.seg[s];
    // Has to be read before nSpecies is overwritten below, as it decides whether the old choices
    // are dropped.
    const bool wasOn = *MCDSegment(s).nSpecies > 0;
    int res = ReadMCDSegmentGrid(g, s);
    // Unlike the hybrid dialog, an unticked segment also loses its fit flag. A segment that was
    // empty already keeps what its boxes show.
    if (!g.withcont) res = 0;
    // False only for a segment that had points and now has none. If a segment of 50 points is
    // unticked, res is 0 and wasOn true, so its fit flag and spectra are cleared.
    const bool keep = res > 0 || !wasOn;
    *MCDSegment(s).nSpecies = res;
    *MCDSegment(s).fitff0 = g.fitff0 && keep;
    for (int i = 0; i < 3; ++i) WithChroms(s)[i + 1] = keep && g.withchrom[i] ? 1 : 0;
  }
  // Priors only where the segment carries the spectrum.
  for (int s = 0; s < 3; ++s)
    for (int i = 0; i < 3; ++i) *PriorFlag(s, i) = t.Prior[s][i] && WithChroms(s)[i + 1] && *MCDSegment(s).nSpecies > 0;
  // Regularisation, with the prior dialog of each set prior flag.
  ReadMCDRegularisation(t);
  if (MCDWithTikhReg) {
    // The argument joins segment and spectrum into one number: segment 2, spectrum 3 is 10·2 + 3 =
    // 23.
    for (int s = 0; s < 3; ++s)
      for (int i = 0; i < 3; ++i)
        if (*PriorFlag(s, i)) w->GetMCDPriorParameters(10 * (s + 1) + i + 1);
    DropPriorSwitchesWithoutPeaks(4, 12);
  }
}

// Runs the dialog and takes over its values. A cancelled dialog or a wrong signal count leaves
// before nMultiWLParametersEntered is set, so that count still tells for how many signals the
// parameters were last accepted.
void ZEZIWindow::GetMultiWLContiDiscParameters() {
  MultiWLTransferStruct& t = multiwlTransferStruct;
  // 1. The buffer from the globals.
  FillMultiWLTransfer(t);

  // 2. The template for the signal count of the loaded experiments.
  const int n = GetNWLs();
  if (n < 1) {
    plat::MessageBox("multi-wavelength mode implemented only for 1, 2, or 3 velocity experiments", "ATTENTION",
                     plat::MB_OK);
    return;
  }
  bPARAMBOXOPEN = true;
  TMultiWLPBox box(n == 1 ? 786 : n == 2 ? 787 : 788, t);
  const int answer = box.Execute();
  bPARAMBOXOPEN = false;  // on every exit, so the plots it hides come back
  // Nothing has been written to the model so far. The record may hold abandoned edits, but it is
  // filled afresh at the next call.
  if (answer != plat::IDOK) return;

  // 3.-6. Segments, prior flags and regularisation.
  nMultiWLParametersEntered = n;
  ApplyMultiWLSegments(this, t);
  // 7. Discrete species and total-concentration settings.
  ReadMCDDiscrete(t, 8);
  bWithMultWLTotalConcReg = t.exist9 != 0;
  // Percent back to the stored fraction, the reverse of FillMultiWLTransfer: 5 becomes 0.05.
  dMultiWLTotalConcTolerance = FieldNumber(t.S9) * 0.01;
  fMultiWLTotalConcSMIN = static_cast<float>(FieldNumber(t.M10));
  fMultiWLTotalConcSMAX = static_cast<float>(FieldNumber(t.S10));
  bAutoAdjustWLTotalConcRegAlpha = t.fitM9 != 0;
  bAutoAdjustWLTotalConcTolerance = t.fitS9 != 0;
  // 8. Links.
  ReadMCDLinks(t);
  // 9.-10. Extinctions and multiples.
  for (int k = 1; k <= MAXMIXCONTIDISC; ++k)
    for (int w = 1; w <= 3; ++w) MultiWLExtDisc[k][w] = k <= 8 ? static_cast<float>(FieldNumber(t.E[k - 1][w - 1])) : 0.0f;
  // From uM in the dialog to M in the model.
  dMultiWLTotalConc1 = FieldNumber(t.Total[0]) * 1e-6;
  dMultiWLTotalConc2 = FieldNumber(t.Total[1]) * 1e-6;
  dMultiWLTotalConc3 = FieldNumber(t.Total[2]) * 1e-6;
  for (int s = 0; s < 3; ++s)
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) MultiWLEnteredCont(s)[i + 1][j + 1] = static_cast<float>(FieldNumber(t.ContE[s][i][j]));
  bExtInChromophoreMultiples = t.EInMultiples != 0;
  // Goes to MAXMIXCONTIDISC and not just to the eight species shown, so that no entry keeps an
  // older setting.
  for (int k = 1; k <= MAXMIXCONTIDISC; ++k) bExtInChromMultiplesDisc[k] = t.e1inMultiples ? 1 : 0;
  // "(except #1)" qualifies the multiples of the discrete species: alone it has no effect.
  bExtInChromMultiplesDiscExcept1 = t.e1inMultiples && t.e2inMultiples;
  bTotalConcConstraintRelative = t.e3inMultiples != 0;
  for (int c = 0; c < 3; ++c)
    for (int w = 0; w < 3; ++w) MultiWLChromoExt[c + 1][w + 1] = static_cast<float>(FieldNumber(t.Chromo[c][w]));
  // 11. Stoichiometries of absent chromophores are zero.
  for (int c = 1; c <= 3; ++c) {
    if (MultiWLChromoExt[c][1] != 0 || MultiWLChromoExt[c][2] != 0 || MultiWLChromoExt[c][3] != 0) continue;
    // Needs the multiples flags set above. This call tests them for each species itself, while the
    // one for segments leaves the test to this loop.
    ZeroAbsentChromophoreInSpecies(c, MAXMIXCONTIDISC, kMWLDiscExtLabel);
    if (bExtInChromophoreMultiples) ZeroAbsentChromophoreInSegments(c);
  }
  // 12. Fit flags of the signals present.
  for (int c = 0; c < 3; ++c)
    for (int w = 0; w < 3; ++w) *FitChromoFlag(c, w) = t.FitChromo[c][w] != 0;
  // With fewer than three signals, spectrum 3 and the flags of chromophore 3 and of signal 3 are
  // dropped. One signal passes through the next block too, which clears the remaining four flags,
  // so no chromophore extinction floats there.
  if (n < 3) {
    for (int s = 0; s < 3; ++s) WithChroms(s)[3] = 0;
    for (bool* f : {&bFitChromo1WL3, &bFitChromo2WL3, &bFitChromo3WL1, &bFitChromo3WL2, &bFitChromo3WL3}) *f = false;
  }
  if (n < 2) {
    for (int s = 0; s < 3; ++s) WithChroms(s)[2] = 0;
    for (bool* f : {&bFitChromo1WL1, &bFitChromo1WL2, &bFitChromo2WL1, &bFitChromo2WL2}) *f = false;
  }
  // 13. At least one extinction of each chromophore stays fixed.
  for (int c = 0; c < (n == 3 ? 3 : 2) && n >= 2; ++c) {
    bool all = true;
    for (int w = 0; w < n; ++w) all = all && *FitChromoFlag(c, w);
    if (!all) continue;
    char msg[80];
    std::snprintf(msg, sizeof msg, "cannot fit all extinction parameters of chromophore %d", c + 1);
    plat::MessageBox(msg, "ATTENTION", plat::MB_OK);
    *FitChromoFlag(c, 0) = false;
  }
  // 14. Spectra of each segment in rank order.
  for (int s = 0; s < 3; ++s) {
    // The carried spectra come first and the others follow, so indx stays a full permutation:
    // flags 0, 1, 1 give 2, 3, 1 with a count of 2. This must come after the spectra beyond the
    // signal count were dropped.
    int* indx = ContIndx(s);
    int r = 0;
    for (int i = 1; i <= 3; ++i)
      if (WithChroms(s)[i]) indx[++r] = i;
    *ContCount(s) = r;
    for (int i = 1; i <= 3; ++i)
      if (!WithChroms(s)[i]) indx[++r] = i;
    // A segment without any spectrum has no signal to contribute, so it is switched off.
    if (*ContCount(s) == 0) *MCDSegment(s).nSpecies = 0;
  }
  // 15.-18. Effective extinctions, their check, lists and storage.
  MakeRealWLExt();
  // Checked again although CanClose passed, because the repairs above may have changed the values.
  // It needs the effective extinctions just made and the new ranks.
  const std::string fault = MultiWLExtinctionFault(n);
  MakeGlobalMCDLists();
  MakeMultiWLactivediscE();
  MWLMapPrior(Cont1Indx, Cont2Indx, Cont3Indx);  // the rebuilt lists hold new prior arrays
  FollowMCDListSize(false);
  SetMCDFullRange();
  // Only a warning, unlike the refusal in CanClose: the values are already stored and the lists
  // rebuilt to match them.
  if (!fault.empty()) plat::MessageBox(ExtinctionMessage(fault).c_str(), "ATTENTION", plat::MB_OK);
  // 19. D-norm.
  if (bExtInChromMultiplesDisc[1] || bExtInChromophoreMultiples) {
    bChromophoresUsed = true;
    // Species 1 can stand for all in the test above since one box sets every flag. As an example
    // of the value, the rows (3, 4) and (4, 3) give |9 − 16| / (5·5) = 0.28, while perpendicular
    // rows give 1.
    dMultiWLDNorm = MultiWLDNormOf(n);
  } else {
    bChromophoresUsed = false;
    dMultiWLDNorm = 0;
  }
}
