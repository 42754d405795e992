/*
 * Maps analysis models to numeric keys, and keys to the texts and file patterns used for parameter
 * files. One static table ties a key to the model's global on/off flag, so the current model is
 * never stored here: it is worked out by scanning the flags in table order on every request. From
 * that scan come the numeric id and the header text left in a shared string. Reading goes the
 * other way: a header's leading number becomes a key, which a caller can look up as a table row or
 * as the question to ask before switching models.
 */
#include "config/modelkeys.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "kit/filenumbers.h"
#include "parameters/ormodels.h"
#include "platform/sys/clocale.h"

// Shared result of MakeModelString. It does not follow the model flags by itself, so it keeps
// describing the earlier model until that function runs again after a switch.
std::string tmpmodelstr;

// The table is built on the first call and never changed afterwards, so references and row
// pointers taken from it stay valid and can be compared or kept. Row order carries meaning:
// CurrentModelKeyInfo takes the first row whose flag is set, so moving a row changes which model
// wins when two flags are on together.
const std::vector<ModelKeyInfo>& ModelKeyTable() {
  // Each row holds the address of a flag, not its value, so the static table still sees later
  // model switches. Empty strings are legitimate entries: the flomonochrkey row has no filter
  // label or pattern, and the last four distribution rows have no .ini name, so users of a row
  // must test for empty before building a name or filter. The two hybrid rows share one file
  // pattern, so the extension alone cannot tell them apart; the key can.
  static const std::vector<ModelKeyInfo> table = {
      {moteoctkey, &bMonoTetraOctamer, "self-association monomer-tetramer-octamer", "148.ini",
       "1-4-8 self-association model (*.global_148)", "*.global_148"},
      {moditekey, &bMonoDimerTetramer, "self-association monomer-dimer-tetramer", "124.ini",
       "1-2-4 self-association model (*.global_124)", "*.global_124"},
      {monmkey, &bMonoMmerNmer, "self-association monomer-n-mer-m-mer", "1nm.ini",
       "1-n-m self-association model (*.global_1nm)", "*.global_1nm"},
      {monkey, &bHomoNAssoc, "self-association monomer-n-mer", "1n.ini",
       "1-n self-association model (*.global_1n)", "*.global_1n"},
      {iasinglekey, &bIASingleSpec, "one species of self-associating system", "1.ini",
       "single species of IA system model (*.global_11)", "*.global_11"},
      {cfkey, &bConfChangeKin, "single species conformational change", "cfchange.ini",
       "A-A* conformational change model (*.global_CF)", "*.global_CF"},
      {modikey, &bMonoDimer, "self-association monomer-dimer-mer", "12.ini",
       "1-2 self-association model (*.global_12)", "*.global_12"},
      {motrikey, &bMonoTrimer, "self-association monomer-trimer-mer", "13.ini",
       "1-3 self-association model (*.global_13)", "*.global_13"},
      {isodeskey, &b2StepIsodesmic, "2-step isodesmic self-association", "isodes.ini",
       "2step isodesmic self-association model (*.global_isodes)", "*.global_isodes"},
      {abckey, &bHetABC, "A+B<->C hetero-association model", "abc.ini",
       "A+B<->C hetero-association model (*.global_abc)", "*.global_abc"},
      {abcckey, &bHetABC2Site, "A+B+B<->AB+B<->ABB hetero-association model", "abcc.ini",
       "A+B+B<->AB+B<->ABB hetero-association model (*.global_abc2)", "*.global_abc2"},
      {abtrimerkey, &bHetABTrimer, "A+B+B+B<->...<->ABBB symmetric three site model",
       "abtrimer.ini",
       "A+B+B+B<->...<->ABBB symmetric 3 site hetero-association model (*.global_abtrimer)",
       "*.global_abtrimer"},
      {aabcckey, &bHetAABC2Site, "mixed A<->A2, A+B<->AB, A2+B<->AAB, A2+2B<->A2BB model",
       "aabcc.ini", "mixed A<->A2, A+B<->AB, A2+B<->AAB, A2+2B<->A2BB (*.global_aabc2)",
       "*.global_aabc2"},
      {aabbcckey, &bHetAABBCC2Site,
       "mixed A<->A2, B<->B2, A+B<->AB, A+B2<->ABB, A2+B<->AAB, A2+2B<->A2BB model", "aabbcc.ini",
       "mixed A<->A2, B<->B2, A+B<->AB, A+B2<->ABB, A2+B<->AAB, A2+2B<->A2BB (*.global_aabbc2)",
       "*.global_aabbc2"},
      {aabbcchhkey, &bHetAABBCCHomoHetero, "mixed A<->A2, B<->B2, A+B<->AB, AB+AB<->(AB)2 model",
       "aabbcchh.ini", "mixed A<->A2, B<->B2, A+B<->AB, AB+AB<->(AB)2 (*.global_aabbc2hh)",
       "*.global_aabbc2hh"},
      {abcsaltkey, &bHetABCGlobalITCSalt,
       "A + B <-> AB Hetero-Association Global Linked Co-Solvent Analysis", "abcitcsalt.ini",
       "A + B <-> AB Hetero-Association Global Linked Co-Solvent Analysis (*.global_itcsalt)",
       "*.global_itcsalt"},
      {abctempkey, &bHetABCGlobalITCTemp,
       "A + B <-> AB Hetero-Association Global Temperature Variation Analysis", "abcitctemp.ini",
       "A + B <-> AB Hetero-Association Global Temperature Variation Analysis (*.global_itcT)",
       "*.global_itcT"},
      {abctempphbufkey, &bHetABCGlobalITCTempPHBuffer,
       "A + B <-> AB Hetero-Association Global Proton Linkage Analysis", "abcitctempphbuf.ini",
       "A + B <-> AB Hetero-Association Global Proton Linkage Analysis (*.global_itcprot)",
       "*.global_itcprot"},
      {abcbufkey, &bHetABCGlobalITCBuffer,
       "A + B <-> AB Hetero-Association Global Buffer Ionization Analysis", "abcitcbuf.ini",
       "A + B <-> AB Hetero-Association Global Buffer Ionization Analysis (*.global_itcbuf)",
       "*.global_itcbuf"},
      {abctriplkey, &bHetABCTriple, "A+B+C<->AB+C<->AC+B<->ABC triple complex model",
       "abctripl.ini", "A+B+C<->AB+C<->AC+B<->ABC triple complex model (*.global_abctripl)",
       "*.global_abctripl"},
      {abcdquadkey, &bQuadABCD, "A+B+C+D<->...<->ABCD quad complex model", "abcdquad.ini",
       "A+B+C+D<->...<->ACBD quad complex model (*.global_abcdquad)", "*.global_abcdquad"},
      {abbctriplkey, &bHetABBCTriple, "A+B+B+C<->BABC triple complex multi-site model",
       "abbctripl.ini", "A+B+B+C<->BABC triple multi-site model (*.global_abbctripl)",
       "*.global_abbctripl"},
      {abbcctriplkey, &bHetABBCCTriple, "A+B+B+C+C<->CBABC triple multi-site model",
       "abbcctripl.ini", "A+B+B+C+C<->CBABC triple multi-site model (*.global_abbcctripl)",
       "*.global_abbcctripl"},
      {hybkey, &bMixContiDisc, "hybrid discrete - c(s) model", "hybdistcs.ini",
       "hybrid discrete - c(s) model (*.global_hybdisccs)", "*.global_hybdisccs"},
      {hybkeyglob, &bGlobMixContiDisc, "global hybrid discrete - c(s) model", "globhybdistcs.ini",
       "hybrid discrete - c(s) model (*.global_hybdisccs)", "*.global_hybdisccs"},
      {multiwl1key, &bMultiWL_1, "multi-wavelength velocity mode, single wl", "multiwl1.ini",
       "multi-wavelength mode, single wl (*.global_wl1)", "*.global_wl1"},
      {multiwl2key, &bMultiWL_2, "multi-wavelength velocity mode, dual wl", "multiwl2.ini",
       "multi-wavelength mode, dual wl (*.global_wl2)", "*.global_wl2"},
      {multiwl3key, &bMultiWL_3, "multi-wavelength velocity mode, triple wl", "multiwl3.ini",
       "multi-wavelength mode, triple wl (*.global_wl3)", "*.global_wl3"},
      {flomonochrkey, &bFloMultiContiDisc, "flo monochrome multi-component SV mode",
       "flomonochr.ini", "", ""},
      {specieskey, &bSpeciesAnalysis, "species analysis", "species.ini",
       "non-interacting species model (*.global_species)", "*.global_species"},
      {speciesMBkey, &bSpeciesMassBalance, "species analysis", "speciesMB.ini",
       "non-interacting species with MC model (*.global_speciesMC)", "*.global_speciesMC"},
      {discdistMBkey, &bDiscreteDistribution, "species analysis", "discdistMB.ini",
       "non-interacting discrete distribution model (*.global_discd)", "*.global_discd"},
      {velboundkey, &bVelBoundSlope, "empirical boundary model", "velbound.ini",
       "empiric boundary model (*.empibound)", "*.empibound"},
      {nonideal1key, &bNonIdealSedimentation, "single non-ideal species model", "nonideal1.ini",
       "single non-ideal species model (*.global_nonid1)", "*.nonid1"},
      {abctriplcompkey, &bHetABC_comp, "A+B+C<->AB+C<->AC+B  competition model",
       "abctriplcomp.ini",
       "A+B+C<->AB+C<->AC+B  competition model (*.global_abctriplcomp)", "*.global_abctriplcomp"},
      {abbctriplcompkey, &bHetABC2Site_comp,
       "A+B+C<->...<->BAB+C<->A+BCB twosite competition model", "abbctriplcomp.ini",
       "A+B+C<->...<->BAB+C<->A+BCB twosite competition model (*.global_abbctriplcomp)",
       "*.global_abbctriplcomp"},
      {abbctriplcompMacrokey, &bHetABC2Site_compMACRO,
       "A+B+C<->...<->BAB+C<->A+BCB twosite competition model macroscopic",
       "abbctriplcompMACRO.ini",
       "A+B+C<->...<->BAB+C<->A+BCB macroscopic twosite competition model "
       "(*.global_abbctriplcompMACRO)",
       "*.global_abbctriplcompMACRO"},
      {abbcctriplcomp2key, &bHetABC2Site_comp2,
       "A+2B+2C<->...<->BAB+2C<->CAC+2B twosite competition model", "abbcctriplcomp2key.ini",
       "A+2B+2C<->...<->BAB+2C<->CAC+2B twosite competition model (*.global_abbcctriplcomp2)",
       "*.global_abbcctriplcomp2"},
      {abbcindepkey, &bHetABC2Site_indep,
       "A+B+B<->AB+B<->BA+B<->BAB independent twosite model", "abbcindep.ini",
       "A+B+B<->AB+B<->BA+B<->BAB independent twosite model (*.global_abbindep)",
       "*.global_abbindep"},
      {contisdistkey, &bContinuousSDistribution, "continuous c(s) distribution", "",
       "continuous c(s) distribution model (*.global_cs)", "*.global_cs"},
      {dist2dsffkey, &b2dDistSFFAnalysis, "2d size-shape distribution s, f/f0", "",
       "2d size-shape distribution s, f/f0 (*.global_2dsff)", "*.global_2dsff"},
      {dist2dmffkey, &b2dDistMFFAnalysis, "2d size-shape distribution M, f/f0", "",
       "2d size-shape distribution M, f/f0 (*.global_2dmff)", "*.global_2dmff"},
      {dist2dsrkey, &b2dDistSRAnalysis, "2d size-shape distribution s, Rh", "",
       "2d size-shape distribution s, Rh (*.global_2dsr)", "*.global_2dsr"},
  };
  return table;
}

// Looks a key up by linear scan, whatever model is active at the moment. The result is null when
// no row has the key, which can happen with a number read from a file, so callers must test it
// before use.
const ModelKeyInfo* FindModelKey(int key) {
  // The loop variable has to be a reference: the address returned below must point into the static
  // table, not at a copy that ends with the iteration.
  for (const ModelKeyInfo& m : ModelKeyTable())
    if (m.key == key) return &m;
  return nullptr;
}

// Derives the active model from the global flags at the moment of the call; nothing is cached.
// Null means that no flag known to the table is set, and both callers below turn that into the
// number 0.
const ModelKeyInfo* CurrentModelKeyInfo() {
  for (const ModelKeyInfo& m : ModelKeyTable()) {
    // The multiwl1key row stands in for all three multi-wavelength rows, so the whole mode takes
    // its precedence from this one position: a set flag in any earlier row, such as the hybrid
    // ones, wins before the mode is looked at. For example, with bMultiWLContiDisc and bMultiWL_2
    // set and bMultiWL_3 clear, the result is the multiwl2key row.
    if (m.key == multiwl1key) {
      // The multi-wavelength mode: the last signal flag set decides; with none set, one signal.
      if (bMultiWLContiDisc)
        return FindModelKey(bMultiWL_3 ? multiwl3key : bMultiWL_2 ? multiwl2key : multiwl1key);
      // With the mode off, this skips the general flag test below, so a bMultiWL_1 that is still
      // set does not select the model by itself.
      continue;
    }
    // These rows are reached only when the mode flag is off, because the multiwl1key row would
    // have returned otherwise. Skipping them keeps a leftover bMultiWL_2 or bMultiWL_3 from being
    // taken for the current model.
    if (m.key == multiwl2key || m.key == multiwl3key) continue;
    // Reads the live flag through the stored pointer; the first one set ends the search, even if
    // later rows have theirs set too.
    if (*m.flag) return &m;
  }
  return nullptr;
}

// Writes the key first and the description in parentheses after it, the layout ModelKeyOfHeader
// can take apart again. Call it after the model flags are settled and before tmpmodelstr is used.
void MakeModelString() {
  const ModelKeyInfo* m = CurrentModelKeyInfo();
  // Without a current model the text still starts with a number, 0, and ModelKeyOfHeader gives 0
  // for it, the same answer as for a header it cannot read.
  tmpmodelstr = m ? plat::CFormat("%d (%s)", m->key, m->description)
                  : std::string("0 (model not implemented for saving)");
}

// Gives the same number that MakeModelString puts at the front of its text, since both use the
// same flag scan, but leaves tmpmodelstr untouched.
int GetGlobalModelID() {
  const ModelKeyInfo* m = CurrentModelKeyInfo();
  return m ? m->key : 0;
}

// Takes only the first token of the text and ignores the rest, so a changed description does not
// matter. For "12 (abc)" the token is "12" and the result is 12. A nonzero result has passed a
// range check only; it may still belong to no model, so look it up with FindModelKey.
int ModelKeyOfHeader(const std::string& text) {
  const std::size_t b = text.find_first_not_of(" \t\r\n");
  // Empty or all-blank text has no token. Leaving here also keeps npos from being used as a start
  // position in the substr call below.
  if (b == std::string::npos) return 0;
  // The opening parenthesis ends the token as well as white space does, so "12(abc)" reads like
  // "12 (abc)". When no delimiter follows, find_first_of gives npos, and the minimum turns that
  // into the text's length.
  const std::size_t e = std::min(text.find_first_of(" \t\r\n(", b), text.size());
  double v = 0.0;
  int key = 0;
  // The order matters: the range check runs only after the parse has succeeded and v holds a real
  // value. Rounding down comes before the check, so a value of 12.7 counts as 12, while 0.9
  // becomes 0 and cannot yield a key.
  if (ParseFileNumber(std::string_view(text).substr(b, e - b), v) != NumberFault::None ||
      CheckFileInteger(std::floor(v), 1, 1000000, key) != NumberFault::None)
    return 0;
  return key;
}

// Returns a string literal, so the pointer stays valid and must not be freed. The wording is kept
// apart from ModelKeyTable, so a new model needs an entry in both places; currently every key in
// that table has a question here.
const char* ModelSwitchQuestion(int key) {
  static const std::pair<int, const char*> questions[] = {
      {moteoctkey, "switch to monomer-tetramer-octamer self-association model?"},
      {moditekey, "switch to monomer-dimer-tetramer self-association model?"},
      {monmkey, "switch to monomer-'n-mer'-'m-mer' self-association model?"},
      {monkey, "switch to monomer-'n-mer' self-association model?"},
      {iasinglekey, "switch to single species of associating system model?"},
      {cfkey, "switch to single species conformational change model?"},
      {modikey, "switch to monomer-dimer self-association model?"},
      {motrikey, "switch to monomer-trimer self-association model?"},
      {isodeskey, "switch to 2step isodesmic self-association model?"},
      {abckey, "switch to A+B<->C hetero-association model?"},
      {abcsaltkey, "switch to A + B <-> AB Hetero-Association Global Linked Co-Solvent Analysis"},
      {abctempkey,
       "switch to A + B <-> AB Hetero-Association Global Temperature Variation Analysis?"},
      {abctempphbufkey, "switch to A + B <-> AB Hetero-Association Global Proton Linkage Analysis?"},
      {abcbufkey, "switch to A + B <-> AB Hetero-Association Global Buffer Ionization Analysis?"},
      {abctriplkey, "switch to A+B+C<->AB+C<->AC+B<->ABC triple complex model?"},
      {abcdquadkey,
       "switch to (A + B + C + D) <-> (A+B)+(C+D) <-> (D+A) + (B+C) <-> (ABC)+D <->... <-> ABCD "
       "quad ring model?"},
      {abbctriplkey, "switch to A+B+B+C<->BABC triple complex multi-site model?"},
      {abbcctriplkey, "switch to A+B+B+C+C<->CBABC triple complex multi-site model?"},
      {abtrimerkey, "switch to A+B+B+B <->...<->ABBB symmetric three site model?"},
      {abcckey, "switch to A+B+B<->AB+B<->ABB hetero-association model?"},
      {aabcckey, "switch to mixed A<->A2, A+B<->AB, A2+B<->AAB, A2+2B<->A2BB model?"},
      {aabbcckey,
       "switch to mixed A<->A2, B<->B2, A+B<->AB, A+B2<->ABB, A2+B<->AAB, A2+2B<->A2BB model?"},
      {aabbcchhkey, "switch to mixed A<->A2, B<->B2, A+B<->AB, AB+AB<->(AB)2 model?"},
      {hybkey, "switch to hybrid discrete/c(s) model?"},
      {hybkeyglob, "switch to global hybrid discrete/c(s) model?"},
      {discdistMBkey, "switch to discrete distribution model?"},
      {specieskey, "switch to non-interacting species model?"},
      {velboundkey, "switch to empirical boundary shape model?"},
      {speciesMBkey, "switch to non-interacting species with MB model?"},
      {nonideal1key, "switch to non-ideal sedimentation model?"},
      {multiwl1key, "switch to multi-wavelength sedimentation velocity mode?"},
      {multiwl2key, "switch to multi-wavelength sedimentation velocity mode?"},
      {multiwl3key, "switch to multi-wavelength sedimentation velocity mode?"},
      {flomonochrkey, "switch to monochrome multi-component flo SV model?"},
      {abctriplcompkey, "switch to A+B+C<->AB+C<->AC+B competition model?"},
      {abbctriplcompkey, "switch to A+B+C<->...<->BAB+C<->A+BCB twosite competition model?"},
      {abbctriplcompMacrokey,
       "switch to A+B+C<->...<->BAB+C<->A+BCB macroscopic twosite competition model?"},
      {abbcctriplcomp2key,
       "switch to A+2B+2C<->...<->BAB+2C<->CAC+2B twosite competition model?"},
      {abbcindepkey, "switch to A+B+B<->AB+B<->BA+B<->BAB independent twosite model?"},
      {contisdistkey, "switch to continuous c(s) distribution model?"},
      {dist2dsffkey, "switch to 2d size-shape distribution s, f/f0?"},
      {dist2dmffkey, "switch to 2d size-shape distribution M, f/f0?"},
      {dist2dsrkey, "switch to 2d size-shape distribution s, Rh?"},
  };
  // Keys are compared one by one, so the order of the entries has no effect as long as each key
  // appears once.
  for (const auto& q : questions)
    if (q.first == key) return q.second;
  // Null means there is no question for this key; test for it before showing the text or making a
  // string from it.
  return nullptr;
}
