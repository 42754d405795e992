// Writes the seed corpus of the fuzz harnesses with the system's own writers:
//   make_fuzz_corpus DIR   → DIR/scan, DIR/dls, DIR/xpfile, DIR/prefs, DIR/lammprefs, DIR/kit,
//                            DIR/config, DIR/globalpar, DIR/distgrid, DIR/distexchange …
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "datafiles/dlsdat.h"
#include "distributions/distribstate.h"
#include "distributions/globaldist.h"
#include "datafiles/itcfiles.h"
#include "parameters/lammsettings.h"
#include "datafiles/xladat.h"
#include "experiments/xpcollection.h"
#include "experiments/xperimnt.h"
#include "experiments/xpshell.h"
#include "config/ioconfig.h"
#include "config/ioglobalpar.h"
#include "config/modelkeys.h"
#include "kit/matrixfiles.h"
#include "kit/nrutil.h"
#include "fitting/montecarlo.h"
#include "kit/wincurve.h"
#include "lamm/rotorspprof.h"
#include "multisignal/fluorophore.h"
#include "kit/winvecmo.h"
#include "parameters/ormodels.h"
#include "platform/headless/headless.h"
#include "platform/sys/clocale.h"
#include "platform/sys/files.h"
#include "shell/paths.h"
#include "shell/preferences.h"
#include "shell/zeziwindow.h"

namespace fs = std::filesystem;

namespace {

// The file is opened in binary mode so that seeds with leading selector bytes or embedded zeros
// are written unchanged. The folder must already exist, since an ofstream does not create one.
void Put(const fs::path& file, const std::string& text) { std::ofstream(file, std::ios::binary) << text; }

// A scan of `n` points with a boundary, in the row form of `type`.
std::string Scan(char type, int n, bool third) {
  // Slot 0 stays unused: the arrays are one-based, as FormatVUZFile is given them, so n points
  // need n + 1 elements.
  std::vector<float> r(n + 1), a(n + 1), e(n + 1);
  for (int i = 1; i <= n; ++i) {
    r[i] = 5.9f + 0.01f * i;
    // A smooth step from 0.05 to 0.85 with its middle at 6.3. With 40 points the last radius is
    // 6.30 and the signal there 0.05 + 0.8 / 2 = 0.45; with 12 points the radii end at 6.02, where
    // the signal is still about 0.05.
    a[i] = 0.05f + 0.8f / (1.0f + std::exp(-(r[i] - 6.3f) * 60.0f));
    e[i] = 0.01f;
  }
  const bool wl = type == 'W' || type == 'V';
  // Wavelength scans keep the signal computed from the radii and only swap the axis: 12 points run
  // from 232 to 254. The fixed coordinate passed below changes with it, to 6.45 in place of 280.
  if (wl)
    for (int i = 1; i <= n; ++i) r[i] = 230.0f + 2.0f * i;
  return FormatVUZFile("[T OK] seed scan 6.0500 - meniscus", n, r.data(), a.data(),
                       third ? e.data() : nullptr, type, 2, 20.0f, 50000, 3000,
                       3000.0f * 2.74e7f, wl ? 6.45f : 280.0f, wl, third ? 3 : 1);
}

}  // namespace

// Each block below fills one or more seed folders. Several of them work through process-wide
// settings and a temporary folder, so their set-up and clean-up steps must stay in the order
// given.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_fuzz_corpus DIR\n");
    return 2;
  }
  // Nobody is there to answer message boxes, so the OK-only ones that the writers may raise are
  // acknowledged automatically.
  plat::headless::defaultBackend().setAutoAcknowledge(true);
  const fs::path out = argv[1];
  // All these folders are made before the first Put, which cannot create them itself. The flolist
  // folder is made in its own block.
  for (const char* d : {"scan", "dls", "xpfile", "prefs", "lammprefs", "kit", "config", "globalpar", "isoitc", "methods", "distgrid", "distexchange"}) fs::create_directories(out / d);

  // Scans of every letter and row form, one of them cut inside its last number.
  for (char t : {'R', 'P', 'I', 'F', 'W', 'V'}) Put(out / "scan" / (std::string(1, t) + ".txt"), Scan(t, 12, false));
  Put(out / "scan" / "R-averaged.txt", Scan('R', 12, true));
  const std::string p = Scan('P', 12, false);
  // Dropping the last 7 characters also takes the final line end, so this seed leads the scan
  // reader to an unfinished last row.
  Put(out / "scan" / "P-cut.txt", p.substr(0, p.size() - 7));

  // DLS files, g2 - 1 and g2.
  {
    const int n = 16;
    std::vector<float> lag(n + 1), g(n + 1);
    for (int i = 1; i <= n; ++i) {
      // The lag is held as a base-10 logarithm, from -5.75 to -2. The decay below therefore falls
      // from about 0.797 at the first point to practically zero at the last, where the exponent is
      // -0.01 * 2000 = -20.
      lag[i] = -6.0f + 0.25f * i;
      g[i] = 0.8f * std::exp(-std::pow(10.0f, lag[i]) * 2000.0f);
    }
    const std::string f = (out / "dls" / "a.dlsdat").string();
    SaveCurveInDLSFormat(f.c_str(), n, lag.data(), g.data(), "seed dls", 20.0f, 120, 150.0f,
                         1.333f, 0.01f, 90.0f, 6.328e-5f, false);
    std::string text;
    plat::ReadFile(f, text);
    std::string c = text;
    // Searching with the leading line end finds the marker only at the start of a line. The
    // written file must contain such a line, because replace throws when find returns npos.
    c.replace(c.find("\nA "), 3, "\nC ");
    Put(out / "dls" / "c.dlsdat", c);
  }

  // Two-dimensional results files read back as grids: the first byte picks the grid kind and
  // the room of the reader (see fuzz_distgrid.cpp); and the exchange files of a distribution
  // of 6 nodes and 2 experiments (fuzz_distexchange.cpp).
  {
    const fs::path tmp = fs::temp_directory_path() / ("talvorn-corpus-" + std::to_string(::getpid()));
    fs::create_directories(tmp);
    // The results writer takes its destination from this global buffer rather than from an
    // argument, so it is pointed at the temporary folder first.
    std::snprintf(RESULTSFILE2D, sizeof RESULTSFILE2D, "%s", (tmp / "results.2ddat").string().c_str());
    // Pointers to the global flags that select the analysis kind. Each pass of the loop switches
    // one on and switches it off again at its end, so no two are set by this loop at the same
    // time.
    bool* kinds[3] = {&b2dDistSFFAnalysis, &b2dDistSRAnalysis, &b2dDistMFFAnalysis};
    const char* names[3] = {"s-ff0", "s-rh", "m-ff0"};
    bUse2grids2d = false;
    for (int kind = 0; kind < 3; ++kind) {
      *kinds[kind] = true;
      // Called without arrays, for the node count alone. The count has to be in nDistribSpecies
      // before the allocation, and the table and values can be filled only after it.
      nDistribSpecies = Calculate2dGrid(nullptr, nullptr, nullptr, 0);
      if (nDistribSpecies > 0 && AllocateDistributionData()) {
        MakeParameterDistributionTable();
        // The values cycle through 0.01 to 0.06 and then 0, so the grid holds zero nodes as well
        // as filled ones.
        for (int k = 1; k <= nDistribSpecies; ++k) pDistributionArray[k] = 0.01f * static_cast<float>(k % 7);
        Write2dResultsToFile();
        std::string text;
        plat::ReadFile(RESULTSFILE2D, text);
        // Kind and room share one byte as kind + 3 * room, from which both can be recovered
        // because kind is below 3. Kind 2 with room 39 gives 119, the largest value used, which
        // still fits a signed char.
        for (int room : {39, 5})
          Put(out / "distgrid" / (std::string(names[kind]) + "-room" + std::to_string(room)),
              std::string(1, static_cast<char>(kind + 3 * room)) + text);
        FreeDistributionData();
      }
      *kinds[kind] = false;
    }
    bUse2grids2d = true;
    std::vector<double> c = {0, 0.1, 0, 0.25, 1e-7, 0.5, 0.05}, a = {0, 1.0, 2.0};
    nDistribSpecies = 6;
    iMappedMaxExp = 2;
    // The globals only borrow the storage of these local vectors. They are set back to null after
    // the write, so that nothing points at the vectors once the block ends.
    GlobDistSolution = c.data();
    ExperimentAmplitudes = a.data();
    std::snprintf(EXTERNALCONCSFILE, sizeof EXTERNALCONCSFILE, "%s", (tmp / "distconcs.mat").string().c_str());
    std::snprintf(EXTERNALAMPSFILE, sizeof EXTERNALAMPSFILE, "%s", (tmp / "expamps.mat").string().c_str());
    WriteDistributionToDisk();
    GlobDistSolution = ExperimentAmplitudes = nullptr;
    iMappedMaxExp = 0;
    std::string concs, amps;
    plat::ReadFile(EXTERNALCONCSFILE, concs);
    plat::ReadFile(EXTERNALAMPSFILE, amps);
    // The selector byte is 21, and a zero byte separates the two texts. It is appended as a
    // character because a string literal holding only a zero would append nothing.
    Put(out / "distexchange" / "six-nodes-two-experiments", std::string(1, static_cast<char>(5 + 16)) + concs + '\0' + amps);
    // Nothing follows the separator here, so the second text is empty.
    Put(out / "distexchange" / "amplitudes-missing", std::string(1, static_cast<char>(5 + 16)) + concs + '\0');
    fs::remove_all(tmp);
  }

  // Isotherm and ITC readers: the first byte picks the reader (see fuzz_isoitc.cpp).
  {
    auto iso = [&](int reader, const std::string& name, const std::string& text) {
      Put(out / "isoitc" / name, std::string(1, static_cast<char>(reader)) + text);
    };
    // Four isotherm points, then one lower and upper limit for each, in the same order: 0.5 lies
    // between 0.4 and 0.6, 0.7 between 0.6 and 0.8.
    iso(0, "isotherm", "1 0.5\n2 0.7\n4 0.9\n8 1.0\nCONFIDENCE\n0.4 0.6\n0.6 0.8\n0.8 1.0\n0.9 1.1\n");
    iso(0, "isotherm3", "1 2 0.1\n2 2 0.2\n4 2 0.3\n8 2 0.35\n");
    const int n = 4;
    std::vector<float> ratio{0, 0.5f, 1, 1.5f, 2}, heat{0, -9, -7, -3, -1}, vol{0, 10, 10, 10, 10};
    // These two arrays hold one value more than the n = 4 rows, so with the unused slot 0 they
    // need six elements.
    std::vector<float> syr{0, 200, 200, 200, 200, 200}, cell{0, 20, 19.8f, 19.6f, 19.4f, 19.2f};
    std::vector<float> raw{0, -1.8f, -1.4f, -0.6f, -0.2f};
    iso(4, "itctable", ITCDatText(n, ratio.data(), heat.data(), vol.data(), syr.data(), cell.data()));
    iso(4, "itctable-raw", ITCDatText(n, ratio.data(), heat.data(), vol.data(), syr.data(), cell.data(), raw.data()));
    iso(6, "itcerrors", "1 2\n2 3\n3 4\n4 5\n5 6\n");
  }

  // Experiment files of the scan types; line 3 "DATA" names the harness's own scans.
  {
    // This is the same path as in the distribution block, which has removed its folder by now.
    const fs::path tmp = fs::temp_directory_path() / ("talvorn-corpus-" + std::to_string(::getpid()));
    fs::create_directories(tmp / "data");
    plat::SetProgramFolder(tmp.string() + "/");
    SetProgramPath(tmp.string() + "/");
    InitializeDirectories();
    AllocateExperimentArray();
    std::string names;
    for (int s = 1; s <= 3; ++s) {
      const std::string name = "scan" + std::to_string(s) + ".RA1";
      Put(tmp / "data" / name, Scan('R', 40, false));
      // Builds one space-separated list, "scan1.RA1 scan2.RA1 scan3.RA1", the form in which
      // LoadData is given the file names.
      names += (names.empty() ? "" : " ") + name;
    }
    bAlwaysCheckFileTimestamp = false;
    bDontAskVBar20 = true;
    for (EXPERIMENTTYPE t : {SEDVELOCITY, SEDEQUILIBRIUM, MULTISEDEQ}) {
      CExperiment x;
      // A type that does not load these scans is skipped and gets no seed.
      if (!x.LoadData(nullptr, (tmp / "data").string().c_str(), names.c_str(), t)) continue;
      std::string text = x.FormatExperimentFile((tmp / "x.xp").string().c_str());
      const size_t e1 = text.find('\n'), e2 = text.find('\n', e1 + 1), e3 = text.find('\n', e2 + 1);
      text.replace(e2 + 1, e3 - e2 - 1, "DATA");
      Put(out / "xpfile" / ("type" + std::to_string(static_cast<int>(t)) + ".xp"), text);
    }
    RemoveAllData();
    plat::SetProgramFolder("");
    fs::remove_all(tmp);
  }

  // Preferences: the first-start file and a patched one.
  bDisclaimerYes = true;
  Put(out / "prefs" / "defaults.ini", FormatIniParams());
  SaveLammPreferencesFile((out / "lammprefs" / "defaults.ini").string().c_str());
  Put(out / "prefs" / "patched.ini", "1.000000\n4.000000\n1.000000\n2.000000\n0.000000\n"
                                      "1.000000\n0.000000\n50.000000\n10.000000\n1.000000\n"
                                      "300.000000\n");

  // Kit files: a number file, a one-based vector file, a matrix table, two curve columns.
  {
    float v[5] = {0, 1.5f, -2.25f, 1e-6f, 3e5f};
    // CVector is given the four values from v + 1, without the unused slot 0. The one-based
    // writers below are given v itself.
    CVector cv(4, v + 1, 1);
    std::string f = (out / "kit" / "vector.txt").string();
    cv.WriteToFile(f.c_str());
    f = (out / "kit" / "nrc.txt").string();
    NRCVectorToFile(f.data(), v, 4, 1);
    float** m = matrix(1, 3, 1, 3);
    // The entries run from -2.5 to 0.5, with an exact zero at row 2, column 1, so the table covers
    // both signs.
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j) m[i][j] = 0.5f * i - j;
    f = (out / "kit" / "matrix.txt").string();
    SaveMatrix(m, 1, 3, 1, 3, f.data());
    free_matrix(m, 1, 3, 1, 3);
    f = (out / "kit" / "xy.txt").string();
    O1VecSaveXY(f.data(), 4, v, v);
  }
  // Configurations and global-parameter files, written by a window in a scratch program folder:
  // the start-up default, the same state saved as a configuration, and every model's file
  // behind the byte that makes that model current in the harness.
  {
    const fs::path tmp = fs::temp_directory_path() / ("talvorn-corpus-cfg-" + std::to_string(::getpid()));
    fs::create_directories(tmp);
    plat::SetProgramFolder(tmp.string() + "/");
    SetProgramPath(tmp.string() + "/");
    // The settings file has to be in the program folder before StartTalvorn runs.
    std::ofstream(tmp / "talvornparams.ini") << "1\n0\n0\n1\n0\n0\n0\n50\n10\n1\n499\n";
    static const char* argv0 = "talvorn";
    auto app = StartTalvorn(1, &argv0);
    // The window belongs to app, so w must not be used after app.reset().
    ZEZIWindow& w = *app->GetMainWindow();
    w.Command(805);
    std::string text;
    plat::ReadFile(INICONFIGFILE, text);
    Put(out / "config" / "startup.talvorn", text);
    const std::string saved = (tmp / "saved.talvorn").string();
    w.SaveConfigToFile(saved.c_str());
    plat::ReadFile(saved, text);
    Put(out / "config" / "saved.talvorn", text);
    const auto& table = ModelKeyTable();
    for (std::size_t i = 0; i < table.size(); ++i) {
      // The flag is raised only around the model change and lowered at once, before any of the
      // checks can leave this pass of the loop.
      bDontLoadDefaults = true;
      const bool selected = w.SetDefaultModel(table[i].key);
      bDontLoadDefaults = false;
      // A seed is kept only if the requested model really became current; otherwise the file would
      // carry the key of one model and the parameters of another.
      if (!selected || GetGlobalModelID() != table[i].key) continue;
      const std::string par = (tmp / "p.global").string();
      if (!w.SaveGlobalParams(par.c_str()) || !plat::ReadFile(par, text)) continue;
      // The leading byte is the position in the key table, not the key, while the file name
      // carries the key.
      Put(out / "globalpar" / (std::to_string(table[i].key) + ".global"),
          std::string(1, static_cast<char>(i)) + text);
    }
    // The program is shut down first, while its folder still exists; only then are the program
    // folder reset and the files deleted.
    app.reset();
    plat::SetProgramFolder("");
    fs::remove_all(tmp);
  }
  std::printf("corpus written to %s\n", argv[1]);
    // Method, Monte-Carlo raw and default-model files: the first byte picks the reader (see
  // fuzz_methods.cpp).
  {
    // The byte is taken modulo 3 by the harness: 0 reads a rotor method, 1 a Monte-Carlo raw file,
    // and 2 a model header.
    auto seed = [&](int reader, const std::string& name, const std::string& body) {
      Put(out / "methods" / name, std::string(1, static_cast<char>(reader)) + body);
    };
    CRotorSpeedProfile prof;
    // Slot 0 is unused again. The two steps are speed 10000 from time 0 with acceleration 200, and
    // speed 20000 from time 3960 with acceleration 300.
    const float t[] = {0, 0, 3960}, v[] = {0, 10000, 20000}, a[] = {0, 200, 300};
    prof.CreateRotorSpeedProfile(2, t, v, a);
    const fs::path equ = out / "methods" / "profile.equ";
    prof.SaveRotorSpeedProfileEQU(equ.string().c_str(), 90, 20, 4, 10, false);
    std::string body;
    // The profile can be saved only to a file here, so it is read back and then deleted together
    // with the rows file beside it. Otherwise the folder would keep files without a selector byte.
    // Removing a file that does not exist is no error.
    plat::ReadFile(equ.string(), body);
    fs::remove(equ);
    fs::remove(out / "methods" / "profile.MethodRows.txt");
    seed(0, "method-equ", body);
    // Three parameters per row match the N = 3 that the harness reads with, and three rows stay
    // below its limit of 20.
    float** store = matrix(1, 3, 1, 3);
    float chisq[4] = {0, 1.01f, 0.99f, 1.02f};
    for (int i = 1; i <= 3; ++i)
      for (int k = 1; k <= 3; ++k) store[i][k] = 1.5f * i + 0.25f * k;
    seed(1, "mc-raw", MonteCarloRawText(store, chisq, 3, 3));
    free_matrix(store, 1, 3, 1, 3);
    seed(2, "model-key", "1 (species analysis) \n");
  }

  // Fluorophore lists as the parameter file's lines hold them (see fuzz_flolist.cpp): the
  // default set, one with common resets and tied recovery levels, one burning with an initial
  // burn profile, and a two-fluorophore list without the burn section (an earlier form).
  {
    fs::create_directories(out / "flolist");
    // Returns the set's parameters as text, one numbered line each, leaving out the last `drop`
    // lines. The first call, without a name list, only yields the count n; the second fills names
    // and values into storage of that size.
    auto lines = [](CAllFluorophores& set, int drop) {
      int n = 0;
      set.CreateListofTotalNumberOfParametersToBeSaved(&n, nullptr, 0, 0);
      std::vector<std::vector<char>> names(n + 1, std::vector<char>(100, '\0'));
      std::vector<char*> list(n + 1, nullptr);
      // The list points into the buffers of names, 100 characters each, so names must not be
      // resized after this.
      for (int i = 1; i <= n; ++i) list[i] = names[i].data();
      int m = n;
      float* v = set.CreateListofTotalNumberOfParametersToBeSaved(&m, list.data(), n, 100);
      std::string text;
      for (int i = 1; i <= n - drop; ++i) text += plat::CFormat("%g (flopars# %d: %s)\n", v[i], i, list[i]);
      // The returned vector is one-based and has to be freed here, after the text has been built
      // from it.
      free_vector(v, 1, n);
      return text;
    };
    CAllFluorophores plain;
    plain.Allocate(3);
    plain.IsActive[1] = true;
    Put(out / "flolist" / "default-three", lines(plain, 0));
    CAllFluorophores resets;
    resets.Allocate(2);
    resets.IsActive[1] = resets.IsActive[2] = true;
    const float times[] = {0, 1200, 2400, 3600};
    // Three resets at 1200, 2400 and 3600; times[0] is only the unused slot. The tied range 2 to 3
    // set below stays within these three.
    resets.SetResetTimes(3, times);
    resets.pFLO[1].bSwitching = true;
    resets.pFLO[1].bRecoveryAllSame = true;
    resets.pFLO[1].AllSameFrom = 2;
    resets.pFLO[1].AllSameTo = 3;
    resets.pFLO[1].pRateConstantsOn[1] = 3.6f;
    resets.pFLO[2].pInfTimeSteadyStateOn[1] = 0.4f;
    Put(out / "flolist" / "two-with-resets", lines(resets, 0));
    CAllFluorophores burn;
    burn.Allocate(1);
    burn.IsActive[1] = true;
    burn.pFLO[1].bBurning = true;
    burn.pFLO[1].bWithInitialBurn = true;
    // The size must be set before the loop writes slots 1 to 3 of the two profile arrays. The
    // radii become 6.1, 6.2 and 6.3, with factors 0.6, 0.7 and 0.8.
    burn.pFLO[1].SetInitialBurnSize(3);
    for (int k = 1; k <= 3; ++k) {
      burn.pFLO[1].pInitialBurnRad[k] = 6.0 + 0.1 * k;
      burn.pFLO[1].pInitialBurnFact[k] = 0.5 + 0.1 * k;
    }
    Put(out / "flolist" / "burning-initial-profile", lines(burn, 0));
    // The same set as two-with-resets, with its last 20 lines left out.
    Put(out / "flolist" / "truncated", lines(resets, 20));
  }
  return 0;
}
