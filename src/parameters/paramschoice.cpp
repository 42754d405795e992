// The decision table of the "Global Parameters" command: model flag and data kinds → template.
#include "parameters/ormodels.h"
#include "parameters/paramsdialog.h"

namespace {

using Kinds = GlobalParamsDataKinds;

// One model's row. The flag is held by address, so the constant table sees the value at the time
// of the call. The chooser is a plain function pointer, so its lambda cannot capture and must
// decide from the Kinds argument alone.
struct ChoiceRow {
  const bool* flag;
  int (*choose)(const Kinds&);
};

// Variants of the two-component hetero-association and three-component models: nonparti with
// or without ITC, spectroscopy, then the ITC variants (the ITC-only one for all-ITC data or the
// edition), and the plain template.
int Variant(const Kinds& k, int npItc, int np, int spectro, int itcOnly, int itc, int plain) {
  // A non-participating species outranks the other kinds: bHetABC with it and ITC data gives 912
  // even when spectroscopy is loaded too.
  if (k.nonparti) return k.itc ? npItc : np;
  // A spectro of 0 means the model has no such template, and the choice falls through:
  // bHetABTrimer with spectroscopy but neither ITC nor edition gets the plain 172.
  if (spectro && k.spectroscopy) return spectro;
  // The edition alone selects the ITC-only template, even without ITC data. Without it, bHetABC
  // gets 1038 for all-ITC data and 914 for ITC mixed with other kinds.
  if (k.edition || k.itc) return (k.allItc || k.edition) ? itcOnly : itc;
  return plain;
}
// Models with self-associating A or B: their ITC-only variant only in the edition.
int VariantEdition(const Kinds& k, int np, int itcOnly, int itc, int plain) {
  if (k.nonparti) return np;
  // allItc is not consulted here, so all-ITC data without the edition still get the general ITC
  // template, 926 for bHetAABC2Site.
  if (k.edition || k.itc) return k.edition ? itcOnly : itc;
  return plain;
}
// Models whose nonparti variants are chosen by spectroscopy, then ITC.
int VariantSpectro(const Kinds& k, int npSpectro, int npItc, int np, int spectro, int itcOnly, int itc,
                int plain) {
  // Spectroscopy is tested before ITC: bHetABC2Site_indep gives 374 with both loaded, 362 with ITC
  // alone and 363 with neither.
  if (k.nonparti) return k.spectroscopy ? npSpectro : (k.itc ? npItc : np);
  // No zero test as in Variant, so a caller must pass a real template id for spectro.
  if (k.spectroscopy) return spectro;
  if (k.edition || k.itc) return (k.allItc || k.edition) ? itcOnly : itc;
  return plain;
}

// Searched from the top, and the first row whose flag is set decides. The ids handed to the
// Variant helpers are matched by position only, so two swapped numbers still compile and open the
// wrong dialog.
const ChoiceRow kRows[] = {
    {&bSpeciesAnalysis, [](const Kinds& k) { return k.fitMandS ? 306 : 400; }},
    {&bVelBoundSlope, [](const Kinds& k) { return k.fitMandS ? 933 : 932; }},
    {&bSpeciesMassBalance, [](const Kinds&) { return 316; }},
    {&bDiscreteDistribution, [](const Kinds& k) { return k.fitMandS ? 307 : 308; }},
    {&bContinuousSDistribution, [](const Kinds&) { return 320; }},
    {&b2dDistMFFAnalysis, [](const Kinds&) { return 317; }},
    {&b2dDistSFFAnalysis, [](const Kinds&) { return 318; }},
    {&b2dDistSRAnalysis, [](const Kinds&) { return 319; }},
    {&bNonIdealSedimentation, [](const Kinds&) { return 315; }},
    {&bHomoNAssoc, [](const Kinds& k) { return k.nonparti ? 705 : 398; }},
    {&bIASingleSpec, [](const Kinds&) { return 907; }},
    {&bConfChangeKin, [](const Kinds&) { return 934; }},
    {&bMonoDimer,
     [](const Kinds& k) {
       // The only row that looks at anisotropy; it combines with nonparti into four distinct
       // templates.
       return k.nonparti ? (k.anisotropy ? 1054 : 706) : (k.anisotropy ? 1053 : 321);
     }},
    {&bMonoTrimer, [](const Kinds& k) { return k.nonparti ? 707 : 322; }},
    {&bMonoDimerTetramer, [](const Kinds& k) { return k.nonparti ? 708 : 323; }},
    {&bMonoMmerNmer, [](const Kinds& k) { return k.nonparti ? 710 : 325; }},
    {&bMonoTetraOctamer, [](const Kinds& k) { return k.nonparti ? 709 : 324; }},
    {&b2StepIsodesmic, [](const Kinds& k) { return k.nonparti ? 564 : 565; }},
    {&bHetABC, [](const Kinds& k) { return Variant(k, 912, 701, 332, 1038, 914, 314); }},
    {&bHetABCGlobalITCSalt, [](const Kinds&) { return 572; }},
    {&bHetABCGlobalITCTemp, [](const Kinds&) { return 571; }},
    {&bHetABCGlobalITCTempPHBuffer, [](const Kinds&) { return 570; }},
    {&bHetABCGlobalITCBuffer, [](const Kinds&) { return 576; }},
    {&bHetABTrimer, [](const Kinds& k) { return Variant(k, 170, 171, 0, 1040, 174, 172); }},
    {&bHetABC2Site, [](const Kinds& k) { return Variant(k, 913, 702, 331, 1039, 915, 480); }},
    {&bHetAABC2Site, [](const Kinds& k) { return VariantEdition(k, 703, 1041, 926, 685); }},
    {&bHetAABBCC2Site, [](const Kinds& k) { return VariantEdition(k, 704, 1042, 927, 686); }},
    {&bHetAABBCCHomoHetero,
     [](const Kinds& k) { return VariantEdition(k, 337, 1043, 339, 338); }},
    {&bHetABCTriple,
     [](const Kinds& k) {
       if (k.nonparti) return 930;
       // There is no template for mixed ITC data here: without the edition they share the plain
       // 929.
       return (k.edition || k.itc) && (k.allItc || k.edition) ? 1044 : 929;
     }},
    {&bHetABC_comp,
     [](const Kinds& k) {
       if (k.nonparti) return k.spectroscopy ? 372 : 355;
       if (k.spectroscopy) return 373;
       // As in the row above, ITC data mixed with other kinds fall back to the plain template,
       // here 356.
       return (k.edition || k.itc) && (k.allItc || k.edition) ? 1045 : 356;
     }},
    {&bHetABBCTriple, [](const Kinds& k) { return Variant(k, 943, 946, 0, 1046, 942, 945); }},
    {&bHetABC2Site_indep,
     [](const Kinds& k) { return VariantSpectro(k, 374, 362, 363, 375, 1047, 364, 366); }},
    {&bHetABBCCTriple, [](const Kinds& k) { return Variant(k, 949, 952, 0, 1048, 948, 951); }},
    {&bHetABC2Site_comp,
     [](const Kinds& k) { return VariantSpectro(k, 376, 367, 368, 377, 1049, 371, 369); }},
    {&bHetABC2Site_compMACRO,
     [](const Kinds& k) { return VariantSpectro(k, 556, 558, 557, 559, 1050, 562, 560); }},
    {&bHetABC2Site_comp2,
     [](const Kinds& k) { return VariantSpectro(k, 394, 397, 396, 482, 1051, 485, 483); }},
    {&bQuadABCD, [](const Kinds&) { return 1083; }},
};

// These four models have a single template each and are gated on the data before the table is
// searched.
bool IsITCLinkageModel() {
  return bHetABCGlobalITCSalt || bHetABCGlobalITCTemp || bHetABCGlobalITCTempPHBuffer ||
         bHetABCGlobalITCBuffer;
}

}  // namespace

// Only decides and opens nothing: the result tells the caller to open a template, to end silently,
// or, left as constructed, that no template was chosen.
GlobalParamsChoice ChooseGlobalParamsTemplate(const GlobalParamsDataKinds& k) {
  GlobalParamsChoice c;
  if (IsITCLinkageModel()) {
    if (k.nonparti) return c;  // straight to the read-back
    // One experiment of another kind is enough to end the command, and the edition does not lift
    // this. Rows 570, 571, 572 and 576 are therefore reached only with all-ITC data and no
    // non-participating species.
    if (!k.allItc) {
      c.action = GlobalParamsChoice::EndSilently;
      return c;
    }
  }
  for (const ChoiceRow& r : kRows) {
    if (!*r.flag) continue;
    c.action = GlobalParamsChoice::Open;
    c.templateId = r.choose(k);
    return c;
  }
  // Reached when no flag in the table is set; the untouched choice is the same one the linkage
  // models return for nonparti.
  return c;
}
