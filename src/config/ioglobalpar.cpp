// Global-parameter files: a model-key header, a count, then one value per line by position.
// The non-interacting species models' value lines are written and read here; the other
// models' files hold only their header and a count of 0 so far.
#include <cmath>
#include <functional>
#include <vector>

#include "config/ioconfig.h"
#include "config/ioglobalpar.h"
#include "config/modelkeys.h"
#include "parameters/globalparams.h"
#include "parameters/ormodels.h"
#include "platform/sys/clocale.h"
#include "platform/sys/files.h"
#include "platform/ui/ui.h"
#include "shell/preferences.h"
#include "shell/zeziwindow.h"

namespace {

bool SpeciesModel() {
  return bSpeciesAnalysis || bVelBoundSlope || bSpeciesMassBalance || bDiscreteDistribution;
}

std::string FlagLine(bool on, const std::string& label) {
  return plat::CFormat("%d (%s)\n", on ? 1 : 0, label.c_str());
}
std::string ValueLine(double v, const std::string& label) {
  return FormatConfigReal(v) + " (" + label + ")\n";
}

// The value lines of the species models (33, or 34 with the boundary fraction).
std::string SpeciesLines() {
  std::string s = FlagLine(bFitMandS, "bFitMandS");
  for (int k = 1; k <= 4; ++k)
    s += FlagLine(piComponentExist[k] != 0, plat::CFormat("piComponentExist[%d]", k));
  for (int k = 1; k <= 4; ++k)
    s += FlagLine(piVaryConc[k] != 0 || (bAutoVaryConc && piComponentExist[k] != 0),
                  plat::CFormat("piVaryConc[%d]", k));
  for (int k = 1; k <= 4; ++k)
    s += FlagLine(piVarySed[k] != 0, plat::CFormat("piVarySed[%d]", k));
  for (int k = 1; k <= 4; ++k)
    s += FlagLine(piVaryDiffCoeff[k] != 0, plat::CFormat("piVaryDiffCoeff[%d]", k));
  s += bMarquardLevenbergMin ? "1 (bMarquardLevenbergMin)\n"
                             : bSimAnnealMin ? "2 (bSimAnnealMin)\n" : "0 (simplex)\n";
  for (int k = 1; k <= 4; ++k) s += ValueLine(pfConcentration[k], plat::CFormat("pfConcentration #%d", k));
  for (int k = 1; k <= 4; ++k)
    s += ValueLine(pfDiffCoeff[k], plat::CFormat(bFitMandS ? "Mass #%d" : "pfDiffCoeff #%d", k));
  for (int k = 1; k <= 4; ++k) s += ValueLine(pfSed[k], plat::CFormat("pfSed #%d", k));
  if (bVelBoundSlope) s += ValueLine(VelBoundFraction, "VelBoundFraction");
  s += FlagLine(bIsoConcCorrectionFitA, "bIsoConcCorrectionFitA");
  s += FlagLine(bIsoConcCorrectionFitB, "bIsoConcCorrectionFitB");
  s += FlagLine(bIsoConcCorrectionFitC, "bIsoConcCorrectionFitC");
  return s;
}

// Reads the numbers of the value lines by position: item k only while the count reaches it.
class ItemReader {
 public:
  ItemReader(const std::vector<std::string>& lines, std::size_t first, int count)
      : lines_(lines), next_(first), count_(count) {}
  // False on a line without a number (reading stops); `present` is false beyond the count.
  bool Item(double& v, bool& present) {
    ++pos_;
    present = pos_ <= count_;
    if (!present) return true;
    while (next_ < lines_.size() && lines_[next_].find_first_not_of(" \t") == std::string::npos)
      ++next_;
    if (next_ >= lines_.size()) return false;
    const char* s = lines_[next_].c_str();
    char* end = nullptr;
    v = plat::CStrtod(s, &end);
    ++next_;
    return end != s && std::isfinite(v);
  }

 private:
  const std::vector<std::string>& lines_;
  std::size_t next_;
  int count_;
  int pos_ = 0;
};

}  // namespace

bool ZEZIWindow::SaveGlobalParams(const char* filename) {
  MakeModelString();
  // The other models' value lines are not written yet: their files hold the header and a count
  // of 0, which reads back without changing anything.
  std::string body = SpeciesModel() ? SpeciesLines() : std::string();
  int n = 0;
  for (char c : body) n += c == '\n';
  const std::string text = tmpmodelstr + " \n" +
                           plat::CFormat("%d (# of parameter follow)\n", n) + body;
  if (!plat::WriteFileAtomic(filename, text)) {
    MessageBox(plat::CFormat("could not open file %s for writing", filename).c_str(), "ERROR",
               plat::MB_OK | plat::MB_ICONERROR);
    return false;
  }
  return true;
}

bool ZEZIWindow::ReadGlobalParams(const char* filename, bool withwarning) {
  std::string text;
  if (!plat::ReadFile(filename, text)) {
    if (withwarning)
      MessageBox(plat::CFormat("could not find file %s", filename).c_str(),
                 "Read Global Parameters From File");
    return false;
  }
  std::vector<std::string> lines;
  plat::SplitLines(text, lines);
  std::size_t i = 0;
  while (i < lines.size() && lines[i].find_first_not_of(" \t") == std::string::npos) ++i;
  if (i >= lines.size()) return false;
  const int key = ModelKeyOfHeader(lines[i]);
  const ModelKeyInfo* m = FindModelKey(key);
  if (!m) {
    MessageBox("model key not recognized", "LOAD GLOBAL PARAMETERS");
    return false;
  }
  if (GetGlobalModelID() != key) {
    // A file of another model is never stored by position into the current one.
    if (!bDontAskSwitchModels &&
        MessageBox(plat::CFormat("switch to %s?", m->description).c_str(),
                   "LOAD GLOBAL PARAMETERS", plat::MB_YESNO) != plat::IDYES) {
      MessageBox(plat::CFormat("parameter file %s belongs to another model: nothing was read",
                               filename)
                     .c_str(),
                 "LOAD GLOBAL PARAMETERS");
      return false;
    }
    bDontLoadDefaults = true;
    SetDefaultModel(key);
    bDontLoadDefaults = false;
    if (GetGlobalModelID() != key) {
      MessageBox(plat::CFormat("parameter file %s belongs to another model: nothing was read",
                               filename)
                     .c_str(),
                 "LOAD GLOBAL PARAMETERS");
      return false;
    }
  }
  ++i;
  while (i < lines.size() && lines[i].find_first_not_of(" \t") == std::string::npos) ++i;
  if (i >= lines.size()) return false;
  char* end = nullptr;
  const double c = plat::CStrtod(lines[i].c_str(), &end);
  if (end == lines[i].c_str() || !std::isfinite(c)) return false;
  const int count = static_cast<int>(std::trunc(std::fmax(-1e9, std::fmin(1e9, c))));
  if (!SpeciesModel()) return count <= 0;  // the other models' value lines are not read yet
  ItemReader r(lines, i + 1, count);
  double v = 0;
  bool present = false;
  bool ok = true;
  auto flag = [&](auto& target) {
    if (!ok || !(ok = r.Item(v, present))) return;
    if (present) target = v == 1.0 ? 1 : 0;
  };
  auto value = [&](auto& target) {
    if (!ok || !(ok = r.Item(v, present))) return;
    if (present) target = static_cast<std::remove_reference_t<decltype(target)>>(v);
  };
  flag(bFitMandS);
  for (int k = 1; k <= 4; ++k) flag(piComponentExist[k]);
  for (int k = 1; k <= 4; ++k) flag(piVaryConc[k]);
  for (int k = 1; k <= 4; ++k) flag(piVarySed[k]);
  for (int k = 1; k <= 4; ++k) flag(piVaryDiffCoeff[k]);
  if (ok && (ok = r.Item(v, present)) && present) {
    bMarquardLevenbergMin = v == 1.0;
    bSimAnnealMin = v == 2.0;
  }
  for (int k = 1; k <= 4; ++k) value(pfConcentration[k]);
  for (int k = 1; k <= 4; ++k) value(pfDiffCoeff[k]);
  for (int k = 1; k <= 4; ++k) value(pfSed[k]);
  if (bVelBoundSlope && ok) {
    if ((ok = r.Item(v, present))) VelBoundFraction = present ? v : 0.8;
  }
  if (!ok) {
    MessageBox(plat::CFormat("parameter file %s could not be read completely", filename).c_str(),
               "LOAD GLOBAL PARAMETERS");
    return false;
  }
  ConstrainParameters(this);
  if (bSpeciesAnalysis) {
    for (int k = 1; k <= 4; ++k)
      if (piComponentExist[k]) piVaryConc[k] = 1;
    bAutoVaryConc = true;
  }
  if (bVelBoundSlope) {
    for (int k = 1; k <= 4; ++k) pfConcentration[k] = 0, piVaryConc[k] = 0, piComponentExist[k] = 0;
    piComponentExist[1] = 1;
  }
  bStartupParametersRead = true;
  flag(bIsoConcCorrectionFitA);
  flag(bIsoConcCorrectionFitB);
  flag(bIsoConcCorrectionFitC);
  if (!ok) {
    MessageBox(plat::CFormat("parameter file %s could not be read completely", filename).c_str(),
               "LOAD GLOBAL PARAMETERS");
    return false;
  }
  return true;
}
