// The eleven user preferences kept in "talvornparams.ini" (one number per line) and the folder
// of the last file dialog kept in "zerevori.ini".
#pragma once

#include <string>
#include <vector>

#include "shell/settings.h"  // the preference values

constexpr int nINIPARS = 11;  // values the preferences file must hold

// Bounds of the numeric preferences, for the file and the commands alike.
// Threads: 1 to four times the hardware threads (at least 4).
int MaxThreadCount();
// The thread count of a number: its floor, held to 1..MaxThreadCount().
int BoundedThreadCount(double v);
// Points of a pretty curve: 1 to kMaxPrettyPoints.
constexpr double kMaxPrettyPoints = 1000.0;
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
