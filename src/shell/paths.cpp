#include "shell/paths.h"

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "config/ioglobalpar.h"
#include "kit/sounds.h"
#include "platform/sys/filefailure.h"
#include "platform/sys/files.h"
#include "platform/ui/ui.h"

char TALVORNPATH[TALVORN_MAXPATH];
char TEMPPATH[TALVORN_MAXPATH];
char INIPARAMSFILE[TALVORN_MAXPATH];
char INILAMMPREFSFILE[TALVORN_MAXPATH];
char OLDDIRSTORAGEFILE[TALVORN_MAXPATH];
char COVARFILE[TALVORN_MAXPATH];
char RESULTSFILE2D[TALVORN_MAXPATH];
char GRIDFILE2D[TALVORN_MAXPATH];
char TEMPFILENAME[TALVORN_MAXPATH];
std::string StartupConfig;
std::string StartupXP;
bool bStartupConfigKnown = false;
bool bStartupXPKnown = false;
bool bSuppressLoadingProgress = false;
int tempfilenb = 0;
// FLUORESCENCESPIKE is defined with the data-file readers (datafiles/xladat.cpp); start-up sets it to 1000.

bool CopyPath(char (&dst)[TALVORN_MAXPATH], const std::string& src) {
  if (src.size() >= TALVORN_MAXPATH) {
    dst[0] = '\0';
    return false;
  }
  std::memcpy(dst, src.c_str(), src.size() + 1);
  return true;
}

bool SetProgramPath(const std::string& programFolder) {
  std::string folder = programFolder;
  if (folder.empty()) folder = "./";
  if (folder.back() != '/') folder += '/';
  // Leave room for the longest fixed name built from it ("temp/covarmatrix.txt" and the like).
  if (folder.size() + 40 >= TALVORN_MAXPATH) {
    TALVORNPATH[0] = '\0';
    return false;
  }
  return CopyPath(TALVORNPATH, folder);
}

void InitializeDirectories() {
  namespace fs = std::filesystem;
  const std::string root = TALVORNPATH;
  const std::string temp = root + "temp";
  CopyPath(TEMPPATH, temp);
  // The program folder itself is made too when it does not exist yet (a fresh TALVORN_HOME);
  // a folder another instance made a moment ago is as good as one made here.
  std::error_code ec;
  fs::create_directories(temp, ec);
  if (!fs::is_directory(temp, ec)) {
    char msg[TALVORN_MAXPATH + 40];
    std::snprintf(msg, sizeof msg, "could not create %s", TEMPPATH);
    plat::MessageBox(plat::FileFailureText(msg, TEMPPATH, plat::FileAccess::MakeFolder, ec), "ERROR", plat::MB_OK,
                     false);
  }
  CopyPath(TEMPPATH, temp + "/");
  plat::SetWorkFolder(TEMPPATH);

  IniModelFileNames();
  IniConfigFileNames();

  SetSoundFilePaths(root);
  CopyPath(RESULTSFILE2D, root + "results.2ddat");
  CopyPath(GRIDFILE2D, root + "grid.2ddat");
  CopyPath(OLDDIRSTORAGEFILE, root + "zerevori.ini");
  CopyPath(INIPARAMSFILE, root + "talvornparams.ini");
  CopyPath(INILAMMPREFSFILE, root + "talvornlammparams.ini");
  CopyPath(COVARFILE, std::string(TEMPPATH) + "covarmatrix.txt");
}

void ParseStartupArguments(int argc, const char* const* argv) {
  // A start without a file opens none, whatever an earlier start in this process named.
  bStartupConfigKnown = false;
  bStartupXPKnown = false;
  if (argc < 2 || !argv[1]) return;
  bSuppressLoadingProgress = true;
  const std::string arg = argv[1];
  const auto dot = arg.rfind('.');
  const std::string ext = dot == std::string::npos ? std::string() : arg.substr(dot);
  if (ext == ".talvorn") {
    bStartupConfigKnown = true;
    StartupConfig = arg;
  } else if (ext == ".xp") {
    bStartupXPKnown = true;
    StartupXP = arg;
  }
}

const char* MakeTempName(const char* extension) {
  for (;;) {
    ++tempfilenb;
    const int n = std::snprintf(TEMPFILENAME, sizeof TEMPFILENAME, "%s~temp%d%s", TEMPPATH,
                                tempfilenb, extension ? extension : "");
    // A cut-off name would not be the fresh file asked for (and could name the same file forever).
    if (n < 0 || n >= static_cast<int>(sizeof TEMPFILENAME)) {
      TEMPFILENAME[0] = '\0';
      return nullptr;
    }
    std::FILE* f = std::fopen(TEMPFILENAME, "r");
    if (!f) return TEMPFILENAME;
    std::fclose(f);
  }
}
