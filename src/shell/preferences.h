// The eleven user preferences kept in "talvornparams.ini" (one number per line) and the folder
// of the last file dialog kept in "zerevori.ini".
#pragma once

#include <string>
#include <vector>

constexpr int nINIPARS = 11;  // values the preferences file must hold

// Position 0: the disclaimer was accepted.
extern bool bDisclaimerYes;
// True when no preferences file was found (first start); the first paint then shows the
// disclaimer lines.
extern bool bFirstTimeStartUp;
// Position 1: compute with worker threads, and how many (never below 1).
extern bool bWITHMULTITHREAD;
extern int iNUMBEROFTHREADS;
extern int iNUMBEROFLAMMTHREADS;
// Position 3: optimizer (1 simplex, 2 simulated annealing, 3 Marquardt-Levenberg).
extern bool bSimAnnealMin;
extern bool bMarquardLevenbergMin;
// Position 4: concentration-entry and link buttons instead of the question sequence.
extern bool bAlwaysConcLinkButtonEntry;
// Position 5: thin the display of interference velocity data to every DILUTEDISPLAYEVERYNTH-th
// scan and point.
extern bool bShowOnly3rdIFPoint;
extern int DILUTEDISPLAYEVERYNTH;
// Position 6: force a single interpolated pretty isotherm curve.
extern bool bSHOWISOTHERMSINGLEPRETTYCURVE;
// Position 7: points of the pretty isotherm curves (1..1000).
extern int NPRETTY;
// Position 8: extrapolation factor of the pretty curves (whole number, at least 1).
extern float PRETTYDIST;
// Position 9: F statistics after the 1992 Eq. 5 convention.
extern bool bAlternateFStatistics;
// Position 10: check scan time stamps automatically, and the correction-factor threshold.
extern bool bAlwaysCheckFileTimestamp;
extern double TIMESTAMPTHRESHOLD;

// Bounds of the numeric preferences, for the file and the commands alike.
// Threads: 1 to four times the hardware threads (at least 4).
int MaxThreadCount();
// The thread count of a number: its floor, held to 1..MaxThreadCount().
int BoundedThreadCount(double v);
constexpr double kMaxPrettyDist = 1.0e6;
// PRETTYDIST of a number: its floor, held to 1..kMaxPrettyDist.
float BoundedPrettyDist(double v);
// Time-stamp threshold ratio: 0 to kMaxTimestampThreshold, so that its stored form fits.
constexpr double kMaxTimestampThreshold = 1000.0;
double BoundedTimestampThreshold(double t);

// The numbers of a preferences file: one per line, the first number of each line; reading
// stops at the first line that does not start with a number.
std::vector<double> ParseIniNumbers(const std::string& text);
// The eleven lines the whole-file writer produces from the globals.
std::string FormatIniParams();

// Reads the preferences; false (defaults kept) when the file is missing or holds fewer than 11
// values. A changed optimizer selection is written back at once.
bool LoadIniParams();
// Writes the whole file from the globals; reports a failure ("ERROR") and returns false.
bool WriteIniParams();
// Replaces the value at `position` (0-based) and writes every value back with "%f"; false,
// leaving the file alone, when it is missing or too short.
bool ChangeIniParams(int position, int value);

// The last-folder file. `bmultifiles`: 0 folder of `filename`; 1 `filename` names a folder
// (multiple selection) and is kept whole; 2 the name up to its first blank is appended.
void SaveOldDirFile(const char* filename, int bmultifiles);
// Sets `folder` to the stored folder (ending in '/'); unchanged when there is none.
void LoadOldDirFile(std::string& folder);
