/*
 * Describes the number fields of the hybrid model's dialogs as lists of control id, label, allowed
 * domain and switching check box, and checks values against them. On OK, MCDFieldsValid tests the
 * fields one by one, then the ticked segments as a whole. Without a dialog,
 * MixContiDiscStoredFaults runs the same field list over values that AddMCDStoredValues takes from
 * the model globals. The two paths agree only while ids and on/off rules match in both.
 */
#include "distributions/mcdchecks.h"

#include <string>

#include "distributions/distribstate.h"
#include "distributions/mcdfields.h"
#include "distributions/mixcontidisc.h"
#include "parameters/modelstate.h"
#include "platform/sys/clocale.h"
#include "platform/ui/ui.h"
#include "resources/mcdtemplates.h"

namespace {

std::string SegmentName(int k) { return "segment " + std::to_string(k + 1); }

ParamsDomain SpeciesNumber(int n) {
  ParamsDomain d(1.0, n);
  d.whole = true;
  return d;
}

// The segment rules beyond each field's own quantity ("" when a ticked segment can make its grid).
std::string SegmentFault(const plat::Dialog& d, int k, bool* ownBox) {
  *ownBox = false;
  if (!d.IsChecked(kMCDSegmentId[k])) return std::string();
  const std::vector<TypedField> f = MCDSegmentFields(k);
  double n = 0, lo = 0, hi = 0;
  // Called for the parsed numbers alone; MCDFieldsValid has already refused bad entries. The
  // indices rely on the order in MCDSegmentFields: resolution, s min, s max.
  TypedFieldFault(d, f[0], &n);
  TypedFieldFault(d, f[1], &lo);
  TypedFieldFault(d, f[2], &hi);
  // 0 lies inside the resolution field's own domain, since an unticked segment may hold it, so
  // this test is what catches a ticked segment with no grid points.
  if (n == 0) {
    *ownBox = true;
    return plat::CFormat("ERROR: uncheck segment %d or enter resolution > 0", k + 1);
  }
  if (n > MAXMCDSEGMENTPOINTS)
    return plat::CFormat("segment %d: resolution %s is above the limit %d", k + 1,
                         d.GetText(kMCDResolutionId[k]).c_str(), MAXMCDSEGMENTPOINTS);
  const std::string range = TypedRangeFault(f[1].label, lo, f[2].label, hi);
  if (!range.empty()) return range;
  // ln s does not exist at 0 or below: a range of 0 to 10 passes on a linear grid and fails here
  // on a log one.
  if (d.IsChecked(kMCDLogId[k]) && !(lo > 0 && hi > 0))
    return plat::CFormat("segment %d: a log grid needs s min and s max above 0 (s min %g, s max %g)", k + 1, lo,
                         hi);
  return std::string();
}

}  // namespace

std::vector<TypedField> MCDSegmentFields(int k) {
  const std::string seg = SegmentName(k);
  const int on = kMCDSegmentId[k];
  // The resolution has 0 in place of a switch box, matching AddMCDStoredValues, which marks it on
  // even for an empty segment.
  return {{kMCDResolutionId[k], seg + " resolution", PhysDomain::SegmentResolution, 0},
          {kMCDSminId[k], seg + " s min", PhysDomain::SedimentationCoefficient, on},
          {kMCDSmaxId[k], seg + " s max", PhysDomain::SedimentationCoefficient, on},
          {kMCDFF0Id[k], seg + " frictional ratio", FrictionRatioDomain(), on}};
}

std::vector<TypedField> MCDDiscreteFields(int i, int massId, int sId, int existId) {
  const std::string sp = "species " + std::to_string(i);
  return {{massId, sp + " M", PhysDomain::MolarMass, existId},
          {sId, sp + " s", PhysDomain::SedimentationCoefficient, existId}};
}

std::vector<TypedField> MCDLinkFields(int nspecies) {
  std::vector<TypedField> f;
  const char* part[3] = {"in multiples of #", "from species #", "to species #"};
  for (int j = 0; j < 3; ++j)
    f.push_back({kMCDLinkMNumId[j], std::string("link molar mass ") + part[j], SpeciesNumber(nspecies), kMCDLinkMId});
  for (int j = 0; j < 3; ++j)
    f.push_back({kMCDLinkSNumId[j], std::string("link s ") + part[j], SpeciesNumber(nspecies), kMCDLinkSId});
  return f;
}

TypedField MCDPvalField() { return {614, "P", ConfidenceOrRatioDomain(), 613}; }

std::vector<TypedField> MCDPriorPeakFields() {
  std::vector<TypedField> fields;
  // Ids run in blocks of ten: peak #1 has box 978, location 988 and width 998, peak #10 has 987,
  // 997 and 1007. Amplitude ids come from a table.
  for (int i = 0; i < 10; ++i) {
    const std::string peak = "peak #" + std::to_string(i + 1);
    fields.push_back({988 + i, peak + " location", PhysDomain::SedimentationCoefficient, 978 + i});
    fields.push_back({998 + i, peak + " width", PhysDomain::NonNegative, 978 + i});
    fields.push_back({kMCDPeakAmplitudeId[i], peak + " amplitude", PhysDomain::NonNegative, 978 + i});
  }
  return fields;
}

void AddMCDStoredValues(StoredFieldValues& values) {
  for (int k = 0; k < 3; ++k) {
    const MCDSegmentGlobals g = MCDSegment(k);
    // The same rule by which FillMCDSegment ticks the box, so numbers left over in an empty
    // segment are not held against it.
    const bool on = *g.nSpecies > 0;  // the segment box is ticked
    values[kMCDResolutionId[k]] = {static_cast<double>(*g.nSpecies), true};
    values[kMCDSminId[k]] = {*g.smin, on};
    values[kMCDSmaxId[k]] = {*g.smax, on};
    values[kMCDFF0Id[k]] = {*g.ff0, on};
  }
  values[MCDPvalField().id] = {MCDWPval, MCDWithTikhReg};
  for (int i = 1; i <= MAXMIXCONTIDISC; ++i) {
    const bool exists = MCDSpecExistArray[i] == 1;
    // i counts from 1 here: species 1 is in fields 616 and 636, the ids MixContiDiscDialogFields
    // builds from its zero-based i.
    values[615 + i] = {MCDglobM[i], exists};
    values[635 + i] = {MCDglobS[i], exists};
  }
  const int m[3] = {nMCDlinkMBase, nMCDlinkMfrom, nMCDlinkMto}, s[3] = {nMCDlinkSBase, nMCDlinkSfrom, nMCDlinkSto};
  for (int j = 0; j < 3; ++j) {
    values[kMCDLinkMNumId[j]] = {static_cast<double>(m[j]), bMCDlinkM};
    values[kMCDLinkSNumId[j]] = {static_cast<double>(s[j]), bMCDlinkS};
  }
}

std::vector<TypedField> MixContiDiscDialogFields() {
  std::vector<TypedField> fields;
  for (int k = 0; k < 3; ++k) {
    const std::vector<TypedField> seg = MCDSegmentFields(k);
    fields.insert(fields.end(), seg.begin(), seg.end());
  }
  fields.push_back(MCDPvalField());
  for (int i = 0; i < 10; ++i) {
    const std::vector<TypedField> sp = MCDDiscreteFields(i + 1, 616 + i, 636 + i, 626 + i);
    fields.insert(fields.end(), sp.begin(), sp.end());
  }
  const std::vector<TypedField> links = MCDLinkFields(MAXMIXCONTIDISC);
  fields.insert(fields.end(), links.begin(), links.end());
  return fields;
}

std::vector<std::string> MixContiDiscStoredFaults() {
  StoredFieldValues values;
  AddMCDStoredValues(values);
  return StoredFieldsFaults(bGlobMixContiDisc ? MCDGlobalDialogTemplate() : MCDLocalDialogTemplate(),
                            MixContiDiscDialogFields(), values);
}

bool MCDFieldsValid(const plat::Dialog& d, const std::vector<TypedField>& fields) {
  // Must come first: SegmentFault ignores parse faults and would otherwise compare numbers from
  // invalid texts.
  const std::string why = TypedFieldsFault(d, fields);
  if (!why.empty()) return RefuseEntry(why);
  for (int k = 0; k < 3; ++k) {
    bool ownBox = false;
    const std::string fault = SegmentFault(d, k, &ownBox);
    if (fault.empty()) continue;
    if (!ownBox) return RefuseEntry(fault);
    // A ticked segment without resolution gets its own message box instead of RefuseEntry; the
    // dialog stays open either way.
    plat::MessageBox(fault.c_str(), "Input Error", plat::MB_OK);
    return false;
  }
  return true;
}
