// The settings and path globals that every subsystem reads: the program's folders and settings
// files, the start-up arguments, and the user preferences of "talvornparams.ini". A leaf:
// it includes nothing of the system, so reading a setting drags in no window or command code.
// The shell defines and maintains them (shell/paths.h, shell/preferences.h).
#pragma once

#include <string>

// Path buffers of 260 characters, each a folder ending in '/' or a full file name.
constexpr int TALVORN_MAXPATH = 260;
extern char TALVORNPATH[TALVORN_MAXPATH];        // program folder
extern char TEMPPATH[TALVORN_MAXPATH];           // work folder: TALVORNPATH + "temp/"
extern char INIPARAMSFILE[TALVORN_MAXPATH];      // "talvornparams.ini"
extern char INILAMMPREFSFILE[TALVORN_MAXPATH];   // "talvornlammparams.ini"
extern char OLDDIRSTORAGEFILE[TALVORN_MAXPATH];  // "zerevori.ini"
extern char COVARFILE[TALVORN_MAXPATH];          // work folder + "covarmatrix.txt"
extern char RESULTSFILE2D[TALVORN_MAXPATH];      // "results.2ddat"
extern char GRIDFILE2D[TALVORN_MAXPATH];         // "grid.2ddat"
extern char TEMPFILENAME[TALVORN_MAXPATH];       // last name made by MakeTempName

// The configuration or experiment file named on the command line (whole path, never cut).
extern std::string StartupConfig;
extern std::string StartupXP;
extern bool bStartupConfigKnown;
extern bool bStartupXPKnown;
// Set when any argument is given: the experiment loader then draws no per-file progress bar
// until "Read Configuration From File" has run once.
extern bool bSuppressLoadingProgress;
extern int tempfilenb;  // counter of MakeTempName

// The user preferences, by their position in "talvornparams.ini".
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

// No partial-specific-volume question after the next load (cleared for a start-up experiment).
extern bool bDontAskVBar20;
