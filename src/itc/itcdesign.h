// The ITC design tool's arithmetic and its series bookkeeping: cell-concentration grids, the
// three syringe rules and the noise model of a simulated series, and the series list (the
// configurations of a series with their cell concentrations) and results store (one confidence
// interval per analysed configuration) with their files. Concentrations in µM, volumes in µl.
#pragma once

#include <string>
#include <vector>

// ---- Series arithmetic ----

// Value i (1..n) of a logarithmic grid from a to b that includes both ends:
// exp(ln a + (ln b − ln a)(i − 1)/(n − 1)); a for n = 1. a and b must be positive.
float ITCDesignGridValue(float a, float b, int n, int i);

// Final molar ratio (titrant over cell after the last injection) for the c value w = c/Kd:
// Rm = 6.4/w^0.2 + 13/w, at least rmmin.
float ITCDesignOptimalRm(float w, float rmmin);

enum class ITCSyringeRule { KdMultiple, OptimalRatio, FixedRatio };

// Syringe concentration of one experiment of cell volume V, n injections of volume v and cell
// concentration c. `r` is the syringe value of the rule (final [titrant]/Kd ratio or
// syringe/cell ratio); kd the reference Kd; rmmin the minimal final molar ratio.
float ITCDesignSyringeConc(ITCSyringeRule rule, float V, float n, float v, float c, float kd,
                           float r, float rmmin);

// Noise of a simulated titration at cell concentration c: √(nc² + (p·c)²).
float ITCDesignNoise(float nc, float p, float c);

// ---- Series list and results store ----

extern int nConfigFileNames;                        // 0 = empty
extern std::vector<std::string> ppConfigFileNames;  // [1..n], entry 0 unused: full paths
extern float* ParamList1;                           // [1..n] cell concentration (first group)
extern float* ParamList2;                           // [1..n] second group (2-d series), or null
extern int nMaxResults;
extern float Param1Min, Param1Max, Param2Min, Param2Max;
extern bool b1dmap, b2dmap;  // dimension of the current series (exactly one set)

extern int nResults;
extern float** ConfigResults;  // [1..nResults][1..2]: lower, upper (not found: ∓1e10)
extern std::string ResultParameterName;

void SetSeriesDimension(int ndim);
void DeleteConfigFileNames();
void AddConfigFileName(const char* newconf, int ndim, float p1, float p2);
// confignamelist.dat, simparam1.dat (and simparam2.dat) in the series folder: the parent of the
// folder of the first configuration. False when the list is empty or a file cannot be written.
bool WriteConfigNamesToListFile();
// Reads a list file and the simparam files beside it (simparam2.dat for a 2-d series); the
// number of configurations, 0 on failure (the list is then empty).
int PopulateConfigNames(const char* listfile);
void ResetConfigResults(const char* parametername);
void AddConfigResult(float lowerlim, float upperlim);
// The series results file: `parametername`.dat in the parent of configfile's folder.
bool WriteResultsToFile(const char* configfile, const char* parametername);

// A parameter name as one file name: separators and characters that a file name cannot hold
// become '_', so that "<name>.dat" stays in the folder it is written to.
std::string ITCDesignFileStem(const std::string& name);
// The folder of a path (no final '/'), and the folder above it.
std::string ITCDesignFolderOf(const std::string& path);
