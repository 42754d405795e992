// The rows of the model table and the species-visualisation questions, as data.
#include "parameters/modeltable.h"

#include "distributions/distribstate.h"
#include "experiments/xperimnt.h"
#include "resources/commandids.h"

namespace {

using S = ModelSequence;
using P = ModelPreset;
using I = ItcLinkage;
using G = SpeciesGroup;

// Expands to two initialisers, the flag's address and its spelling, and so fills `flag` and
// `flagName` of a row from one argument: FLAG(bHetABC) becomes &bHetABC, "bHetABC". The two cannot
// drift apart, and renaming a flag changes its text as well. The address is stored rather than the
// value, so a row in this const table still follows the live flag and a selection can write
// through it.
#define FLAG(f) &f, #f

// Initialised by position, so every row must follow the member order of ModelRow. Row order
// matters beyond the menu: SelectedModelRow stops at the first set flag. `components` and
// `speciesCount` repeat the class and the count that the queries in ormodels.cpp hold in their own
// lists, so change both places together; bHetABC2Site, for example, is 2 and 4 here and stands
// with 4 in the two-component list. Rows with 0 components appear in none of those lists. Group
// None does not mean non-interacting: the linkage rows, the ring and bHetABC2Site_compMACRO have
// it too. Only the 2-D rows carry a plot type.
const ModelRow kModels[] = {
    {CM_SPECIESANALYSIS, "Species Analysis", "CmSpeciesAnalysis", FLAG(bSpeciesAnalysis), S::Species, P::None, I::None, 0, 0, G::None, false, false, 0},
    {CM_VELBOUNDSLOPE, "Linear Fractional Boundary Model", "CmVelBoundSlope", FLAG(bVelBoundSlope), S::Species, P::None, I::None, 0, 0, G::None, false, false, 0},
    {CM_SPECIESMASSBALANCE, "Species Analysis with Mass Conservation Constraints", "CmSpeciesMassBalance", FLAG(bSpeciesMassBalance), S::MassBalance, P::None, I::None, 0, 0, G::None, false, false, 0},
    {CM_DISCRETEDISTRIBUTION, "Global Discrete Distribution", "CmDiscreteDistribution", FLAG(bDiscreteDistribution), S::Distribution, P::None, I::None, 0, 0, G::None, false, false, 0},
    {CM_MIXCONTIDISC, "Hybrid Local Continuous Distribution and Global Discrete Species", "CmMixContiDisc", FLAG(bMixContiDisc), S::Hybrid, P::None, I::None, 0, 0, G::None, false, false, 0},
    {CM_GLOBALMIXCONTIDISC, "Hybrid Global Continuous Distribution and Global Discrete Species", "CmGlobalMixContiDisc", FLAG(bGlobMixContiDisc), S::Hybrid, P::None, I::None, 0, 0, G::None, false, false, 0},
    {CM_MULTIWLCONTIDISC, "Multiwavelength Discrete/Continuous Distribution Analysis", "CmMultiWLContiDisc", FLAG(bMultiWLContiDisc), S::Hybrid, P::None, I::None, 0, 0, G::None, false, false, 0},
    {CM_MONOCHROMFLOMULTICONTIDISC, "Monohromatic Multicomponent Fluorescence Distribution Analysis", "CmMonoChromFloMultiContiDisc", FLAG(bFloMultiContiDisc), S::Hybrid, P::None, I::None, 0, 0, G::None, false, false, 0},
    {CM_NONIDEALSEDIMENTATION, "Single Nonideal Species", "CmNonidealSedimentation", FLAG(bNonIdealSedimentation), S::NonIdeal, P::None, I::None, 0, 0, G::None, false, false, 0},
    {CM_IASINGLESPEC, "A (Single Species of Interacting System)", "CmIASingleSpec", FLAG(bIASingleSpec), S::Interaction, P::IASingleSpec, I::None, 1, 1, G::None, false, false, 0},
    {CM_CONFCHANGEKIN, "A <-> A* (Single Species in Two Conformations)", "CmConfChangeKin", FLAG(bConfChangeKin), S::Interaction, P::ConfChange, I::None, 1, 2, G::None, false, false, 0},
    {CM_MONODIMER, "Monomer-Dimer Self-Association", "CmMonoDimer", FLAG(bMonoDimer), S::Interaction, P::None, I::None, 1, 2, G::OneComponent, false, false, 0},
    {CM_MONOTRIMER, "Monomer-Trimer Self-Association", "CmMonoTrimer", FLAG(bMonoTrimer), S::Interaction, P::None, I::None, 1, 2, G::OneComponent, false, false, 0},
    {CM_MONONMER, "Monomer-n-mer Self-Association", "CmMonoNmer", FLAG(bHomoNAssoc), S::Interaction, P::None, I::None, 1, 2, G::OneComponent, false, false, 0},
    {CM_MONODIMERTETRAMER, "Monomer-Dimer-Tetramer Self-Association", "CmMonoDimerTetramer", FLAG(bMonoDimerTetramer), S::Interaction, P::None, I::None, 1, 3, G::OneComponent, false, false, 0},
    {CM_MONOTETRAOCTAMER, "Monomer-Tetramer-Octamer Self-Association", "CmMonoTetraOctamer", FLAG(bMonoTetraOctamer), S::Interaction, P::None, I::None, 1, 3, G::OneComponent, false, false, 0},
    {CM_MONOMMERNMER, "Monomer-'m-mer'-'n-mer' Self-Association", "CmMonoMmerNmer", FLAG(bMonoMmerNmer), S::Interaction, P::None, I::None, 1, 3, G::OneComponent, false, false, 0},
    {CM_ISODESMIC, "Two-step Isodesmic Self-Association", "CmIsodesmic", FLAG(b2StepIsodesmic), S::Interaction, P::Isodesmic, I::None, 1, 3, G::OneComponent, false, false, 0},
    {CM_HETABC, "A+B <-> AB Hetero-Association", "CmHetABC", FLAG(bHetABC), S::Interaction, P::None, I::None, 2, 3, G::TwoComponent, false, false, 0},
    {CM_HETABC2SITE, "A+B+B <-> {AB}+B <-> ABB; with 2 symmetric sites, macroscop K", "CmHetABC2Site", FLAG(bHetABC2Site), S::Interaction, P::None, I::None, 2, 4, G::TwoComponent, false, false, 0},
    {CM_HETABC2SITEINDEP, "A+B+B <-> AB+B <-> BA + B <-> BAB; with 2 non-symmetric sites, microscop K", "CmHetABC2SiteIndep", FLAG(bHetABC2Site_indep), S::Interaction, P::ABC2SiteIndep, I::None, 2, 4, G::TwoComponent, false, false, 0},
    {CM_HETABTRIMER, "A+B+B+B <-> AB+B+B <-> ABB+B <-> ABBB; with 3 symmetric sites, macroscop K", "CmHetABTrimer", FLAG(bHetABTrimer), S::Interaction, P::None, I::None, 2, 5, G::TwoComponent, false, false, 0},
    {CM_HETAABC2SITE, "(A+A)+B+B forming complexes (AA), AB, (AA)B, (AA)BB; self-asso. A with 2 symmetric sites, macroscop K", "CmHetAABC2Site", FLAG(bHetAABC2Site), S::Interaction, P::AABC2Site, I::None, 2, 6, G::TwoComponent, false, false, 0},
    {CM_HETAABBCC2SITE, "(A+A)+(B+B) <-> A+AB+B <-> (AA)B+B <-> A+A(BB) <-> (AA)(BB); self-assoc A and B, macroscop K", "CmHetAABBCC2Site", FLAG(bHetAABBCC2Site), S::Interaction, P::None, I::None, 2, 8, G::TwoComponent, false, false, 0},
    {CM_HETAABBCCHOMOHETERO, "(A+A)+(B+B) forming complexes (AA), (BB), AB, (AB)(AB); self-assoc w heterodimer of homodimers", "CmHetAABBCCHomoHetero", FLAG(bHetAABBCCHomoHetero), S::Interaction, P::None, I::None, 2, 6, G::TwoComponent, false, false, 0},
    {CM_HETABCTRIPLECOMP, "A+B+C <-> AB + C <-> AC + B; competing B and C for A", "CmHetABCTripleComp", FLAG(bHetABC_comp), S::Interaction, P::TripleComp, I::None, 3, 5, G::ThreeComponent, true, false, 0},
    {CM_HETABCTRIPLE, "A+B+C <-> AB + C <-> AC + B <-> ABC; triple complex", "CmHetABCTriple", FLAG(bHetABCTriple), S::Interaction, P::None, I::None, 3, 6, G::ThreeComponent, true, false, 0},
    {CM_HETABC2SITECOMP, "A+B+B+C forming complexes AB, BA, BAB, BC, CB, BCB; competing A and C for B, microscop K", "CmHetABC2SiteComp", FLAG(bHetABC2Site_comp), S::Interaction, P::ABC2SiteComp, I::None, 3, 7, G::ThreeComponent, true, false, 0},
    {CM_HETABC2SITECOMPMACRO, "A+B+B+C forming complexes AB, BA, BAB, BC, CB, BCB; competing A and C for B, macroscopic K", "CmHetABC2SiteCompMACRO", FLAG(bHetABC2Site_compMACRO), S::Interaction, P::ABC2SiteCompMACRO, I::None, 3, 9, G::None, true, false, 0},
    {CM_HETABC2SITECOMP2, "A+B+B+C+C forming complexes AB, BA, BAB, AC, CA, CAC, BAC, CAB; competing B and C for 2 Sites on A, microscop K", "CmHetABC2SiteComp2", FLAG(bHetABC2Site_comp2), S::Interaction, P::ABC2SiteComp2, I::None, 3, 7, G::ThreeComponent, true, false, 0},
    {CM_HETABBCTRIPLE, "A+B+B+C forming complexes AB, BA, BAB, AC, ABC, BAC, BABC; quadruple complex, microscop K", "CmHetABBCTriple", FLAG(bHetABBCTriple), S::Interaction, P::None, I::None, 3, 8, G::ThreeComponent, true, true, 0},
    {CM_HETABBCCTRIPLE, "A+B+B+C+C forming complexes AB, BA, BAB, CB, CBA, ABC, CBAB, BABC, CBABC, quintuple complex, microsc. K", "CmHetABBCCTriple", FLAG(bHetABBCCTriple), S::Interaction, P::None, I::None, 3, 9, G::ThreeComponent, true, true, 0},
    {CM_QUADABCD, "Quad Ring: (A + B + C + D) <-> (A+B)+(C+D) <-> (D+A) + (B+C) <-> (ABC)+D <->... <-> ABCD", "CmQuadABCD", FLAG(bQuadABCD), S::Interaction, P::None, I::None, 4, 13, G::None, true, false, 0},
    {CM_HETABCGLOBALITCSALT, "A + B <-> AB Hetero-Association Global Linked Co-Solvent Analysis", "CmHetABCGlobalITCSalt", FLAG(bHetABCGlobalITCSalt), S::Interaction, P::None, I::Salt, 2, 3, G::None, false, false, 0},
    {CM_HETABCGLOBALITCTEMP, "A + B <-> AB Hetero-Association Global Temperature Variation Analysis", "CmHetABCGlobalITCTemp", FLAG(bHetABCGlobalITCTemp), S::Interaction, P::None, I::Temperature, 2, 3, G::None, false, false, 0},
    {CM_HETABCGLOBALITCTEMPPHBUFFER, "A + B <-> AB Hetero-Association Global Proton Linkage Analysis", "CmHetABCGlobalITCTempPHBuffer", FLAG(bHetABCGlobalITCTempPHBuffer), S::Interaction, P::None, I::ProtonBuffer, 2, 3, G::None, false, false, 0},
    {CM_HETABCGLOBALITCBUFFER, "A + B <-> AB Hetero-Association Global Buffer Ionization Enthalpy Analysis", "CmHetABCGlobalITCBuffer", FLAG(bHetABCGlobalITCBuffer), S::Interaction, P::None, I::Buffer, 2, 3, G::None, false, false, 0},
    {CM_CONTINUOUSSDISTRIBUTION, "", "CmContinuousSDistribution", FLAG(bContinuousSDistribution), S::Distribution, P::None, I::None, 0, 0, G::None, false, false, 0},
    {CM_2DDISTSFF, "", "Cm2dDistSFF", FLAG(b2dDistSFFAnalysis), S::TwoD, P::None, I::None, 0, 0, G::None, false, false, S_FF_2dDISTRIBUTION},
    {CM_2DDISTMFF, "", "Cm2dDistMFF", FLAG(b2dDistMFFAnalysis), S::TwoD, P::None, I::None, 0, 0, G::None, false, false, M_FF_2dDISTRIBUTION},
    {CM_2DDISTSR, "", "Cm2dDistSR", FLAG(b2dDistSRAnalysis), S::TwoD, P::None, I::None, 0, 0, G::None, false, false, S_Rh_2dDISTRIBUTION},
};

#undef FLAG

// Yields a pointer to member, not the address of a bool: it names a field of CExperiment and needs
// an object to be read or written (experiment.*selector). One question row therefore serves every
// experiment.
#define SEL(m) &CExperiment::m
// `models` holds flag names separated by blanks, spelled as in ModelRow::flagName. They are plain
// text that the compiler does not check, so renaming a flag means editing them by hand. They have
// to be compared as whole words: bMonoDimer is also the beginning of bMonoDimerTetramer, and a
// substring search would ask a monomer-dimer model about a dimer and a tetramer on top of its
// oligomer. Rows with "" apply to the whole group. For bHetAABC2Site the group's rows give A, B,
// AB, A dimer, AAB and AABB, six questions that match its speciesCount of 6.
const SpeciesQuestion kQuestions[] = {
    {G::OneComponent, "show free (active) monomer?", SEL(VisualizeA), "", 0},
    {G::OneComponent, "show oligomer?", SEL(VisualizeAA), "bMonoDimer bMonoTrimer bHomoNAssoc", 0},
    {G::OneComponent, "show dimer?", SEL(VisualizeAA), "bMonoDimerTetramer", 0},
    {G::OneComponent, "show tetramer?", SEL(VisualizeAAAA), "bMonoDimerTetramer", 0},
    {G::OneComponent, "show tetramer?", SEL(VisualizeAA), "bMonoTetraOctamer", 0},
    {G::OneComponent, "show octamer?", SEL(VisualizeAAAA), "bMonoTetraOctamer", 0},
    {G::OneComponent, "show m-mer?", SEL(VisualizeAA), "bMonoMmerNmer", 0},
    {G::OneComponent, "show n-mer?", SEL(VisualizeAAAA), "bMonoMmerNmer", 0},
    {G::OneComponent, "show first step oligomer?", SEL(VisualizeAA), "b2StepIsodesmic", 0},
    {G::OneComponent, "show all isodesmic species?", SEL(VisualizeAAAA), "b2StepIsodesmic", 0},
    {G::TwoComponent, "show free (active) A?", SEL(VisualizeA), "", 1},
    {G::TwoComponent, "show free (active) B?", SEL(VisualizeB), "", 1},
    {G::TwoComponent, "show AB complex?", SEL(VisualizeAB), "", 0},
    {G::TwoComponent, "show BA complex?", SEL(VisualizeBA), "bHetABC2Site_indep", 0},
    {G::TwoComponent, "show BAB complex?", SEL(VisualizeBAB), "bHetABC2Site_indep", 0},
    {G::TwoComponent, "show ABB complex?", SEL(VisualizeABB), "bHetABC2Site bHetABTrimer", 0},
    {G::TwoComponent, "show ABBB complex?", SEL(VisualizeABBB), "bHetABTrimer", 0},
    {G::TwoComponent, "show A dimer?", SEL(VisualizeAA), "bHetAABC2Site bHetAABBCC2Site", 0},
    {G::TwoComponent, "show AAB complex?", SEL(VisualizeAAB), "bHetAABC2Site bHetAABBCC2Site", 0},
    {G::TwoComponent, "show AABB complex?", SEL(VisualizeAABB), "bHetAABC2Site bHetAABBCC2Site", 0},
    {G::TwoComponent, "show B dimer?", SEL(VisualizeBB), "bHetAABBCC2Site", 0},
    {G::TwoComponent, "show BBA complex?", SEL(VisualizeABB), "bHetAABBCC2Site", 0},
    {G::TwoComponent, "show A dimer?", SEL(VisualizeAA), "bHetAABBCCHomoHetero", 0},
    {G::TwoComponent, "show B dimer?", SEL(VisualizeBB), "bHetAABBCCHomoHetero", 0},
    {G::TwoComponent, "show AABB complex?", SEL(VisualizeAABB), "bHetAABBCCHomoHetero", 0},
    {G::ThreeComponent, "show heat from reaction in syringe?", SEL(VisualizeSyringe), "", 2},
    {G::ThreeComponent, "show free (active) A?", SEL(VisualizeA), "", 1},
    {G::ThreeComponent, "show free (active) B?", SEL(VisualizeB), "", 1},
    {G::ThreeComponent, "show free (active) C?", SEL(VisualizeC), "", 1},
    {G::ThreeComponent, "show AB complex?", SEL(VisualizeAB), "bHetABC_comp bHetABC2Site_comp bHetABC2Site_comp2", 0},
    {G::ThreeComponent, "show BA complex?", SEL(VisualizeBA), "bHetABC2Site_comp bHetABC2Site_comp2", 0},
    {G::ThreeComponent, "show BAB complex?", SEL(VisualizeBAB), "bHetABC2Site_comp bHetABC2Site_comp2", 0},
    {G::ThreeComponent, "show AC complex?", SEL(VisualizeAC), "bHetABC_comp bHetABC2Site_comp2", 0},
    {G::ThreeComponent, "show CA complex?", SEL(VisualizeCA), "bHetABC2Site_comp2", 0},
    {G::ThreeComponent, "show CAC complex?", SEL(VisualizeCAC), "bHetABC2Site_comp2", 0},
    {G::ThreeComponent, "show BAC complex?", SEL(VisualizeBAC), "bHetABC2Site_comp2", 0},
    {G::ThreeComponent, "show CAB complex?", SEL(VisualizeCAB), "bHetABC2Site_comp2", 0},
    {G::ThreeComponent, "show CB complex?", SEL(VisualizeCB), "bHetABC2Site_comp", 0},
    {G::ThreeComponent, "show BC complex?", SEL(VisualizeBC), "bHetABC2Site_comp", 0},
    {G::ThreeComponent, "show BCB complex?", SEL(VisualizeBCB), "bHetABC2Site_comp", 0},
    {G::ThreeComponent, "show ABC complex?", SEL(VisualizeABC), "bHetABCTriple", 0},
};
#undef SEL

}  // namespace

// Returns the table itself, not a copy: it has static storage, so the pointer stays valid for the
// whole run and must not be freed. A caller that needs no length may pass null for `count`.
const ModelRow* ModelRows(int* count) {
  // The length comes from the array's size, so an added row is counted without further edits. This
  // works only here, where kModels is still an array; through the returned pointer, sizeof would
  // give the size of a pointer.
  if (count) *count = static_cast<int>(sizeof kModels / sizeof kModels[0]);
  return kModels;
}

// Searches by command id, whatever the state of the flags, so it also finds rows of models that
// are not selected. Ids are expected to be unique; with a duplicate, the later row could never be
// reached.
const ModelRow* FindModelRow(int id) {
  for (const ModelRow& r : kModels)
    if (r.id == id) return &r;
  // An id without a row is a normal outcome, so callers must test for null before they use the
  // result.
  return nullptr;
}

// Derives the selection from the flags on each call and caches nothing, so it follows any change
// of a flag at once. With the start values, where bSpeciesAnalysis is true, it returns the first
// row.
const ModelRow* SelectedModelRow() {
  // The table order decides when more than one flag is set. If bSpeciesAnalysis stayed true while
  // bMonoDimer was set, the result would still be the Species Analysis row, so a model switch has
  // to clear the old flag as well as set the new one.
  for (const ModelRow& r : kModels)
    if (*r.flag) return &r;
  // Reached when no row's flag is set. bContinuous has no row, so setting it alone also ends here.
  return nullptr;
}

// Builds on SelectedModelRow and so shares its rule that the first set flag wins. The quotes
// belong to the result, but "none" comes without them, which keeps the missing selection distinct
// from a model's name.
std::string SelectedModelName() {
  // A model command in no menu is named by its command's text.
  const ModelRow* r = SelectedModelRow();
  // Must come before the next statement, which dereferences the row.
  if (!r) return "none";
  // *r->text tests the first character, which is the terminating zero for the rows with "", such
  // as bContinuousSDistribution; those go to CommandLabel. The inner parentheses are needed
  // because + binds tighter than ?:. Without them the opening quote plus that character would
  // become the condition, a pointer that is never null, and the menu text would be returned bare,
  // without quotes.
  return "\"" + (*r->text ? std::string(r->text) : CommandLabel(r->id)) + "\"";
}

// Hands out the whole table unfiltered. The caller has to apply `group`, `models` and `condition`
// itself, and keeps the row order if the questions are to appear in the sequence written above. As
// with ModelRows, the storage is static and `count` may be null.
const SpeciesQuestion* SpeciesQuestions(int* count) {
  if (count) *count = static_cast<int>(sizeof kQuestions / sizeof kQuestions[0]);
  return kQuestions;
}
