// The transfer record of the experiment dialog, its bindings and the OK check.
#include "experiments/txpbox.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "evaluation/hydrodynamics.h"
#include "experiments/xperimnt.h"
#include "isotherms/isomodels.h"
#include "kit/numberfields.h"
#include "kit/winutil.h"
#include "parameters/ormodels.h"
#include "platform/sys/clocale.h"
#include "platform/ui/ui.h"
#include "resources/xptemplates.h"

XTransferStruct::XTransferStruct() {
  for (XField& f : XFields(*this)) {
    if (f.text) f.text[0] = '\0';
    if (f.sw) *f.sw = 0;
  }
  activeCh = 1;
}

std::vector<XField> XFields(XTransferStruct& t) {
  using R = XOkRule;
  std::vector<XField> v;
  auto T = [&](int id, char* p, std::size_t n, R r) {
    XField f;
    f.id = id; f.text = p; f.size = n; f.rule = r;
    v.push_back(f);
  };
  auto S = [&](int id, std::uint32_t* p) {
    XField f;
    f.id = id; f.sw = p;
    v.push_back(f);
  };
#define XT(id, field, rule) T(id, t.field, sizeof t.field, rule)
  XT(473, extAEdit, R::F);
  XT(474, extBEdit, R::F);
  S(475, &t.VaryextACh);
  S(476, &t.VaryextBCh);
  XT(468, xptypeEdit, R::None);
  XT(456, fnameEdit, R::None);
  S(457, &t.activeCh);
  XT(458, vbarEdit, R::F);
  XT(459, bufdensEdit, R::F);
  XT(460, viscEdit, R::P);
  XT(461, concfacEdit, R::P);
  XT(462, weightsEdit, R::P);
  S(463, &t.baselineCh);
  S(464, &t.RINoiseCh);
  S(465, &t.TINoiseCh);
  S(466, &t.VaryMenCh);
  S(467, &t.VaryBotCh);
  XT(469, menEdit, R::F);
  XT(470, botEdit, R::F);
  XT(471, noiseEdit, R::P);
  XT(344, MCnoiseEdit, R::P);
  S(345, &t.UseMCnoiseCh);
  S(346, &t.UseMCresCh);
  S(347, &t.MultiplyWeightSqrtCh);
  XT(472, commentEdit, R::None);
  XT(477, centerpieceEdit, R::P);
  XT(479, pathlengthEdit, R::F);
  S(673, &t.redirmenbotCh);
  XT(674, redirmenbotEdit, R::F);
  S(675, &t.redirextACh);
  XT(676, redirextAEdit, R::P);
  S(677, &t.redirextBCh);
  XT(678, redirextBEdit, R::P);
  XT(689, rotorEdit, R::P);
  S(690, &t.corrStretchTICh);
  S(691, &t.corrStretchMCCh);
  XT(736, temperatureEdit, R::F);
  S(737, &t.SwIsoCh);
  S(738, &t.MwIsoCh);
  S(881, &t.PCIsoCh);
  S(885, &t.GilbertSwCh);
  S(886, &t.GilbertPopCh);
  S(887, &t.SwComplexIsoCh);
  S(888, &t.SigFractComplexIsoCh);
  XT(889, extCEdit, R::F);
  S(890, &t.VaryextCCh);
  S(891, &t.redirextCCh);
  XT(892, redirextCEdit, R::P);
  S(894, &t.ITCTitrateBintoACh);
  S(895, &t.ITCTitrateAintoBCh);
  S(896, &t.ITCTitrateBintoACCh);
  S(897, &t.ITCTitrateACintoBCh);
  S(898, &t.ITCTitrateBCintoACh);
  S(899, &t.ITCTitrateAintoBCCh);
  S(164, &t.ITCTitrateAintoBCDCh);
  S(900, &t.ITCTitrateCintoABCh);
  S(901, &t.ITCTitrateABintoCCh);
  S(938, &t.ITCTitrateAintoCCh);
  S(939, &t.ITCTitrateCintoACh);
  S(953, &t.ITCTitrateBintoCCh);
  S(954, &t.ITCTitrateCintoBCh);
  S(162, &t.ITCTitrateBCintoACCh);
  XT(163, ITCTripleIniCtoBSyringeRatioEdit, R::F);
  XT(902, ITCTripleIniCtoARatioEdit, R::P);
  XT(903, ITCTripleIniCtoBRatioEdit, R::P);
  XT(165, ITCTripleIniDtoBRatioEdit, R::P);
  XT(904, ITCTripleIniBtoARatioEdit, R::P);
  XT(970, ITCVolumeEdit, R::P);
  std::uint32_t* vary[6] = {&t.VarySpecChange1Ch, &t.VarySpecChange2Ch, &t.VarySpecChange3Ch,
                            &t.VarySpecChange4Ch, &t.VarySpecChange5Ch, &t.VarySpecChange6Ch};
  char* change[6] = {t.SpecChange1Edit, t.SpecChange2Edit, t.SpecChange3Edit,
                     t.SpecChange4Edit, t.SpecChange5Edit, t.SpecChange6Edit};
  std::uint32_t* rsw[6] = {&t.RedirSpecChange1Ch, &t.RedirSpecChange2Ch, &t.RedirSpecChange3Ch,
                           &t.RedirSpecChange4Ch, &t.RedirSpecChange5Ch, &t.RedirSpecChange6Ch};
  char* redir[6] = {t.RedirSpecChange1Edit, t.RedirSpecChange2Edit, t.RedirSpecChange3Edit,
                    t.RedirSpecChange4Edit, t.RedirSpecChange5Edit, t.RedirSpecChange6Edit};
  const int varyId[6] = {177, 178, 179, 180, 181, 378};
  const int changeId[6] = {182, 183, 184, 185, 186, 379};
  const int rswId[6] = {187, 188, 189, 190, 191, 380};
  const int redirId[6] = {192, 193, 194, 195, 196, 381};
  for (int k = 0; k < 6; ++k) S(varyId[k], vary[k]);
  for (int k = 0; k < 6; ++k) T(changeId[k], change[k], 20, R::F);
  for (int k = 0; k < 6; ++k) S(rswId[k], rsw[k]);
  for (int k = 0; k < 6; ++k) {
    T(redirId[k], redir[k], 20, R::FIfSwitch);
    v.back().pairedSwitchId = rswId[k];
  }
  S(486, &t.RedirSpecChange7Ch);
  S(487, &t.RedirSpecChange8Ch);
  XT(488, RedirSpecChange7Edit, R::FIfSwitch);
  v.back().pairedSwitchId = 486;
  XT(489, RedirSpecChange8Edit, R::FIfSwitch);
  v.back().pairedSwitchId = 487;
  S(491, &t.VarySpecChange7Ch);
  S(493, &t.VarySpecChange8Ch);
  XT(492, SpecChange7Edit, R::F);
  XT(494, SpecChange8Edit, R::F);
#undef XT
  return v;
}

TXPBox::TXPBox(TFrameWindow*, int resId, XTransferStruct& ts)
    : plat::Dialog(XPDialogTemplate(resId)), ts_(ts), resId_(resId) {
  for (XField& f : XFields(ts_)) {
    if (f.text) TransferEdit(f.id, f.text, f.size);
    else TransferCheck(f.id, f.sw);
  }
}

void TXPBox::SetupWindow() {
  for (int id : XPDialogDisabledControls(resId_)) Enable(id, false);
}

int XPDialogTemplateId(const CExperiment& x) {
  switch (x.ExperimentType) {
    case DLS: return 694;
    case MULTISEDEQ: return 692;
    case ITC: return bHetABCGlobalITCSalt ? 573 : 893;
    case SPRSOLCOMP: return 168;
    case SPECTROSCOPY:
      if (bHetABC) return 329;
      if (bHetABC2Site) return 330;
      if (bHetABTrimer) return 1011;
      if (bHetABC_comp) return 351;
      if (bHetABC2Site_comp) return 352;
      if (bHetABC2Site_compMACRO) return 554;
      if (bHetABC2Site_comp2) return 490;
      if (bHetABC2Site_indep) return 360;
      return 328;
    case ANISOTROPY:
      if (bMonoDimer) return 1052;
      if (bHetABC) return 326;
      if (bHetABC2Site) return 327;
      if (bHetABC_comp) return 353;
      if (bHetABC2Site_comp) return 354;
      if (bHetABC2Site_compMACRO) return 555;
      if (bHetABC2Site_comp2) return 495;
      if (bHetABC2Site_indep) return 361;
      return 169;
    case SEDEQUILIBRIUM: return 693;
    case ISOTHERM: return 695;
    case SURFBIND: return 937;
    default: return 399;
  }
}

namespace {

bool IsSedimentationTemplate(int id) { return id == 399 || id == 693 || id == 692; }

// What field `editId` holds in template `id` where that is more than its record rule says.
bool OwnQuantity(int id, int editId, FieldQuantity& q) {
  using Q = FieldQuantity;
  switch (editId) {  // in every template
    case 736: q = Q::Celsius; return true;
    case 471: case 344: q = Q::NoiseLevel; return true;
    default: break;
  }
  const bool itc = id == 573 || id == 893;
  if (itc) {
    switch (editId) {
      case 676: q = Q::Micromolar; return true;  // the cell concentration
      case 678: q = Q::SyringeMicromolar; return true;
      case 184: case 186: q = Q::CorrectionFactor; return true;
      case 477: q = Q::PH; return true;
      case 970: q = Q::ItcCellVolume; return true;
      case 460:  // the linked co-solute's concentration, whose logarithm the linked model takes
        if (id != 573) break;
        q = Q::CoSoluteMillimolar;
        return true;
      default: break;
    }
  }
  if (id == 937 && editId == 473) {
    q = Q::SurfaceConcentration;
    return true;
  }
  const bool sed = IsSedimentationTemplate(id);
  const bool buffer = sed || id == 694 || id == 695;  // the templates with a sedimenting buffer
  if (buffer) {
    switch (editId) {
      case 458: q = Q::PartialVolume; return true;
      case 459: q = Q::Density; return true;
      case 460: q = Q::Viscosity; return true;
      case 479: q = id == 694 ? Q::DlsAmplitude : Q::Pathlength; return true;
      default: break;
    }
  }
  if (sed) {
    switch (editId) {
      case 469: case 470: q = Q::CellRadius; return true;
      case 477: q = Q::Centerpiece; return true;
      case 689: q = Q::Rotor; return true;
      case 488: q = Q::Fraction; return true;  // the D mol fraction of the buffer
      default: break;
    }
  }
  // The monomer-dimer anisotropy template holds the species' local anisotropies here.
  if (id == 1052 && (editId == 461 || editId == 462)) {
    q = Q::Anisotropy;
    return true;
  }
  // The s window of partial-boundary fitting and of the isotherm.
  if ((id == 399 && (editId == 903 || editId == 902)) || (id == 695 && (editId == 469 || editId == 470))) {
    q = Q::SedimentationCoefficient;
    return true;
  }
  // Extinction coefficients of the sedimentation and isotherm templates; elsewhere these fields
  // hold molar signals and signal changes, which may be negative (a quenched complex).
  switch (editId) {
    case 689:  // the isotherm's extinction coefficient D
      if (id != 695) break;
      q = Q::Extinction;
      return true;
    case 473: case 474: case 889:
      if (sed || id == 695) {
        q = Q::Extinction;
        return true;
      }
      if (itc) break;  // the local incompetent fractions
      q = Q::SignalChange;
      return true;
    case 182: case 183: case 184: case 185: case 186: case 379: case 492: case 494:
      if (itc) break;
      q = Q::SignalChange;
      return true;
    default: break;
  }
  // The isotherm's quench-factor redirection names the experiment whose factors it takes.
  if (id == 695 && editId == 165) {
    q = Q::ExperimentNumber;
    return true;
  }
  // The redirections name an experiment; ITC lends these fields to its concentrations.
  if (!itc) {
    switch (editId) {
      case 674: case 676: case 678: case 892:
      case 192: case 193: case 194: case 195: case 196: case 381: case 488: case 489:
        q = Q::ExperimentNumber;
        return true;
      default: break;
    }
  }
  return false;
}

}  // namespace

std::vector<NumberField> XPNumberFields(int id) {
  XTransferStruct scratch;
  std::vector<NumberField> v;
  for (const XField& f : XFields(scratch)) {
    if (!f.text || f.rule == XOkRule::None) continue;
    NumberField n;
    n.id = f.id;
    n.quantity = f.rule == XOkRule::P ? FieldQuantity::NonNegative : FieldQuantity::Signed;
    OwnQuantity(id, f.id, n.quantity);
    n.name = XPFieldLabel(id, f.id);
    // ITC shows two fields labelled "corr. factor": a refusal says which.
    if ((id == 573 || id == 893) && (f.id == 184 || f.id == 186))
      n.name = f.id == 184 ? "cell corr. factor" : "syringe corr. factor";
    if (n.name.empty()) n.name = "field " + std::to_string(f.id);
    if (f.rule == XOkRule::FIfSwitch) n.whenChecked = f.pairedSwitchId;
    if (id == 695 && f.id == 165) n.whenChecked = 188;  // read only when the redirection is on
    v.push_back(n);
  }
  return v;
}

namespace {

// The fluorescence model whose spectroscopy template `id` is, if it is one: every complex of it
// shines with the sum of its components' signals, which must not be zero, or the run refuses the
// experiment. That holds for the complexes of C in a titration of two columns too (the run
// appends C's concentrations as 0 and its signal as 0; its complexes do not form, but the run
// still refuses a dark one). Anisotropy templates weigh by the species' anisotropies and take a
// dark complex.
bool FluorescenceTemplateModel(int id, IsoModelId& m) {
  switch (id) {
    case 329: m = IsoModelId::ABC; return true;
    case 330: m = IsoModelId::ABC2Site; return true;
    case 360: m = IsoModelId::ABC2Site_indep; return true;
    case 1011: m = IsoModelId::ABTrimer; return true;
    case 351: m = IsoModelId::ABC_comp; return true;
    case 352: m = IsoModelId::ABC2Site_comp; return true;
    case 554: m = IsoModelId::ABC2Site_compMACRO; return true;
    case 490: m = IsoModelId::ABC2Site_comp2; return true;
    default: return false;
  }
}

// Why the components' signals `eps` (named as in the dialog) leave a complex of the fluorescence
// model of template `id` without a signal, or "" (the run would refuse the experiment).
std::string FluorescenceComplexSignalFault(int id, const float eps[3], const std::string names[3]) {
  IsoModelId which{};
  if (!FluorescenceTemplateModel(id, which)) return "";
  const IsoModel m = DescribeIsoModel(which);
  for (int k = 0; k < m.nspec; ++k) {
    double count = 0.0, sum = 0.0;
    std::string terms;
    for (int j = 0; j < m.ncomp && j < 3; ++j) {
      if (m.n[k][j] == 0) continue;
      count += m.n[k][j];
      sum += m.n[k][j] * eps[j];
      terms += (terms.empty() ? "" : " + ") + (m.n[k][j] == 1 ? std::string() : plat::CFormat("%g x ", m.n[k][j])) +
               plat::CFormat("\"%s\" (%g)", names[j].c_str(), static_cast<double>(eps[j]));
    }
    if (count > 1.0 && sum == 0.0)
      return terms + ": the sum of component extinction coeffs of every complex must not be zero (a complex "
                     "shines with the sum of its components); replace one with a small value";
  }
  return "";
}

}  // namespace

bool TXPBox::CanClose() {
  const std::string why = CheckNumberFields(*this, XPNumberFields(resId_));
  if (!why.empty()) return RefuseEntry(why);
  // The s window (partial-boundary fitting, the sw isotherm with limits) is not empty. The
  // partial-boundary limits entered the wrong way round are swapped when read back.
  const int sLo = resId_ == 399 ? 903 : resId_ == 695 ? 469 : 0;
  const int sHi = resId_ == 399 ? 902 : 470;
  const plat::Control* lo = sLo ? GetControl(sLo) : nullptr;
  const plat::Control* hi = sLo ? GetControl(sHi) : nullptr;
  if (lo && hi && lo->visible && hi->visible) {
    const double a = std::atof(GetText(sLo).c_str()), b = std::atof(GetText(sHi).c_str());
    if (resId_ == 399 ? a == b : !(a < b))
      return RefuseEntry(plat::CFormat(resId_ == 399 ? "\"%s\" (%g S) must differ from \"%s\" (%g S)"
                                                     : "\"%s\" (%g S) must be below \"%s\" (%g S)",
                                       XPFieldLabel(resId_, sLo).c_str(), a,
                                       XPFieldLabel(resId_, sHi).c_str(), b));
  }
  // A fluorescence model's complexes shine with the sum of their components' signals.
  IsoModelId model{};
  if (FluorescenceTemplateModel(resId_, model)) {
    float eps[3] = {0, 0, 0};
    std::string names[3];
    const int ids[3] = {473, 474, 889};
    for (int j = 0; j < 3; ++j) {
      names[j] = XPFieldLabel(resId_, ids[j]);
      if (const plat::Control* c = GetControl(ids[j]); c && c->visible)
        eps[j] = static_cast<float>(std::atof(GetText(ids[j]).c_str()));
    }
    // The two-site competition models run a titration of two columns with C appended: its
    // signal is then 0, whatever is typed for it now.
    const bool appendsC = titrationColumns_ == 2 && (resId_ == 352 || resId_ == 554);
    if (appendsC) eps[2] = 0;
    if (const std::string fault = FluorescenceComplexSignalFault(resId_, eps, names); !fault.empty())
      return RefuseEntry(appendsC ? fault + " (this titration has no C: the run appends C's concentrations and "
                                            "its signal as 0)"
                                  : fault);
  }
  // The v-bar and the buffer's density leave the particle a buoyancy a run can use (the run's own
  // check, which a stored value meets there).
  if (IsSedimentationTemplate(resId_) || resId_ == 694) {
    const plat::Control* v = GetControl(458);
    const plat::Control* d = GetControl(459);
    if (v && d && v->visible && d->visible && v->enabled && d->enabled) {
      const std::string why =
          ExperimentBuoyancyFault(static_cast<float>(std::atof(GetText(458).c_str())),
                                  static_cast<float>(std::atof(GetText(459).c_str())), resId_ == 399,
                                  XPFieldLabel(resId_, 458), XPFieldLabel(resId_, 459));
      if (!why.empty()) return RefuseEntry(why);
    }
  }
  // The sedimentation templates: the meniscus lies inside the cell, above (at a smaller radius
  // than) the bottom.
  if (IsSedimentationTemplate(resId_)) {
    const plat::Control* men = GetControl(469);
    const plat::Control* bot = GetControl(470);
    if (men && bot && men->visible && bot->visible) {
      const double m = std::atof(GetText(469).c_str()), b = std::atof(GetText(470).c_str());
      if (m >= b)
        return RefuseEntry(plat::CFormat("%s and %s: the meniscus (%g cm) must be at a smaller radius than the bottom (%g cm)",
                                         XPFieldLabel(resId_, 469).c_str(), XPFieldLabel(resId_, 470).c_str(), m, b));
    }
  }
  return true;
}
