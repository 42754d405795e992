// The synthetic experiment generator: eight kinds of experiments simulated with the current
// interaction model. A generation prepares a template experiment in a collection slot (the
// simulation conditions), lets the user pick total concentrations (in a concentration-space
// explorer or by prompts), simulates, adds noise, writes the data and experiment files into a
// simulation configuration and loads it.
#pragma once

#include <string>

class ZEZIWindow;
class CExperiment;

extern bool bXPSimStandardParams;  // "Use Simulation Defaults": skip the optional prompts (set)

// ---- generator state ----
// The template of the generation under way (null when idle); it occupies slot iSIMTemplateXP.
extern CExperiment* pSIMParameterTemplateXP;
extern int iSIMTemplateXP;
extern char SimSavePath[260];    // experiment file of the experiment to generate
extern char SimConfigName[260];  // the simulation configuration file
// Holders of one pointer each (allocated on first use, never released): the 1-based molar
// totals of A, B and C along the chosen trajectory, iSIMnpoints entries.
extern float** ppSIMcavecs;
extern float** ppSIMcbvecs;
extern float** ppSIMccvecs;
extern int iSIMnpoints;
extern bool bWithGraphicConcFinish;  // concentrations chosen in the explorer (set)
extern bool bloadsimulatdata;        // load the written experiment and its configuration (set)

// The ITC plan shared with the concentration-space explorers.
extern int SimITCtype;               // titration scheme 1..14 (0: none yet)
extern float SimITCsyringconc;       // molar
extern float SimITCcellconc;         // molar
extern float SimITCInjVols;          // µl per injection
extern int SimITCnInjections;        // 25
extern float SimITCtotinjfraction;   // total injected volume / cell volume (0.25)
extern float SimITCmixcellratio, SimITCmixcellratio2, SimITCmixsyringeratio;

// ---- the eight kinds ----
enum class GeneratorKind { ITC, SE, SVBoundary, SVIsotherm, Anisotropy, Spectroscopy, SurfBind, SurfComp };
// The menu command of a kind: model check, preparation, explorer or prompted concentrations.
void GenerateCommand(ZEZIWindow* pWind, GeneratorKind kind);
// Whether the command of the kind accepts the current model.
bool GeneratorAcceptsModel(GeneratorKind kind);

// ---- preparations and conditions ----
void PrepareSimulationXp();
// `caption` is that of the generation's other boxes (a folder that cannot be made is said under it).
void PrepareConfigPaths(ZEZIWindow* pWind, char* transfersimconfigname, char* transfersavepath,
                        const char* transfername, const char* caption);
void GetSurfBindIsoxpSimulationPrepared(ZEZIWindow* pWind);
void GetSurfCompIsoxpSimulationPrepared(ZEZIWindow* pWind);
void GetSVIsothermSimulationPrepared(ZEZIWindow* pWind);
void GetSESimulationPrepared(ZEZIWindow* pWind);
void GetSVSimulationPrepared(ZEZIWindow* pWind);
void GetAnisoIsoxpSimulationPrepared(ZEZIWindow* pWind);
void GetSpectroscopyIsoxpSimulationPrepared(ZEZIWindow* pWind);
void GetITCxpSimulationPrepared(ZEZIWindow* pWind);
void AfterthoughtPrepareSimulation(ZEZIWindow* pWind, CExperiment* pSimExp);
void TranslateSimITCConditions(CExperiment* pExp);
// The concentrations by prompts; false when one was cancelled.
bool GetSimulationConcentrations(ZEZIWindow* pWind);
// Ends the generation under way without writing (a Cancel, a refusal): the template goes and
// the window is put back as it was before the preparation (configuration path, the loaded
// experiments' file names, no folders made for it).
void AbandonGeneration(ZEZIWindow* pWind);
// After the writing: `kept` (the simulated experiment was written and loaded) keeps what the
// preparation changed; otherwise it is put back as by AbandonGeneration.
void EndPreparation(ZEZIWindow* pWind, bool kept);
// Told by the collection for each experiment it deletes: the template leaving ends the
// generation (no pointer to it is kept, the waiting explorer hands nothing back).
void GeneratorExperimentLeaving(const CExperiment* x);

// The ITC plan from a template (command 579): injection volume, concentrations, optional
// prompts, titration scheme from the template's flags, the pre-formed complex note. False when
// a prompt was cancelled (nothing changed).
bool SetSimITCConditionsFromTemplate(CExperiment* t);
// Volume of each of 25 injections that deliver a third of the cell volume, rounded down to
// 0.1 µl.
float DefaultSimITCInjectionVolume(float cellvolume);
// The scheme (1..14) of the first titration flag set in an experiment, 0 when none.
int SimITCTypeOfFlags(const CExperiment& x);

// Rotor speeds (rpm) of a simulated equilibrium run for species of molar masses mmin..mmax:
// speed 1 puts a bottom-to-meniscus ratio of 7 on mmax, speed 2 a ratio of 10 on mmin, speed 3
// is the first multiple of 1000 rpm whose meniscus depletes mmin to 1 % of its loading (0 when
// none up to 60000).
struct SESpeeds {
  float rpm[4];  // 1..3
};
SESpeeds SESimulationSpeeds(float mmin, float mmax, float meniscus, float bottom,
                            float temperature, float density, float vbar);

// ---- explorer bridges ----
int SetupGraphic2compIsothermConcs(ZEZIWindow* pWind, CExperiment* pSimExp, int* pnpoints,
                                   float** ppA, float** ppB, float** ppC);
int SetupGraphic3compIsothermConcs(ZEZIWindow* pWind, CExperiment* pSimExp, int* pnpoints,
                                   float** ppA, float** ppB, float** ppC);
void CXConcPlaneIsothermFollowUp(ZEZIWindow* pWind, bool withsimulation);
void CXConcVolumeIsothermFollowUp(ZEZIWindow* pWind, bool withsimulation);

// ---- the writers ----
// Simulate, write and load the generation; the template is removed in every case.
void FinishSimulation(ZEZIWindow* pWind);
// Abandon the generation: the template leaves its slot and is deleted.
void FinishWithoutSimulations(ZEZIWindow* pWind);

bool MakeSimulatedSurfBindIsothermxpFromScratch(bool bsilent, bool bdisplaydata, ZEZIWindow* pWind,
                                                char* savepath, CExperiment* pTemplateXP, int itemplate);
bool MakeSimulatedSurfCompIsothermxpFromScratch(bool bsilent, bool bdisplaydata, ZEZIWindow* pWind,
                                                char* savepath, CExperiment* pTemplateXP, int itemplate);
bool MakeSimulatedAnisoIsothermxpFromScratch(bool bsilent, bool bdisplaydata, ZEZIWindow* pWind,
                                             char* savepath, CExperiment* pTemplateXP, int itemplate);
bool MakeSimulatedSpectroscopyIsothermxpFromScratch(bool bsilent, bool bdisplaydata,
                                                    ZEZIWindow* pWind, char* savepath,
                                                    CExperiment* pTemplateXP, int itemplate);
bool MakeSimulatedSVIsothermxpFromScratch(bool bsilent, bool bdisplaydata, ZEZIWindow* pWind,
                                          char* savepath, CExperiment* pTemplateXP, int itemplate);
bool MakeSimulatedSVBoundaryxpFromScratch(bool bsilent, bool bdisplaydata, ZEZIWindow* pWind,
                                          char* savepath, CExperiment* pTemplateXP, int itemplate);
bool MakeSimulatedSExpFromScratch(bool bsilent, bool bdisplaydata, ZEZIWindow* pWind,
                                  char* savepath, CExperiment* pTemplateXP, int itemplate);
// With a null savepath only the titration is computed on the template (false is returned).
bool NewMakeSimulatedITCxpFromScratch(bool bsilent, bool bdisplaydata, ZEZIWindow* pWind,
                                      char* savepath, CExperiment* pTemplateXP, float fninj,
                                      float injvol, int itemplate);

// The text of a surface-binding, surface-competition and SV-isotherm data file of a template
// whose fit (or data) holds the values to write.
std::string SurfBindIsothermText(const CExperiment& t);
std::string SurfCompIsothermText(const CExperiment& t);
std::string SVIsothermText(const CExperiment& t);
