// The ITC design tool: simulated ITC experiments, tables and whole configurations made from
// template set-ups; series of them over grids of cell concentrations; the serial confidence
// analysis of a series and its colour map. Runs on the user-interface thread inside its commands.
#pragma once

#include <string>

class CExperiment;
class ZEZIWindow;

// Makes the configuration file `path` the current one: path, caption, folder (remembered).
void MakeITCDesignConfigCurrent(ZEZIWindow* pWind, const std::string& path);

// A template: an ITC set-up without data (syringe 100 µM, cell 10 µM in 1400 µl, A into B,
// noise 100, baseline varied, 25 °C). The caller owns it.
CExperiment* NewITCTemplateExperiment();

// The loaded experiments removed and the configuration unknown: the generated configuration
// takes their place once its questions are answered (a Cancel before keeps them).
void ClearForGeneratedITCConfig(ZEZIWindow* pWind);
// One configuration, interactively (save dialog, counts, experiment and parameter dialogs).
void GenerateITCConfig(ZEZIWindow* pWind);
// A series of configurations over one or two cell-concentration grids, interactively.
void GenerateITCConfigSeries(ZEZIWindow* pWind);

// The configuration of templates 1..nxps at savepath (dir/name.ext), made as
// dir/name.ext/name.ext; savepath receives that path (buffer of 260 characters). With bremoveall
// the configuration is unloaded after it was made. False when an experiment was not made or the
// configuration folder could not be created.
bool MakeSimulatedITCconfigFromScratch(bool bremoveall, ZEZIWindow* pWind, char* savepath,
                                       int nxps, CExperiment** pParameterTemplatesXP,
                                       float* pfninj, float* pinjvol);
// The experiment file savepath (dir/T.xp, with its table in dir/_T.xp/) of one simulated
// titration; loaded unless bdontdisplaydata; its dialog shown unless bsilent.
bool MakeSimulatedITCxpFromScratch(bool bsilent, bool bdontdisplaydata, ZEZIWindow* pWind,
                                   char* savepath, CExperiment* pParameterTemplateXP, float fninj,
                                   float injvol);
// The table dir/T.dat of one simulated titration (heats of the current model plus the template's
// noise); savepath receives its path. False when the collection has no free slot or the table
// could not be written.
bool MakeSimulatedITCdatFromScratch(ZEZIWindow* pWind, char* savepath,
                                    CExperiment* pParameterTemplateXP, float fninj, float injvol);

// The serial confidence analysis of the current series (or of a list read from disk), and the
// map rebuilt from a series' results file.
void RunSerialAnalysis(ZEZIWindow* w);
void ShowSerialAnalysisPlot(ZEZIWindow* w);
// The results of a two-dimensional series from its results file (three columns: lower and upper
// limit, width), with the series list beside it (confignamelist.dat and its parameter files):
// the number of results loaded, 0 when nothing could be (said why, except for an empty list).
int ReadSerialResults(const char* resultsfile);

// The serial analysis map of a two-dimensional series, drawn over the whole main window.
void SetupSerialAnalyisPlot(ZEZIWindow* pTWindow);
void CopyParametersToPlot();
void UpdateSerialAnalysisPlot(ZEZIWindow* pTWindow);
