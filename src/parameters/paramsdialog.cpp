#include "parameters/paramsdialog.h"

#include <cassert>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "distributions/mcdchecks.h"
#include "experiments/xpcollection.h"
#include "kit/filenumbers.h"
#include "kit/winutil.h"
#include "multisignal/flodialog.h"
#include "multisignal/mwldialog.h"
#include "parameters/globalparams.h"
#include "parameters/lammsettings.h"
#include "parameters/ormodels.h"
#include "parameters/paramsbranches.h"
#include "platform/sys/clocale.h"
#include "platform/ui/ui.h"
#include "resources/globaltemplates.h"

namespace {

template <std::size_t N>
void ClearText(char (&text)[N]) {
  std::memset(text, 0, N);
}
void ClearText(std::uint32_t&) {}

// The binding of one record field to the control of the same position in the template list.
struct Binder {
  plat::Dialog& dialog;
  std::size_t index = 0;
  const GlobalParamsControl& Next() {
    assert(index < GlobalParamsControls().size());
    return GlobalParamsControls()[index++];
  }
  template <std::size_t N>
  void operator()(char (&text)[N]) {
    const GlobalParamsControl& c = Next();
    assert(c.kind == plat::ControlKind::Edit && c.width == N);
    dialog.TransferEdit(c.id, text, N);
  }
  void operator()(std::uint32_t& state) {
    const GlobalParamsControl& c = Next();
    assert(c.kind != plat::ControlKind::Edit);
    dialog.TransferCheck(c.id, &state);
  }
};

// The solver settings every template may show; a model's own rows come first. The largest
// relative change per time step is max dc/c, as in the Lamm settings.
ParamsFieldMap SharedSettingRows() {
  const FieldRange maxDcc = FieldQuantityRange(FieldQuantity::MaxDcc);
  return {{"toEdit", nullptr, {}, ParamsBack::Float, nullptr, {}, PhysDomain::Positive},
          {"mxEdit", nullptr, {}, ParamsBack::Float, nullptr, {}, ParamsDomain(maxDcc.lo, maxDcc.hi)}};
}

const ParamsFieldRow* RowOf(const ParamsFieldMap& rows, const char* edit) {
  for (const ParamsFieldRow& r : rows)
    if (r.edit && std::strcmp(r.edit, edit) == 0) return &r;
  return nullptr;
}

// The value a row stores from the typed number, where the domain applies to it.
double StoredForm(const ParamsFieldRow& row, double v) {
  v = row.back == ParamsBack::Abs ? std::fabs(v) : row.back == ParamsBack::Milli ? v * 0.001 : v;
  // A float keeps what single precision holds: "1e-50" is stored, and checked, as 0.
  return row.value.kind == ParamsValueRef::Kind::Float ? static_cast<float>(v) : v;
}

// Why the value `stored` cannot be taken for `row` ("" when it can); Unit rows force any number
// into their range, fill-only rows store nothing.
std::string StoredFault(const ParamsFieldRow& row, double stored) {
  if (row.back == ParamsBack::Unit || row.back == ParamsBack::FillOnly) return std::string();
  return ParamsDomainFault(row.domain, stored);
}

std::string FieldName(int templateId, const char* edit, const char* hiddenName = nullptr) {
  const std::string label = GlobalParamsFieldLabel(templateId, edit);
  return !label.empty() ? label : hiddenName ? hiddenName : edit;
}

}  // namespace

TTransferStruct::TTransferStruct() {
  ForEachParamsField(*this, [](auto& f) { ClearText(f); });
  // Switches: off unless listed.
  for (std::uint32_t* s :
       {&d1Ch, &d2Ch, &d3Ch, &d4Ch, &xinitCh, &rinoiseCh, &baselineCh, &meniscusCh, &bottomCh,
        &adapgridCh, &sgridCh, &autosgridCh, &fixeddtCh, &locBaselineCh, &globBaselineCh,
        &locBottomCh, &globBottomCh, &locMeniscusCh, &globMeniscusCh, &locConcCh, &globConcCh,
        &XSpecWithCh, &XSpecMCh, &XSpecSCh, &XSpecCCh, &XSpecVCh, &sHetACh, &sHetBCh, &sHetABCh,
        &sHetABBCh, &sHetAACh, &sHetAABCh, &sHetBBCh, &sHetAABBCh, &eqFloatVirialBCh,
        &eqWithVirialBCh, &eqWithHydrodynkdCh, &HetkoffCh, &Hetkoff2Ch, &HetkoffAACh,
        &HetEnthalpyABCh, &HetEnthalpyABBCh, &HetEnthalpyAABCh, &HetEnthalpyAABBCh,
        &HetEnthalpyAACh, &HetEnthalpyBBCh, &KBACCh, &sBACCh, &dHBACCh, &KCABCh, &sCABCh,
        &dHCABCh})
    *s = plat::BF_UNCHECKED;
  for (std::uint32_t* s : {&comp1Ch, &c1Ch, &s1Ch, &comp2Ch, &c2Ch, &s2Ch, &comp3Ch, &c3Ch,
                           &s3Ch, &comp4Ch, &c4Ch, &s4Ch, &constinitCh, &timederivCh,
                           &claverieCh})
    *s = plat::BF_CHECKED;
}

TParamsBox::TParamsBox(TFrameWindow*, int templateId, TTransferStruct& record)
    : plat::Dialog(GlobalParamsTemplate(templateId)), record_(record), templateId_(templateId) {
  Binder b{*this};
  ForEachParamsField(record_, b);
}

bool TParamsBox::CanClose() {
  const ParamsBranch* branch = SelectedParamsBranch();
  ParamsFieldMap rows = branch && branch->fields ? branch->fields(templateId_) : ParamsFieldMap();
  for (const ParamsFieldRow& r : SharedSettingRows()) rows.push_back(r);
  std::string why;
  // Every number field the template shows, in record order; only what the template shows is
  // checked (a hidden field cannot be corrected by the user). The two file-name fields hold
  // names, except that the two-site competition model with spectroscopy carries a number in
  // the first.
  for (const GlobalParamsControl& gc : GlobalParamsControls()) {
    if (gc.kind != plat::ControlKind::Edit) continue;
    const plat::Control* c = GetControl(gc.id);
    if (!c || !c->visible) continue;
    const std::string name = gc.name;
    if (name == "filenameEdit2" ||
        (name == "filenameEdit" && !(bHetABC2Site_comp2 && bXpContainSpectroscopy)))
      continue;
    const std::string label = FieldName(templateId_, gc.name);
    double v = 0;
    if (!ParseTypedNumber(GetText(c->id), label, v, why)) break;
    const ParamsFieldRow* row = RowOf(rows, gc.name);
    if (row && row->domainWhen && !IsChecked(GlobalParamsControlId(row->domainWhen))) continue;
    if (row) {
      const double stored = StoredForm(*row, v);
      const std::string fault = StoredFault(*row, stored);
      if (!fault.empty()) {
        why = label + ": " + ShownValue(GetText(c->id), v) + " " +
              (row->back != ParamsBack::Milli ? StoredZeroWords(v, stored) : std::string()) + fault;
        break;
      }
    }
  }
  // A grid size the solvers cannot allocate is refused while the field holds the grid size (the
  // three- and four-component dialogs and the independent-sites dialog carry a model parameter
  // there).
  const plat::Control* grid = GetControl(GlobalParamsControlId("grEdit"));
  if (why.empty() && grid && grid->visible &&
      !(IsThreeComponentInteractingSystem() || bQuadABCD || bHetABC2Site_indep)) {
    why = NumberFieldFault(grid->text, FieldQuantity::GridSize, FieldName(templateId_, "grEdit"));
  }
  // The selected model's own rules, said with the field they concern.
  if (why.empty() && branch && branch->check) why = branch->check(*this);
  return why.empty() || RefuseEntry(why);
}

std::vector<std::string> ModelConstantsFaults(const std::function<std::string(const void*)>& where) {
  std::vector<std::string> faults;
  // The hybrid, multi-signal and fluorescence models keep their values where their own
  // dialogs show them (the dialog the command opens, in the same order of precedence).
  if (bMixContiDisc || bGlobMixContiDisc) return MixContiDiscStoredFaults();
  if (bMultiWLContiDisc) return MultiWLStoredFaults();
  if (bFloMultiContiDisc) return MonoChromFloStoredFaults();
  const ParamsBranch* branch = SelectedParamsBranch();
  const int id = CurrentGlobalParamsTemplate();
  if (!branch || !branch->fields || id == 0) return faults;
  const bool species = branch == &kSpeciesBranch;
  for (const ParamsFieldRow& row : branch->fields(id)) {
    if (!row.edit || !row.value) continue;
    // The species fields of a species that does not exist hold whatever they held.
    if (species && std::strlen(row.edit) == 6 && std::strchr("cds", row.edit[0]) &&
        row.edit[1] >= '1' && row.edit[1] <= '4' && !piComponentExist[row.edit[1] - '0'])
      continue;
    // A stored value has the range a typed one has.
    // Unit rows force any number into their range and fill-only rows store nothing: of those
    // only a value no float holds is named.
    const bool ranged = row.back != ParamsBack::Unit && row.back != ParamsBack::FillOnly;
    const std::string fault =
        StoredValueFault(FieldName(id, row.edit, row.name), row.value.Get(), ranged ? row.domain : ParamsDomain());
    if (!fault.empty()) faults.push_back((where ? where(row.value.p) : std::string()) + fault);
  }
  // The isodesmic incompetent oligomer, where it takes part (present or fitted).
  if (faults.empty() && b2StepIsodesmic && (IncompetentFractA != 0 || VaryIncompetentFractA)) {
    const std::string fault =
        IsodesmicIncompetentFault(ihomoassocincompn, IsodeFirstStepN, IsodeSedcoeff2, IsodeSedcoeffExponent,
                                  plat::CFormat("%d", ihomoassocincompn));
    if (!fault.empty()) faults.push_back((where ? where(&ihomoassocincompn) : std::string()) + fault);
  }
  return faults;
}

std::string ModelConstantsFault() {
  const std::vector<std::string> faults = ModelConstantsFaults();
  return faults.empty() ? std::string() : faults.front();
}
