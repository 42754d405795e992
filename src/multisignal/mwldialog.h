// The multi-signal parameter dialog: its transfer buffer of 175 fields (texts of 20 characters
// and 32-bit check states, in the order the dialog transfers them) and the dialog class.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "parameters/paramsfields.h"
#include "platform/ui/dialog.h"

struct MultiWLTransferStruct {
  struct Segment {
    char nSpeciesEdit[20], sminEdit[20], smaxEdit[20];
    std::uint32_t linlog, linlogb;
    char ff0Edit[20];
    std::uint32_t fitff0, withcont;
    std::uint32_t withchrom[3];
  };
  Segment seg[3];
  std::uint32_t withTikhReg;
  char PvalEdit[20];
  std::uint32_t normalize;
  char M[8][20];
  char M10[20];                 // lower end of the total-concentration range
  std::uint32_t exist[8];
  std::uint32_t exist9;         // with total-concentration prior knowledge
  char S[8][20];
  char S9[20];                  // tolerance (%)
  char S10[20];                 // upper end of the total-concentration range
  std::uint32_t fitM[8];
  std::uint32_t fitM9;          // weight by chi-square
  std::uint32_t fitS[8];
  std::uint32_t fitS9;          // weight by tolerance
  std::uint32_t bmlink;
  char mlinkbase[20], mlinkfrom[20], mlinkto[20];
  std::uint32_t bslink;
  char slinkbase[20], slinkfrom[20], slinkto[20];
  char E[8][3][20];             // species k at signal w
  char Total[3][20];            // total of chromophore c (µM)
  char ContE[3][3][3][20];      // segment s, spectrum i, column j
  std::uint32_t EInMultiples, e1inMultiples, e2inMultiples, e3inMultiples;
  char Chromo[3][3][20];        // chromophore c at signal w
  std::uint32_t FitChromo[3][3];
  std::uint32_t Prior[3][3];    // segment s, spectrum i
  MultiWLTransferStruct();
};

extern MultiWLTransferStruct multiwlTransferStruct;

class TMultiWLPBox : public plat::Dialog {
 public:
  TMultiWLPBox(int templateId, MultiWLTransferStruct& ts);
  void SetupWindow() override;
  bool CanClose() override;

 private:
  int nSignals_;  // the signal count of the template
};

// The pieces the fluorescence dialog shares. The 175 fields bound to their controls in transfer
// order; the buffer filled from the hybrid model and the multi-signal tables; the segments,
// their prior flags and the regularisation settings written back from it (the prior dialog of
// each set prior flag shown when regularising).
class ZEZIWindow;
void BindMultiWLTransfer(plat::Dialog& d, MultiWLTransferStruct& ts);
void FillMultiWLTransfer(MultiWLTransferStruct& t);
void ApplyMultiWLSegments(ZEZIWindow* w, const MultiWLTransferStruct& t);
// The number fields both dialogs show, with their names and quantities: the segments with
// their spectra, the regularisation and the total-concentration prior (the discrete species,
// the links and the chromophores are each dialog's own).
std::vector<TypedField> MultiWLSharedFields();
// Every number field of the multi-signal dialog, in the order OK checks them.
std::vector<TypedField> MultiWLDialogFields();
// The values the shared fields show as stored (the segments with their spectra, P, the
// total-concentration prior and, switched on where the species exists, the discrete species).
void AddMultiWLSharedStoredValues(StoredFieldValues& values);
// Every stored value of the multi-signal model its dialog would refuse ("LABEL = V: REASON"),
// the dialog's template that of the signals per set as last counted.
std::vector<std::string> MultiWLStoredFaults();
// The s range of the total-concentration prior, while the prior is on, must not be empty (no
// species counts towards the totals, and no weight of the constraint can meet them):
// "total concentration from s 1e+05 must lie below total concentration to s 100", else "".
// From the open dialog (its box and fields, both dialogs show them) or from the stored values.
std::string MultiWLTotalConcRangeFault(const plat::Dialog& d);
std::string MultiWLTotalConcRangeFault();
// The names of the stoichiometry fields in messages: the spectra of the segments (segment,
// spectrum, chromophore) and the discrete species' extinctions (species, chromophore).
constexpr const char* kMWLContExtLabel = "segment %d spectrum %d extinction %d";
constexpr const char* kMWLDiscExtLabel = "species %d extinction %d";
// The entered spectra of segment s = 0, 1, 2 (`MultiWLExtCont1` ...), [1..3][1..3].
float (*MultiWLEnteredCont(int s))[4];
// Chromophore c (1..3) is absent: its stoichiometry becomes 0 in every present discrete species
// 1..nspecies given in multiples (species 1 not while excepted), and in every segment's entered
// spectra, each with its message naming chromophore and species or segment and then the fields
// set to 0 with the values they held (`speciesLabel` names a species' field from the species and
// the chromophore).
void ZeroAbsentChromophoreInSpecies(int c, int nspecies, const char* speciesLabel);
void ZeroAbsentChromophoreInSegments(int c);
// "\nLABEL: 1e+30 set to 0": a line naming a field a message sets to 0 and the value it held.
std::string ZeroedField(const std::string& label, float was);

// Empty when the stored extinctions of the present species and segments can be told apart at n
// signals; else the line naming the species or segment with a zero or linearly dependent
// spectrum. OK in the dialog runs the same check on its fields and keeps the dialog open.
std::string MultiWLExtinctionFault(int n);
