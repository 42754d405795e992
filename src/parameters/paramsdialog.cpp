#include "parameters/paramsdialog.h"

#include <cassert>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "experiments/xpcollection.h"
#include "kit/winutil.h"
#include "parameters/lammsettings.h"
#include "parameters/ormodels.h"
#include "parameters/paramsbranches.h"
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

enum class Rule { Float, NonNegative };
struct Check {
  const char* field;
  Rule rule;
};

// The number fields checked on OK, in order.
const Check kChecks[] = {
    {"c1Edit", Rule::Float},        {"c2Edit", Rule::Float},
    {"c3Edit", Rule::Float},        {"c4Edit", Rule::Float},
    {"d1Edit", Rule::Float},        {"d2Edit", Rule::Float},
    {"d3Edit", Rule::Float},        {"d4Edit", Rule::Float},
    {"s1Edit", Rule::Float},        {"s2Edit", Rule::Float},
    {"s3Edit", Rule::Float},        {"s4Edit", Rule::Float},
    {"XSpecEditM", Rule::Float},    {"XSpecEditV", Rule::Float},
    {"XSpecEditS", Rule::Float},    {"grEdit", Rule::NonNegative},
    {"mxEdit", Rule::NonNegative},  {"sHetAEdit", Rule::Float},
    {"sHetBEdit", Rule::Float},     {"sHetABEdit", Rule::Float},
    {"sHetABBEdit", Rule::Float},   {"sHetAAEdit", Rule::Float},
    {"sHetAABEdit", Rule::Float},   {"sHetBBEdit", Rule::Float},
    {"sHetAABBEdit", Rule::Float},  {"eqVirialBEdit", Rule::Float},
    {"HetkoffEdit", Rule::Float},   {"Hetkoff2Edit", Rule::Float},
    {"HetkoffAAEdit", Rule::Float}, {"HetEnthalpyABEdit", Rule::Float},
    {"HetEnthalpyABBEdit", Rule::Float}, {"HetEnthalpyAABEdit", Rule::Float},
    {"HetEnthalpyAABBEdit", Rule::Float}, {"HetEnthalpyAAEdit", Rule::Float},
    {"HetEnthalpyBBEdit", Rule::Float},
};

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
    : plat::Dialog(GlobalParamsTemplate(templateId)), record_(record) {
  Binder b{*this};
  ForEachParamsField(record_, b);
}

bool TParamsBox::CanClose() {
  auto valid = [this](const char* field, Rule rule) {
    // Only what the template shows is checked: a hidden field cannot be corrected by the user.
    const plat::Control* c = GetControl(GlobalParamsControlId(field));
    if (!c || !c->visible) return true;
    const std::string text = GetText(c->id);
    return rule == Rule::NonNegative ? ValidPositiveFloat(text.c_str())
                                     : ValidFloat(text.c_str());
  };
  bool ok = true;
  for (const Check& k : kChecks) ok = valid(k.field, k.rule) && ok;
  // The two-site competition model with spectroscopy carries a number in the file-name field.
  if (bHetABC2Site_comp2 && bXpContainSpectroscopy) ok = valid("filenameEdit", Rule::Float) && ok;
  // A grid size the solvers cannot allocate is refused while the field holds the grid size (the
  // three- and four-component dialogs and the independent-sites dialog carry a model parameter
  // there).
  const plat::Control* grid = GetControl(GlobalParamsControlId("grEdit"));
  if (grid && grid->visible &&
      !(IsThreeComponentInteractingSystem() || bQuadABCD || bHetABC2Site_indep)) {
    const double g = std::floor(static_cast<float>(std::atof(grid->text.c_str())));
    ok = g >= kMinGridSize && g <= kMaxGridSize && ok;
  }
  // The selected model's own rules, said with the field they concern.
  if (ok) {
    const ParamsBranch* branch = SelectedParamsBranch();
    const std::string why = branch && branch->check ? branch->check(*this) : std::string();
    if (why.empty()) return true;
    plat::Beep(plat::MB_ICONASTERISK);
    plat::MessageBox(("Invalid Entry\n" + why).c_str(), "Input Error", plat::MB_OK);
    return false;
  }
  plat::Beep(plat::MB_ICONASTERISK);
  plat::MessageBox("Invalid Entry", "Input Error", plat::MB_OK);
  return false;
}
