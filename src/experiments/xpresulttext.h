// The result text beside the experiment panels: sixteen numbered lines (optimizer state, chi
// squares, file name, model lines, the experiment's settings) and the loading-concentration
// lines. It is rebuilt from the current state every time it is drawn; the text is data a test
// can read, drawn apart by the Display/Print operations of CExperiment.
#pragma once

#include <cstdarg>
#include <string>
#include <vector>

class CExperiment;
namespace plat::gdi {
class DC;
}

// Line numbers of the text.
enum XpResultLine {
  kNitLine = 0,      // optimizer state
  kGlobSsrLine = 1,  // global reduced chi-square and constraints
  kSsrLine = 2,      // local rms deviation
  kMWLine = 3,       // experiment file name
  kRunsLine = 4,     // vbar, titration mode, discrimination or anisotropy
  kDLine = 5,        // model line D
  kSLine = 6,        // model line S
  kCLine = 7,        // model line C
  kCfacLine = 8,     // coefficients and ITC concentrations
  kBaLine = 9,       // baseline
  kC2Line = 10,      // temperature and buffer
  kRLine = 11,       // fit range
  kMLine = 12,       // meniscus or ITC incompetent fractions
  kBLine = 13,       // bottom or ITC linkage values
  kSimInfoLine = 14, // Lamm-solver grid
  kNPartiLine = 15,  // non-participating species
  kResultLines = 16
};

struct XpResultText {
  std::string line[kResultLines];
  // The loading-concentration lines: one line at position 16, or one per scan f at 15 + f.
  std::vector<std::string> conc;
  bool concPerScan = false;
  void Clear() {
    for (std::string& l : line) l.clear();
    conc.clear();
    concPerScan = false;
  }
};

// The text of the experiment built last (the builders overwrite it).
extern XpResultText XpResult;

// Line pitch of the screen text in logical units (the printed text uses half of it).
constexpr int VerticalLineDist = 20;

// printf into a string of any length.
std::string XpFormat(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void XpAppendf(std::string& s, const char* fmt, ...) __attribute__((format(printf, 2, 3)));

// The experiment's file name as line 3 shows it: the name part, ".xp" unless the name ends in
// an extension of one character after a full stop, shortened beyond 35 characters.
std::string XpResultFileName(const char* experimentFileName);

// "default noise N" when the noise that weights e was never set (its type's default), what a
// noise of 0 means (weighted 1) when it has none, and a noise far below the rmsd of its
// residuals with the rmsd (a thousandth of it or less), else empty: the result text's note.
std::string XpNoiseNote(const CExperiment& e);
// The global result line's word on experiments without a noise (0: weighted 1, so that the
// "red chisq" holds their rmsd squared), or "".
std::string GlobalNoiseNote();

// The model lines (D, S, C and the anisotropy line) of the current model for experiment e.
void XpMakeModelLines(const CExperiment& e, XpResultText& t);

// The screen drawing of experiment e's result text on a DC mapped onto the 1400 × 1000 space
// (the global text of experiment 1, the local text of the others, with its labels): the area
// of what was drawn at a line's place before is erased first.
void DrawGlobalResultText(CExperiment& e, plat::gdi::DC& dc);
void DrawLocalResultText(CExperiment& e, plat::gdi::DC& dc);
