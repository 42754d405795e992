// The parameter store: one list below defines every global with its start value and builds the
// parameter row table from the same entries, so the two can never disagree.
#include "parameters/globalparams.h"

#include <cstring>
#include <string>

#include "kit/nrutil.h"
#include "parameters/externdimer.h"

// Owner groups (model flag names).
#define ITC4 "bHetABCGlobalITCSalt bHetABCGlobalITCTemp bHetABCGlobalITCTempPHBuffer bHetABCGlobalITCBuffer "
// Adjacent string literals join into one, so a group is a single blank-separated list of flag
// names. The blank at the end of each group matters: without it the last name here and the first
// name of THREE in ALLHET would fuse into one word, and ParameterOwnedBy would find neither.
#define HETAB "bHetABC bHetABC2Site bHetABTrimer bHetAABC2Site bHetAABBCC2Site bHetAABBCCHomoHetero " ITC4
// HETAB less bHetABTrimer. It serves logHetkoff2, because the trimer model has a row of its own
// for that quantity, logHetkoff2trimer; a name added to HETAB usually has to be added here too.
#define HETAB_NOTRIMER "bHetABC bHetABC2Site bHetAABC2Site bHetAABBCC2Site bHetAABBCCHomoHetero " ITC4
#define THREE "bHetABCTriple bHetABC_comp "
// Kept apart from FOUR because several Aniso rows name these three models without bHetABBCCTriple.
// A name added here also reaches FOUR, TWOSITE6 and ALLHET.
#define COMP3 "bHetABC2Site_comp bHetABC2Site_compMACRO bHetABC2Site_comp2 "
#define FOUR "bHetABBCCTriple " COMP3
// Nested through FOUR and COMP3, which gives six names: two written here, one from FOUR and three
// from COMP3.
#define TWOSITE6 "bHetABBCTriple bHetABC2Site_indep " FOUR
#define QUAD "bQuadABCD "
// Has to stay a list of whole names: bMonoDimer is also the beginning of bMonoDimerTetramer in
// T148, and only the blanks around a name tell the two apart in a search.
#define MD "bMonoDimer bConfChangeKin "
#define T148 "bMonoTetraOctamer bMonoDimerTetramer bMonoMmerNmer "
// Takes in MD and T148, so rows marked SELF apply to those models as well. ALLHET does not include
// it, which is why rows shared by both families, such as IncompetentFractA, list ALLHET SELF.
#define SELF MD "bMonoTrimer bHomoNAssoc " T148 "b2StepIsodesmic "
// Carrying bSpeciesAnalysis has an effect beyond ownership: RestoreModelStartValues passes over
// such rows. Using this group on a new row therefore also exempts that row from the restore.
#define SPECIES "bSpeciesAnalysis bVelBoundSlope bSpeciesMassBalance bDiscreteDistribution "
// HETAB already brings in ITC4, so the ITC models are covered here without being named again.
#define ALLHET HETAB THREE TWOSITE6 QUAD

using PG = ParamGate;

// F: float with its own int flag Vary<flag>; FS: float floated by a flag defined elsewhere;
// F0: float without a flag; FB: float with a bool flag; D0/DB: double without / with a bool
// flag; I0: int without a flag; B0: bool option.
#define PARAMETER_LIST(F, FS, F0, FB, D0, DB, I0, B0)                                           \
  F(AssocMassA, 30000, VaryMassA, 0, "g/mol", PG::Mass, ALLHET "bIASingleSpec " SELF)            \
  F(AssocMassB, 45000, VaryMassB, 0, "g/mol", PG::Mass, ALLHET)                                  \
  F(AssocMassC, 30000, VaryMassC, 0, "g/mol", PG::Mass, THREE TWOSITE6 QUAD)                     \
  F(AssocMassD, 10000, VaryMassD, 0, "g/mol", PG::Mass, QUAD)                                    \
  F(SHetA, 3.5, VarySHetA, 0, "S", PG::SValue, ALLHET)                                           \
  F(SHetB, 5, VarySHetB, 0, "S", PG::SValue, ALLHET)                                             \
  F(SHetC, 5, VarySHetC, 0, "S", PG::SValue, THREE TWOSITE6 QUAD)                                \
  F(SHetD, 0, VarySHetD, 0, "S", PG::SValue, QUAD)                                               \
  F(IncompetentFractA, 0, VaryIncompetentFractA, 0, "", PG::None, ALLHET SELF)                   \
  F(IncompetentFractB, 0, VaryIncompetentFractB, 0, "", PG::None, ALLHET)                        \
  F(IncompetentFractC, 0, VaryIncompetentFractC, 0, "", PG::None, THREE TWOSITE6 QUAD)           \
  F(IncompetentFractD, 0, VaryIncompetentFractD, 0, "", PG::None, QUAD)                          \
  F(CtotHetA, 1e-6, VaryCtotHetA, 0, "M", PG::None, ALLHET)                                      \
  F(CtotHetB, 1e-6, VaryCtotHetB, 0, "M", PG::None, ALLHET)                                      \
  F(CtotHetC, 1e-6, VaryCtotHetC, 0, "M", PG::None, THREE TWOSITE6 QUAD)                         \
  F(CtotHetD, 0, VaryCtotHetD, 0, "M", PG::None, QUAD)                                           \
  F(logHetKa, 6, VarylogHetKa, 1, "log10 M^-1", PG::None, ALLHET)                                \
  F(logHetkoff, -1, VarylogHetkoff, 0, "log10 1/s", PG::Koff, HETAB THREE SELF)                  \
  F(SHetAB, 6.5, VarySHetAB, 0, "S", PG::SValue, HETAB THREE QUAD)                               \
  F(HetEnthalpyAB, -10, VaryHetEnthalpyAB, 0, "kcal/mol", PG::Enthalpy, ALLHET)                  \
  F(logKa2Ka1ratio, -0.60206, VarylogKa2Ka1ratio, 0, "log10", PG::None,                          \
    "bHetABC2Site bHetAABC2Site bHetAABBCC2Site bHetAABBCCHomoHetero")                           \
  F(logHetkoff2, 0.30103, VarylogHetkoff2, 0, "log10", PG::Koff, HETAB_NOTRIMER T148)            \
  F(SHetABB, 7.8, VarySHetABB, 0, "S", PG::SValue,                                               \
    "bHetABC2Site bHetABTrimer bHetAABBCC2Site " TWOSITE6)                                       \
  F(HetEnthalpyABB, -10, VaryHetEnthalpyABB, 0, "kcal/mol", PG::Enthalpy, HETAB TWOSITE6)       \
  FS(logKa2Ka1ratiotrimer, -0.4771, VarylogKa2Ka1ratio, "log10", PG::None, "bHetABTrimer")       \
  FS(logHetkoff2trimer, 0.30103, VarylogHetkoff2, "log10", PG::Koff, "bHetABTrimer")             \
  F(logKa3Ka1ratio, -0.9542, VarylogKa3Ka1ratio, 0, "log10", PG::None, "bHetABTrimer")           \
  F(logHetkoff3, 0.4771, VarylogHetkoff3, 0, "log10", PG::Koff, "bHetABTrimer")                  \
  F(SHetABBB, 5, VarySHetABBB, 0, "S", PG::SValue, "bHetABTrimer")                               \
  F(HetEnthalpyABBB, -10, VaryHetEnthalpyABBB, 0, "kcal/mol", PG::Enthalpy, "bHetABTrimer")      \
  F(logHetKaA2, 0.30103, VarylogHetKaA2, 0, "log10", PG::None, "bHetAABC2Site bHetAABBCC2Site")  \
  F(logHetKaAMoDi, 5, VarylogHetKaAMoDi, 0, "log10 M^-1", PG::None,                              \
    "bHetAABC2Site bHetAABBCC2Site bHetAABBCCHomoHetero")                                        \
  F(logHetKaB2, 0.30103, VarylogHetKaB2, 0, "log10", PG::None, "bHetAABBCC2Site")                \
  F(logHetKaBMoDi, 5, VarylogHetKaBMoDi, 0, "log10 M^-1", PG::None,                              \
    "bHetAABBCC2Site bHetAABBCCHomoHetero")                                                      \
  F(SHetAA, 3, VarySHetAA, 0, "S", PG::SValue, "bHetAABC2Site bHetAABBCC2Site bHetAABBCCHomoHetero") \
  F(SHetBB, 4.5, VarySHetBB, 0, "S", PG::SValue, "bHetAABBCC2Site bHetAABBCCHomoHetero")         \
  F(SHetAAB, 4.5, VarySHetAAB, 0, "S", PG::SValue, "bHetAABC2Site bHetAABBCC2Site")              \
  F(SHetAABB, 6, VarySHetAABB, 0, "S", PG::SValue,                                               \
    "bHetAABC2Site bHetAABBCC2Site bHetAABBCCHomoHetero")                                        \
  F(HetEnthalpyAA, -10, VaryHetEnthalpyAA, 0, "kcal/mol", PG::Enthalpy, HETAB)                   \
  F(HetEnthalpyBB, -10, VaryHetEnthalpyBB, 0, "kcal/mol", PG::Enthalpy, HETAB)                   \
  F(HetEnthalpyAAB, -10, VaryHetEnthalpyAAB, 0, "kcal/mol", PG::Enthalpy, HETAB)                 \
  F(HetEnthalpyAABB, -10, VaryHetEnthalpyAABB, 0, "kcal/mol", PG::Enthalpy, HETAB)               \
  F0(logKb2b1ratio, 2 * 0.30103f + -0.60206f + 5.0f - 2 * 0.30103f - 5.0f, "log10", PG::None,    \
     "bHetAABBCC2Site")                                                                          \
  B0(bHetAABBCC2SiteClosure, true, "bHetAABBCC2Site")                                            \
  F(SHetAC, 6, VarySHetAC, 0, "S", PG::SValue, THREE "bHetABBCTriple bHetABC2Site_indep")        \
  F(logHetKAC, 5, VarylogHetKAC, 0, "log10 M^-1", PG::None, THREE "bHetABBCTriple bHetABC2Site_indep") \
  F(HetEnthalpyAC, -2, VaryHetEnthalpyAC, 0, "kcal/mol", PG::Enthalpy,                           \
    THREE "bHetABBCTriple bHetABC2Site_indep")                                                   \
  F(logHetkoffAC, 0, VarylogHetkoffAC, 0, "log10 1/s", PG::Koff, THREE)                          \
  F(SHetABC, 10, VarySHetABC, 0, "S", PG::SValue, THREE TWOSITE6 QUAD)                           \
  F(logHetABCcoop, 1, VarylogHetABCcoop, 0, "log10", PG::None, THREE QUAD)                       \
  F(HetEnthalpyddABC, 0, VaryHetEnthalpyddABC, 3, "kcal/mol", PG::Enthalpy, THREE TWOSITE6 QUAD) \
  F(logHetkoffABCdissoCcoop, 1, VarylogHetkoffABCdissoCcoop, 0, "log10", PG::Koff, THREE)        \
  F(logHetkoffABCdissoBcoop, 1, VarylogHetkoffABCdissoBcoop, 0, "log10", PG::Koff, THREE)        \
  F(logHetKab2Kab, 0, VarylogHetKab2Kab, 0, "log10", PG::None, TWOSITE6)                         \
  F(SHetAB2AB, 1, VarySHetAB2AB, 0, "ratio", PG::SValue, TWOSITE6)                               \
  F(HetEnthalpyAB2AB, 1, VaryHetEnthalpyAB2AB, 0, "ratio", PG::Enthalpy, TWOSITE6)               \
  F(logCoopAB12, -0.6021, VarylogCoopAB12, 0, "log10", PG::None, TWOSITE6)                       \
  F(logHetAB1Ccoop, 0, VarylogHetAB1Ccoop, 0, "log10", PG::None, TWOSITE6)                       \
  F(logHetAB2Ccoop, 0, VarylogHetAB2Ccoop, 0, "log10", PG::None, TWOSITE6)                       \
  F(SHetAB2Cratio, 1, VarySHetAB2Cratio, 0, "ratio", PG::SValue, TWOSITE6)                       \
  F(HetEnthalphyAB2Cratio, 1, VaryHetEnthalphyAB2Cratio, 0, "ratio", PG::Enthalpy, TWOSITE6)     \
  F(HetBABCCoop, -0.6021, VaryHetBABCCoop, 0, "log10", PG::None, TWOSITE6)                       \
  F(SHetBABC, 8, VarySHetBABC, 0, "S", PG::SValue, TWOSITE6)                                     \
  F(HetEnthalpyBABC, 0, VaryHetEnthalpyBABC, 0, "kcal/mol", PG::Enthalpy, TWOSITE6)              \
  F(logHetKBC, 5, VarylogHetKBC, 0, "log10 M^-1", PG::None, FOUR QUAD)                           \
  F(SHetBC, 4, VarySHetBC, 0, "S", PG::SValue, FOUR QUAD)                                        \
  F(HetEnthalpyBC, -10, VaryHetEnthalpyBC, 0, "kcal/mol", PG::Enthalpy, FOUR QUAD)               \
  F(HetCBABCoop, 0, VaryHetCBABCoop, 0, "log10", PG::None, FOUR)                                 \
  F(RSHetCBAB, 1, VarySHetCBAB, 0, "ratio", PG::SValue, FOUR)                                    \
  F(HetEnthalpyCBABratio, 1, VaryHetEnthalpyCBAB, 0, "ratio", PG::Enthalpy, FOUR)                \
  F(HetCBABCCoop, 0, VaryHetCBABCCoop, 0, "log10", PG::None, FOUR)                               \
  F(SHetCBABC, 10, VarySHetCBABC, 0, "S", PG::SValue, FOUR)                                      \
  F(HetEnthalpydCBABC, 1, VaryHetEnthalpydCBABC, 0, "kcal/mol", PG::Enthalpy, FOUR)              \
  F(logHetKCD, 0, VarylogHetKCD, 0, "log10 M^-1", PG::None, QUAD)                                \
  F(HetEnthalpyCD, 0, VaryHetEnthalpyCD, 0, "kcal/mol", PG::Enthalpy, QUAD)                      \
  F(SHetCD, 0, VarySHetCD, 0, "S", PG::SValue, QUAD)                                             \
  F(logHetKDA, 0, VarylogHetKDA, 0, "log10 M^-1", PG::None, QUAD)                                \
  F(HetEnthalpyDA, 0, VaryHetEnthalpyDA, 0, "kcal/mol", PG::Enthalpy, QUAD)                      \
  F(SHetDA, 0, VarySHetDA, 0, "S", PG::SValue, QUAD)                                             \
  F(logHetBCDcoop, 0, VarylogHetBCDcoop, 0, "log10", PG::None, QUAD)                             \
  F(HetEnthalpyddBCD, 0, VaryHetEnthalpyddBCD, 0, "kcal/mol", PG::Enthalpy, QUAD)                \
  F(SHetBCD, 0, VarySHetBCD, 0, "S", PG::SValue, QUAD)                                           \
  F(logHetCDAcoop, 0, VarylogHetCDAcoop, 0, "log10", PG::None, QUAD)                             \
  F(HetEnthalpyddCDA, 0, VaryHetEnthalpyddCDA, 0, "kcal/mol", PG::Enthalpy, QUAD)                \
  F(SHetCDA, 0, VarySHetCDA, 0, "S", PG::SValue, QUAD)                                           \
  F(logHetDABcoop, 0, VarylogHetDABcoop, 0, "log10", PG::None, QUAD)                             \
  F(HetEnthalpyddDAB, 0, VaryHetEnthalpyddDAB, 0, "kcal/mol", PG::Enthalpy, QUAD)                \
  F(SHetDAB, 0, VarySHetDAB, 0, "S", PG::SValue, QUAD)                                           \
  F(logHetABCDcoop, 0, VarylogHetABCDcoop, 0, "log10", PG::None, QUAD)                           \
  F(HetEnthalpyddABCD, 0, VaryHetEnthalpyddABCD, 0, "kcal/mol", PG::Enthalpy, QUAD)              \
  F(SHetABCD, 0, VarySHetABCD, 0, "S", PG::SValue, QUAD)                                         \
  B0(bABCDEnergyTot, false, QUAD)                                                                \
  F(logKaMoDi, 5, VarylogKaMoDi, 1, "log10 M^-1", PG::None, MD "bMonoTrimer")                    \
  F(SedCoeffMo, 6, VarySedMo, 1, "S", PG::SValue, "bIASingleSpec " MD "bMonoTrimer bHomoNAssoc") \
  F(SedCoeffDi, 10, VarySedDi, 1, "S", PG::SValue, MD "bMonoTrimer bHomoNAssoc")                 \
  F(logKaMoTe148, 3.155, VarylogKaMoTe148, 0, "log10", PG::None, T148)                           \
  F(logKaMoOct148, 7.4048, VarylogKaMoOct148, 0, "log10", PG::None, T148)                        \
  F(SedCoeffMo148, 2.2, VarySedMo148, 0, "S", PG::SValue, T148)                                  \
  F(SedCoeffTe148, 6.03, VarySedTe148, 0, "S", PG::SValue, T148)                                 \
  F(SedCoeffOct148, 9.06, VarySedOct148, 0, "S", PG::SValue, T148)                               \
  B0(Vary148SecondStepDiff, false, T148)                                                         \
  F0(MoMNassocM, 3, "", PG::None, "bMonoMmerNmer")                                               \
  F0(MoMNassocN, 6, "", PG::None, "bMonoMmerNmer")                                               \
  I0(ihomoassocn, 2, "bHomoNAssoc")                                                              \
  F(HomoAssocKa, 5, VaryHomoAssocKa, 1, "log10", PG::None, "bHomoNAssoc")                        \
  I0(ihomoassocincompn, 1, SELF)                                                                 \
  I0(IsodeFirstStepN, 2, "b2StepIsodesmic")                                                      \
  I0(IsodeAddN, 1, "b2StepIsodesmic")                                                            \
  F(IsodeSedcoeff1, 1, VaryIsodeSedcoeff1, 0, "S", PG::SValue, "b2StepIsodesmic")                \
  F(IsodeSedcoeff2, 2, VaryIsodeSedcoeff2, 0, "S", PG::SValue, "b2StepIsodesmic")                \
  F(IsodeSedcoeffExponent, 0.66666, VaryIsodeSedcoeffExponent, 0, "", PG::SValue, "b2StepIsodesmic") \
  F(logIsodeKStep1, 5, VarylogIsodeKStep1, 0, "log10", PG::None, "b2StepIsodesmic")              \
  F(logIsodeKStep2, 0, VarylogIsodeKStep2, 0, "log10", PG::None, "b2StepIsodesmic")              \
  F(logKa25, 6, VarylogKa25, 0, "log10 M^-1", PG::None, ITC4)                                    \
  F(deltaH25, -10, VarydeltaH25, 0, "kcal/mol", PG::Enthalpy, ITC4)                              \
  F(HeatCapacity25, 0, VaryHeatCapacity25, 0, "kcal/(mol K)", PG::Enthalpy, ITC4)                \
  F0(ITC_REFTEMPERATURE, 25, "C", PG::None, ITC4)                                                \
  F(nlinkedion, 1, Varynlinkedion, 0, "", PG::None, ITC4)                                        \
  F0(ReferenceSaltConc, 100, "", PG::None, ITC4)                                                 \
  F(pKafree, 7, VarypKafree, 0, "", PG::None, ITC4)                                              \
  F(deltapKacomplex_free, 0, VarydeltapKacomplex_free, 0, "", PG::None, ITC4)                    \
  F(deltaHprotonationfree, -5, VarydeltaHprotonationfree, 0, "kcal/mol", PG::Enthalpy, ITC4)     \
  F(deltadeltaHHprotonationcomplex_free, 0, VarydeltadeltaHHprotonationcomplex_free, 0,          \
    "kcal/mol", PG::Enthalpy, ITC4)                                                              \
  F(deltaCpprotonationfree, 0.005, VarydeltaCpprotonationfree, 0, "kcal/(mol K)", PG::Enthalpy, ITC4) \
  F(deltadeltaCpprotonationcomplex_free, 0, VarydeltadeltaCpprotonationcomplex_free, 0,          \
    "kcal/(mol K)", PG::Enthalpy, ITC4)                                                          \
  F(GlobalITCCellConcCorrection, 1, VaryGlobalITCCellConcCorrection, 0, "", PG::None, "")        \
  F(GlobalITCSyringConcCorrection, 1, VaryGlobalITCSyringConcCorrection, 0, "", PG::None, "")    \
  F(AnisoA, 0.3, VaryAnisoA, 0, "", PG::Aniso,                                                   \
    MD "bHetABC bHetABC2Site bHetABC_comp bHetABC2Site_indep " COMP3)                            \
  F(AnisoB, 0.4, VaryAnisoB, 0, "", PG::Aniso, "bHetABC bHetABC2Site bHetABC_comp bHetABC2Site_indep " COMP3) \
  F(AnisoC, 0.2, VaryAnisoC, 0, "", PG::Aniso, "bHetABC_comp " COMP3)                            \
  F(AnisoAA, 0.4, VaryAnisoAA, 0, "", PG::Aniso, MD)                                             \
  F(AnisoAB, 0.5, VaryAnisoAB, 0, "", PG::Aniso, "bHetABC bHetABC2Site bHetABC_comp bHetABC2Site_indep " COMP3) \
  F(AnisoABB, 0.7, VaryAnisoABB, 0, "", PG::Aniso, "bHetABC2Site bHetABC2Site_indep " COMP3)     \
  F(AnisoAC, 0.5, VaryAnisoAC, 0, "", PG::Aniso, "bHetABC_comp")                                 \
  F(AnisoBAABratio, 1, VaryAnisoBAABratio, 0, "ratio", PG::Aniso, "bHetABC2Site_indep " COMP3)   \
  F(AnisoCB, 0.5, VaryAnisoCB, 0, "", PG::Aniso, COMP3)                                          \
  F(AnisoBCCBratio, 1, VaryAnisoBCCBratio, 0, "ratio", PG::Aniso, COMP3)                         \
  F(AnisoBCB, 0.7, VaryAnisoBCB, 0, "", PG::Aniso, COMP3)                                        \
  F(AnisoBAC, 0.8, VaryAnisoBAC, 0, "", PG::Aniso, "bHetABC2Site_comp2")                         \
  F(AnisoCABBACratio, 1, VaryAnisoCABBACratio, 0, "ratio", PG::Aniso, "bHetABC2Site_comp2")      \
  F(EqSecondVirialB, 0, VaryEqSecondVirialB, 0, "ml/g", PG::None, "")                            \
  B0(bWithEqNonIdeality, false, "")                                                              \
  B0(bWithHydrodynamicsdepkd, false, "")                                                         \
  FB(logkcdepsmgml, -2.0458, bFitkcdepsSelfAssoc, "log10 ml/mg", PG::None, "")                   \
  F(kcdeps, -8, Varykcdeps, 0, "log10", PG::SValue, "bNonIdealSedimentation")                    \
  F(kcdepd, -8, Varykcdepd, 0, "log10", PG::None, "bNonIdealSedimentation")                      \
  F(kcdepSedcoeff, 3, VarykcdepSedcoeff, 0, "S", PG::SValue, "bNonIdealSedimentation")           \
  F(kcdepDiffcoeff, 10, VarykcdepDiffcoeff, 0, "1e-7 cm^2/s", PG::None, "bNonIdealSedimentation") \
  B0(bRepulsiveCdep, true, "bNonIdealSedimentation")                                             \
  B0(bWithNonPartiSpec, false, "")                                                               \
  DB(NonPartiMass, 1000, bFitNonPartiMass, "g/mol", PG::Mass, "")                                \
  DB(NonPartiS, 0.5, bFitNonPartiS, "S", PG::SValue, "")                                         \
  DB(NonPartiVbar, 0.73, bFitNonPartiVbar, "ml/g", PG::None, "")                                 \
  DB(CtotHetACorrection, 1.0, bIsoConcCorrectionFitA, "", PG::None, ALLHET)                      \
  DB(CtotHetBCorrection, 1.0, bIsoConcCorrectionFitB, "", PG::None, ALLHET)                      \
  DB(CtotHetCCorrection, 1.0, bIsoConcCorrectionFitC, "", PG::None, THREE QUAD)                  \
  DB(CtotHetDCorrection, 1.0, bIsoConcCorrectionFitD, "", PG::None, QUAD)                        \
  FB(VBAR20, 0.73, bVaryVBAR, "ml/g", PG::None, "")                                              \
  FB(VBAR20alt, 0.73, bVaryVBAR20alt, "ml/g", PG::None, "")                                      \
  B0(bUseVBAR20alt, false, "")                                                                   \
  F0(fVaryVBARSmin, 0, "S", PG::None, "")                                                        \
  F0(fVaryVBARSmax, 100, "S", PG::None, "")                                                      \
  B0(bInvariantParticleVBARoverwrite, false, "")                                                 \
  F0(HDExchangeMax, 1.0155, "", PG::None, "")                                                    \
  F0(HYDRATION, 0.3, "g/g", PG::None, "")                                                        \
  B0(bSedEqMassConservation, false, "")                                                          \
  B0(bConcBMolarRatio, false, HETAB)                                                             \
  D0(VelBoundFraction, 0.8, "", PG::None, "bVelBoundSlope")                                      \
  B0(bFitMandS, true, SPECIES)                                                                   \
  B0(bAutoVaryConc, true, "")                                                                    \
  B0(bConclocal, true, "")

// ---- Definitions --------------------------------------------------------------------------
#define DEF_F(n, v, fl, fv, u, g, o) float n = static_cast<float>(v); int fl = fv;
// Defines the value only. The flag comes from an F entry, as VarylogHetkoff2 does from
// logHetkoff2; defining it here again would be a redefinition error.
#define DEF_FS(n, v, fl, u, g, o) float n = static_cast<float>(v);
#define DEF_F0(n, v, u, g, o) float n = static_cast<float>(v);
// The list has no start value for a bool flag: it begins false here, and ROW_FB records the
// matching 0.
#define DEF_FB(n, v, fl, u, g, o) float n = static_cast<float>(v); bool fl = false;
#define DEF_D0(n, v, u, g, o) double n = v;
// As with FB, the flag begins false and its row holds 0, so a flag that should begin true cannot
// be expressed with this kind of entry.
#define DEF_DB(n, v, fl, u, g, o) double n = v; bool fl = false;
#define DEF_I0(n, v, o) int n = v;
#define DEF_B0(n, v, o) bool n = v;
// The eight macros are matched by position alone. F0 and D0 take the same number of arguments, as
// do FS, FB and DB, and I0 and B0, so swapping two of them here still compiles but gives the
// globals another type. The order must equal the one in PARAMETER_LIST and in the kRows expansion.
// The start values are constants, so these globals hold them before the allocations further down
// run.
PARAMETER_LIST(DEF_F, DEF_FS, DEF_F0, DEF_FB, DEF_D0, DEF_DB, DEF_I0, DEF_B0)

bool bFitNonPartiConc = false;
// From here to the component block the globals stand outside PARAMETER_LIST. They have no row, so
// FindParameterRow returns null for their names and RestoreModelStartValues leaves their values
// alone.
int VarykcdepConcs = 0;
bool bStartupParametersRead = false;
bool bExternDimerIncomp = false;
double ExternDimerSFact = 1.0, ExternDimerDFact = 1.0;

// Not tied to the logarithmic rows with similar names. A restore puts logKaMoDi back to 5 but does
// not touch KaMoDi, so code that reads KaMoDi cannot count on the restore to refresh it.
float KaMoDi = 0, KaMoTe148 = 0, KaMoOct148 = 0, kcs = 0, kcd = 0, kcdepsSelfAssoc = 0;
// The same holds for these: HetEnthalpyABB has a row and goes back to -10, while
// diffHetEnthalpyABB keeps whatever was last stored in it.
float diffHetEnthalpyABB = 0, diffHetEnthalpyAAB = 0, diffHetEnthalpyAABB = 0,
      diffHetEnthalpyABBB = 0;
float DiffcoeffMo = 0, DiffcoeffDi = 0, DiffcoeffMo148 = 0, DiffcoeffTe148 = 0,
      DiffcoeffOct148 = 0;

// The component block is allocated when the program is loaded, before the application object
// exists, in this order, zero-filled and never freed.
int NMAXCOMPONENTS = 4;
// The bounds are inclusive, in the Numerical Recipes manner, so with NMAXCOMPONENTS at 4 the valid
// indexes are 1 to 4 and index 0 is outside the range. The size is taken once at load: raising
// NMAXCOMPONENTS afterwards does not enlarge these arrays. C++ fixes the order of these calls
// within this source only, so a global constructor elsewhere must not assume that the arrays exist
// yet.
int* piComponentExist = ivector(1, NMAXCOMPONENTS);
int* piVaryConc = ivector(1, NMAXCOMPONENTS);
int* piVaryDiffCoeff = ivector(1, NMAXCOMPONENTS);
int* piVarySed = ivector(1, NMAXCOMPONENTS);
// This vector is the nrutil function returning a float pointer, not std::vector. Adding a using
// directive for std here could make the name ambiguous.
float* pfConcentration = vector(1, NMAXCOMPONENTS);
float* pfDiffCoeff = vector(1, NMAXCOMPONENTS);
float* pfSed = vector(1, NMAXCOMPONENTS);

// ---- The row table -----------------------------------------------------------------------
namespace {

// The row stores the address of the global, so readers see its current value, and #n turns the
// identifier into the lookup name. The start value goes through float before it is widened,
// because 0.30103 as a double differs from the rounded float in the global, and comparing the two
// would report a change where there is none. The flag is passed explicitly since its name does not
// always follow from n: SedCoeffMo goes with VarySedMo.
#define ROW_F(n, v, fl, fv, u, g, o) {#n, &n, ParamType::Float, &fl, false, static_cast<double>(static_cast<float>(v)), fv, u, g, o},
// Two rows then point at one flag, as logKa2Ka1ratio and logKa2Ka1ratiotrimer do, so setting it
// through either row changes both. The flag start is fixed at 0 and has to match the F entry that
// defines the flag; on a restore the later row writes last and would win if they differed.
#define ROW_FS(n, v, fl, u, g, o) {#n, &n, ParamType::Float, &fl, false, static_cast<double>(static_cast<float>(v)), 0, u, g, o},
// A null flag pointer marks a value that has no vary flag. Code that follows the pointer must test
// it first, as RestoreModelStartValues does.
#define ROW_F0(n, v, u, g, o) {#n, &n, ParamType::Float, nullptr, false, static_cast<double>(static_cast<float>(v)), 0, u, g, o},
// The true tells readers that the flag is a bool. Without it a restore would store an int through
// the pointer and write past the end of the smaller bool.
#define ROW_FB(n, v, fl, u, g, o) {#n, &n, ParamType::Float, &fl, true, static_cast<double>(static_cast<float>(v)), 0, u, g, o},
// No float cast here: the global is a double, so the literal is kept at full precision and 0.8 is
// the same number in both places.
#define ROW_D0(n, v, u, g, o) {#n, &n, ParamType::Double, nullptr, false, v, 0, u, g, o},
#define ROW_DB(n, v, fl, u, g, o) {#n, &n, ParamType::Double, &fl, true, v, 0, u, g, o},
// I0 and B0 entries carry only name, value and owners, so the unit is left empty and the gate is
// None.
#define ROW_I0(n, v, o) {#n, &n, ParamType::Int, nullptr, false, v, 0, "", ParamGate::None, o},
// A bool start is kept as 1.0 or 0.0 so that one numeric field serves all four types; the restore
// turns it back with a test against zero.
#define ROW_B0(n, v, o) {#n, &n, ParamType::Bool, nullptr, false, (v) ? 1.0 : 0.0, 0, "", ParamGate::None, o},

// The macro order must be the same as in the definitions above, or a row's type tag would no
// longer match the global it points at. The rows are const, but the globals behind their pointers
// are not, and that is what lets the restore write through a const table. Rows stand in list
// order, so inserting an entry shifts the index of those after it.
const ParamRow kRows[] = {PARAMETER_LIST(ROW_F, ROW_FS, ROW_F0, ROW_FB, ROW_D0, ROW_DB, ROW_I0, ROW_B0)};

}  // namespace

// The table has no end marker, so a caller that walks it needs the count. The pointer refers to
// static storage: it stays valid while the program runs and must not be freed.
const ParamRow* ParameterRows(int* count) {
  // The count is optional; a null pointer just skips it. It is computed from the array, so new
  // list entries are included without further edits.
  if (count) *count = static_cast<int>(sizeof kRows / sizeof kRows[0]);
  return kRows;
}

// Walks the table from the start and compares whole names, with case significant. At most one row
// can match, since a name listed twice would define the same global twice and not compile. The
// result points into the table, so it is not the caller's to free.
const ParamRow* FindParameterRow(const char* name) {
  // strcmp must not be given a null pointer, so a null name is answered like an unknown one.
  if (!name) return nullptr;
  for (const ParamRow& r : kRows)
    if (std::strcmp(r.name, name) == 0) return &r;
  // Callers have to handle null: it is the normal result for a global without a row, such as kcs.
  return nullptr;
}

// Reads the global as it stands now, not the start value kept in the row. The type tag alone
// decides how the untyped pointer is read, so it has to match the real type of the global.
double ParameterValue(const ParamRow& row) {
  switch (row.type) {
    // Widening is exact but shows the float's rounding: VBAR20 at its start reads as about
    // 0.73000002 rather than 0.73. Compare the result with row.start, which was rounded the same
    // way, and not with a double literal.
    case ParamType::Float: return *static_cast<const float*>(row.value);
    case ParamType::Double: return *static_cast<const double*>(row.value);
    case ParamType::Int: return *static_cast<const int*>(row.value);
    // Gives the same 1.0 or 0.0 that ROW_B0 stores as start, so the two can be compared directly.
    case ParamType::Bool: return *static_cast<const bool*>(row.value) ? 1.0 : 0.0;
  }
  // Reached only with a type outside the four cases, which none of the ROW macros produces.
  return 0.0;
}

// Matches whole names by putting a blank on both sides of the list and of the flag. A plain search
// for bHetABC would also hit bHetABC2Site in the owners of logKa2Ka1ratio; searching for the name
// with its blanks does not.
bool ParameterOwnedBy(const ParamRow& row, const char* modelFlag) {
  // The empty flag has to be refused here. It would become a search for two blanks, and those
  // occur when a list ending in a group, such as ALLHET, gets its extra blank, so such rows would
  // seem to be owned by a model with no name.
  if (!modelFlag || !*modelFlag) return false;
  // The added blanks let the first and last names match like those in the middle. A row without
  // owners becomes just two blanks, which contain no flag name.
  const std::string owners = std::string(" ") + row.owners + " ";
  return owners.find(std::string(" ") + modelFlag + " ") != std::string::npos;
}

// Resets the rows of all models, not just the one in use, by writing the start values through the
// row pointers, first the value and then its vary flag. Edits the user made to those globals are
// lost, so call it before loading values that should survive. Rows skipped by the test below and
// globals without a row, including the component arrays, keep their contents.
void RestoreModelStartValues() {
  for (const ParamRow& r : kRows) {
    // Rows with no owner are general settings and stay as they are: NonPartiMass set to 500
    // remains 500, while AssocMassA returns to 30000. The second test keeps bFitMandS, the one row
    // that lists bSpeciesAnalysis. VelBoundFraction lists only bVelBoundSlope, so it does go back
    // to 0.8.
    if (!*r.owners || ParameterOwnedBy(r, "bSpeciesAnalysis")) continue;
    switch (r.type) {
      // The cast loses nothing, because the start was already rounded to float when the row was
      // built; the global gets exactly its initial value again.
      case ParamType::Float: *static_cast<float*>(r.value) = static_cast<float>(r.start); break;
      case ParamType::Double: *static_cast<double*>(r.value) = r.start; break;
      // Integer starts such as 2 for ihomoassocn are held exactly in a double, so converting back
      // does not truncate anything.
      case ParamType::Int: *static_cast<int*>(r.value) = static_cast<int>(r.start); break;
      case ParamType::Bool: *static_cast<bool*>(r.value) = r.start != 0.0; break;
    }
    // F0, D0, I0 and B0 rows have no flag, so they are finished once the value is written.
    if (!r.vary) continue;
    // The row holds the flag as a pointer to const, and the cast removes that; the write is valid
    // because the flags themselves are ordinary non-const globals. The two stores must stay
    // separate: int flags may start at values other than 0 and 1, as VaryHetEnthalpyddABC does
    // with 3, and going through bool would reduce that to 1.
    if (r.varyIsBool) *static_cast<bool*>(const_cast<void*>(r.vary)) = r.varyStart != 0;
    else *static_cast<int*>(const_cast<void*>(r.vary)) = r.varyStart;
  }
}
