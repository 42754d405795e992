// The configuration file (".talvorn"): a whole analysis in one text file — experiment list,
// v-bar and hydration, 34 solver and fit settings, the model and its parameter file, the link
// tables, the prior file, the spectral links, the parameter bounds and the experiment groups.
//
// Reading parses and checks the whole text first (ParseConfigText) and only then replaces what
// is loaded; writing assembles the text and puts it in place by temp-and-rename.
#pragma once

#include <array>
#include <string>
#include <vector>

// The configuration state.
extern std::string CurrentConfigPath;   // also the window caption; empty when none is current
extern bool bConfigKnown;               // CurrentConfigPath names what is loaded
extern std::string RelativeConfigPath;  // the last current path, kept by ConfigUnknown
extern bool bConfigDirIsRelative;       // the last read met experiment paths relative to it
// One-shot writer modes (the modes of experiment-file copies are in config/ioglobalpar.h).
extern bool bMakeDeepSaveConfig;   // write a new experiment file per experiment and adopt it
extern bool bMakeDeepCopyConfig;   // write a copy of every experiment file, names unchanged
extern bool bCopyRemoveTI;         // the folder copy subtracts the fitted TI and RI noise
extern bool bXPAlreadyInPlace;     // the experiment files already lie beside the configuration
// Whether a configuration's files reach the disk before they replace the old ones (cleared
// around the best-so-far copies of a fit, which flush only now and then).
extern bool bFlushConfigFiles;
// Why the last ReadConfigFromFile returned false (empty when it did not, or when the reader
// already said so).
extern std::string ConfigReadError;

// Side files and folders of the configuration commands.
extern std::string INICONFIGFILE;            // program folder + "talvornstartupconfig.ini"
extern std::string OLDCONFIGDIRSTORAGEFILE;  // program folder + "configdir.ini"
extern std::string DEFAULTTMPCONFIGFILE;     // work folder + "tmpconfig.talvorn"
extern std::string CONFIGDIR;                // folder offered by the configuration dialogs
extern bool bCONFIGDIRknown;
extern std::string CurrentTmpConfigPath;     // the last best-so-far copy
extern std::string NewConfigDestinationPath; // the target of the folder copy
extern bool bCmDeepCopyConfigDontAskFilename;
extern bool bIniResetStartupConfig;          // the first failed start-up read resets silently

constexpr int kConfigSettings = 34;
// The 34 setting lines of the current settings, as a configuration holds them.
std::string ConfigSettingLines();

// A configuration's text, parsed and checked, before anything is applied.
struct ConfigText {
  struct Row {
    int slot = 0;
    int active = 1;
    std::string path;  // as written (separators of either kind)
  };
  struct Bound {
    std::string label;
    float min = 0, max = 0;
    int slot = 0;
  };
  std::string redirect;  // the path of a first line "CALL <path>"; nothing else is parsed then
  std::vector<Row> rows;
  float vbar20 = 0, hydration = 0;
  int nSettings = 0;                           // the count of the "g" line (0: none)
  std::array<double, kConfigSettings + 2> settings{};  // [1..34]; item 1 also in [35]
  int modelKey = 0;
  std::string parFile;
  bool hasLinks = false;
  int linkSlots = 0, linkColumns = 0;
  // Rows 1..min(S, 30): CONCSA, CONCSB, CONCSC, MENBOTS, EXTA, EXTB, EXTC, MWLSET, MWLWL; the
  // columns an older table lacks hold -1 (own slot, or 0 for the multi-signal pair).
  std::vector<std::array<int, 9>> links;
  bool hasPrior = false;
  std::string priorPath;
  bool hasSpectral = false;  // the count line was there
  int spectralCount = 0;
  std::vector<std::array<int, 10>> spectral;  // rows 1..30 when the count is 10
  bool hasBounds = false;
  std::vector<Bound> bounds;  // the well-formed records
  bool boundsOn = false;
  bool hasGroups = false;
  std::vector<std::vector<int>> groups;
  std::vector<std::string> warnings;  // records dropped while parsing
};

// Parses a configuration's text (CR-LF and LF line ends). False with `error` set when a number
// is missing or a section is malformed.
bool ParseConfigText(const std::string& text, ConfigText& c, std::string& error);

// Paths written in a configuration: the folder ends in '/', separators of either kind. A path
// is relative unless it starts with '/' or a drive letter and ':'.
bool ConfigPathIsAbsolute(const std::string& path);
std::string ConfigFolderOf(const std::string& path);  // with trailing '/', "" for a bare name
std::string ConfigNameOf(const std::string& path);    // name and extension
std::string ConfigSlashes(std::string path);          // backslashes turned into '/'
// A path of a configuration file resolved against the configuration's own path: a relative
// path becomes the configuration's folder + its name (any folder in it is dropped) and sets
// `relative`; a path with a drive letter that does not exist here is looked for by its name in
// the configuration's folder.
std::string ResolveConfigPath(const std::string& path, const std::string& configPath,
                              bool* relative);

// The deep-save name of an experiment file: the configuration's folder and name, "_", the
// experiment file's name with the current configuration's name (and one "_") taken off its
// start — or "xp<slot>" when nothing remains — and the experiment file's extension.
std::string DeepSaveName(const std::string& configPath, const std::string& currentConfigPath,
                         const std::string& xpFile, int slot);
// `path`, or, when `used` already holds it, the same name with "_2", "_3"... before the
// extension; the result is added to `used`.
std::string UniqueConfigTarget(const std::string& path, std::vector<std::string>& used);

// Puts a set of files in place (plat::FileSet::Commit); when any could not be written, none is
// replaced and one message names those that failed.
namespace plat {
class FileSet;
}
class ZEZIWindow;
bool CommitConfigFiles(ZEZIWindow* w, plat::FileSet& files, bool flush);

// Numbers written so that they read back to the same float: "%f" when that is exact enough,
// else 9 significant digits.
std::string FormatConfigReal(double v);
