// Global-parameter files: a model-key header, a count, then one value per line by position in
// the order of the model's sequence (config/paramsequences.h), which the writer and the reader
// both walk.
#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "config/ioconfig.h"
#include "config/ioglobalpar.h"
#include "config/modelkeys.h"
#include "config/paramsequences.h"
#include "kit/filenumbers.h"
#include "kit/nrutil.h"
#include "kit/winutil.h"
#include "multisignal/fluorophore.h"
#include "multisignal/multisignalstate.h"
#include "parameters/globalparams.h"
#include "parameters/ormodels.h"
#include "platform/sys/clocale.h"
#include "platform/sys/filefailure.h"
#include "platform/sys/files.h"
#include "platform/ui/ui.h"
#include "shell/preferences.h"
#include "shell/zeziwindow.h"

namespace {

std::string Line(const std::string& number, const std::string& label) {
  return number + " (" + label + ")\n";
}

// The fluorophore values: their number, then one line each with its name.
std::string FluorophoreLines() {
  int n = 0;
  pFLUOROPHORES->CreateListofTotalNumberOfParametersToBeSaved(&n, nullptr, 0, 0);
  std::string s = Line(plat::CFormat("%d", n), "total # flopars to follow");
  if (n <= 0) return s;
  std::vector<std::vector<char>> names(n + 1, std::vector<char>(100, '\0'));
  std::vector<char*> list(n + 1, nullptr);
  for (int i = 1; i <= n; ++i) list[i] = names[i].data();
  int m = n;
  float* v = pFLUOROPHORES->CreateListofTotalNumberOfParametersToBeSaved(&m, list.data(), n, 100);
  for (int i = 1; i <= n; ++i)
    s += plat::CFormat("%s (flopars# %d: %s)\n", FormatConfigReal(v[i]).c_str(), i, list[i]);
  free_vector(v, 1, n);
  return s;
}

// The label of an item's line, with the item's text when it carries one.
std::string ItemLabel(const SeqItem& it) {
  return it.writeText ? it.label + ": " + it.writeText() : it.label;
}

// Hands an item that carries a text the text of its line: what stands between "label: " and
// the line's last closing parenthesis (empty when the line holds none).
void StoreItemText(const SeqItem& it, const std::string& rest) {
  if (!it.storeText) return;
  const std::string head = "(" + it.label + ": ";
  const std::size_t b = rest.find(head);
  const std::size_t e = rest.rfind(')');
  if (b == std::string::npos || e == std::string::npos || e < b + head.size())
    return it.storeText(std::string());
  it.storeText(rest.substr(b + head.size(), e - b - head.size()));
}

std::string ItemLine(const SeqItem& it) {
  const double v = it.write ? it.write() : it.target.Get();
  switch (it.kind) {
    case SeqKind::Flag: return Line(v != 0 ? "1" : "0", ItemLabel(it));
    case SeqKind::Value: return Line(FormatConfigReal(v), ItemLabel(it));
    case SeqKind::Exp: return Line(plat::CFormat("%e", v), ItemLabel(it));
    case SeqKind::Int: return Line(plat::CFormat("%d", static_cast<int>(v)), ItemLabel(it));
    case SeqKind::NonIdeal:
      return Line(bNonidealSelfAssoc ? "1" : bNonidealHeteroAssoc ? "2" : "0", it.label);
    case SeqKind::Method:
      return bMarquardLevenbergMin ? "1 (bMarquardLevenbergMin)\n"
                                   : bSimAnnealMin ? "2 (bSimAnnealMin)\n" : "0 (simplex)\n";
    case SeqKind::FloTail: return FluorophoreLines();
    case SeqKind::Step: break;
  }
  return std::string();
}

// Stores a value read for an item by the item's kind.
void StoreItem(const SeqItem& it, double v) {
  if (it.store) return it.store(v);
  switch (it.kind) {
    case SeqKind::Flag: it.target.Set(v == 1.0 ? 1 : 0); break;
    case SeqKind::NonIdeal:
      bNonidealSelfAssoc = v == 1.0;
      bNonidealHeteroAssoc = v == 2.0;
      break;
    case SeqKind::Method:
      bMarquardLevenbergMin = v == 1.0;
      bSimAnnealMin = v == 2.0;
      break;
    default: it.target.Set(v, it.roundDown); break;
  }
}

// The numbers of a file's lines in order: blank lines are skipped; a line that does not start
// with a number ends the reading. The number is the line's first token (up to a blank or the
// label's parenthesis) and goes through the checked reader, so "0,5" or "nan" are refused, not
// read as 0; the text after the number is kept for label tests. A refusal is kept in `Fault`.
class LineReader {
 public:
  LineReader(const std::vector<std::string>& lines, std::size_t first)
      : lines_(lines), next_(first) {}
  bool Next(double& v, std::string& rest) {
    while (next_ < lines_.size() && lines_[next_].find_first_not_of(" \t\r") == std::string::npos)
      ++next_;
    if (next_ >= lines_.size()) return false;
    const std::string& l = lines_[next_++];
    const std::size_t b = l.find_first_not_of(" \t");
    std::size_t e = l.find_first_of(" \t\r(", b);
    if (e == std::string::npos) e = l.size();
    const std::string_view token = std::string_view(l).substr(b, e - b);
    const NumberFault f = ParseFileNumber(token, v);
    if (f != NumberFault::None) {
      fault_ = plat::CFormat("line %d: ", static_cast<int>(next_)) +
               DescribeNumberFault(f, "", token);
      return false;
    }
    rest.assign(l, e, std::min<std::size_t>(999, l.size() - e));
    return true;
  }
  // The last refused number, "line N: ..." (empty when none).
  const std::string& Fault() const { return fault_; }
  // The 1-based line of the last number read.
  int Line() const { return static_cast<int>(next_); }
  std::size_t Position() const { return next_; }

 private:
  const std::vector<std::string>& lines_;
  std::size_t next_;
  std::string fault_;
};

// Walks a sequence over the lines: item k is read only while the count reaches k. A walk that
// does not apply checks every line the file gives and changes nothing (no value stored, no step
// taken, no question asked); the reader applies a file only after such a walk found no fault.
class SequenceReader {
 public:
  SequenceReader(LineReader& r, int count, bool apply, std::string file = std::string())
      : r_(r), count_(count), apply_(apply), file_(std::move(file)) {}
  bool Walk(const std::vector<SeqItem>& seq) {
    for (std::size_t i = 0; i < seq.size(); ++i) {
      const SeqItem& it = seq[i];
      if (it.kind == SeqKind::Step) {
        if (apply_ && (!it.onlyAfterRead || lastRead_)) it.step(lastRead_, lastValue_);
        continue;
      }
      if (it.kind == SeqKind::FloTail) {
        if (!FluorophoreTail()) return false;
        continue;
      }
      if (it.mayReuseLast && haveLast_ && lastRest_.find(it.label) != std::string::npos) {
        if (!InRange(it, lastValue_)) return false;
        Store(it, lastValue_);
        haveLast_ = false;
        continue;
      }
      double v = 0;
      if (!Read(v)) {
        if (failed_) return false;
        if (it.blockLen > 0) {  // a block whose first line lies beyond the count is absent
          if (it.absent && apply_) it.absent();
          i += it.blockLen - 1;
        } else if (it.hasMissing) {
          Store(it, it.missing);
        }
        continue;
      }
      if (it.blockLen > 0 && lastRest_.find(it.blockLabel) == std::string::npos) {
        // The block is not in the file: this line is spent, its text stays for the next test.
        if (it.absent && apply_) it.absent();
        i += it.blockLen - 1;
        continue;
      }
      if (!InOrder(it) || !NotRepeated(it) || !InRange(it, v)) return false;
      Store(it, v);
      if (apply_) StoreItemText(it, lastRest_);
      if (apply_ && it.noteSource) it.noteSource(plat::CFormat("%s, line %d", file_.c_str(), r_.Line()));
    }
    return true;
  }
  int Position() const { return pos_; }
  // Why the walk stopped early: a refused number or a value out of its target's range.
  std::string Fault() const { return fault_.empty() ? r_.Fault() : fault_; }
  // The walk stopped only because the text ended before the count was reached.
  bool EndedEarly() const { return failed_ && Fault().empty(); }
  // The line of the last number read (0 before any).
  int LastLine() const { return r_.Line(); }
  // The line each value applied was read from, by the value's address.
  const std::map<const void*, int>& ValueLines() const { return valueLines_; }

 private:
  void Store(const SeqItem& it, double v) {
    if (!apply_) return;
    StoreItem(it, v);
    if (it.target.p) valueLines_[it.target.p] = r_.Line();
  }
  // The label of the line just read ("3.500000 (Smin2dfocus)", "1 (GRIDFILE2D: name)"), empty
  // when it has none.
  static std::string LineLabel(const std::string& rest) {
    const std::size_t open = rest.find('(');
    if (open == std::string::npos) return std::string();
    std::size_t end = rest.find_first_of("):", open + 1);
    if (end == std::string::npos) end = rest.size();
    const std::size_t b = rest.find_first_not_of(" \t", open + 1);
    if (b == std::string::npos || b >= end) return std::string();
    std::size_t e = end;
    while (e > b && (rest[e - 1] == ' ' || rest[e - 1] == '\t')) --e;
    return rest.substr(b, e - b);
  }
  // A line that repeats the label of the line before it, where the item read from it has
  // another label, is that line written twice: taken, it would shift every later value.
  bool NotRepeated(const SeqItem& it) {
    const std::string label = LineLabel(lastRest_);
    if (label.empty() || label != prevLabel_ || label == it.label) return true;
    fault_ = plat::CFormat("line %d: %s: the line repeats line %d (%s); a line repeated would "
                           "shift every value after it",
                           r_.Line(), it.label.c_str(), prevLine_, label.c_str());
    failed_ = true;
    return false;
  }
  // A line labelled as another line of the item's group stands out of order.
  bool InOrder(const SeqItem& it) {
    if (!it.orderLabels) return true;
    const std::string label = LineLabel(lastRest_);
    if (label.empty() || label == it.label) return true;
    const auto& group = *it.orderLabels;
    if (std::find(group.begin(), group.end(), label) == group.end()) return true;
    fault_ = plat::CFormat("line %d: %s: the line is labelled %s, out of order (a line repeated or "
                           "left out would shift every value after it)",
                           r_.Line(), it.label.c_str(), label.c_str());
    failed_ = true;
    return false;
  }
  // Only a double holds a value beyond the float range; every other store would make it
  // infinite (and the next save would write "inf").
  bool InRange(const SeqItem& it, double v) {
    if (!(it.target.type == SeqTarget::Double && !it.store) && CheckFileFloat(v) != NumberFault::None) {
      fault_ = plat::CFormat("line %d: ", r_.Line()) +
               DescribeNumberFault(NumberFault::OutOfRange, it.label, plat::CFormat("%g", v));
      failed_ = true;
      return false;
    }
    // What the item's setting can take (a node count, a grid step above 0).
    const std::string why = it.check ? it.check(v) : std::string();
    if (why.empty()) return true;
    fault_ = plat::CFormat("line %d: %s: ", r_.Line(), it.label.c_str()) + why;
    failed_ = true;
    return false;
  }
  // False beyond the count (failed_ stays false) or on a line without a number.
  bool Read(double& v) {
    ++pos_;
    lastRead_ = false;
    if (pos_ > count_) return false;
    prevLabel_ = haveLine_ ? LineLabel(lastRest_) : std::string();
    prevLine_ = r_.Line();
    if (!r_.Next(v, lastRest_)) {
      failed_ = true;
      haveLast_ = false;
      return false;
    }
    lastRead_ = haveLast_ = haveLine_ = true;
    lastValue_ = v;
    return true;
  }
  // A fluorophore value into its float slot; false (and the walk fails) beyond the float range.
  bool FloatValue(double v, float& slot) {
    if (CheckFileFloat(v) != NumberFault::None) {
      fault_ = plat::CFormat("line %d: ", r_.Line()) +
               DescribeNumberFault(NumberFault::OutOfRange, "fluorophore value",
                                   plat::CFormat("%g", v));
      failed_ = true;
      return false;
    }
    slot = static_cast<float>(v);
    return true;
  }
  // The fluorophore values: their number (a first line holding 3 is a file without that line,
  // whose first value is the number of fluorophores), then the values into a list the
  // fluorophore model is rebuilt from. Files of an earlier form of this program hold six named
  // values (the number of fluorophores and the set's optics values); they are read by name.
  bool FluorophoreTail() {
    constexpr int kList = CAllFluorophores::kListCapacity;
    double v = 0;
    const bool counted = Read(v);
    if (failed_) return false;
    if (!counted) return true;
    std::vector<float> list(kList + 1, 0.0f);
    int found = 0;
    int n = 0;
    if (v != 3.0 && CheckFileInteger(v, 0, kList, n) != NumberFault::None) {
      // More values than the list holds would be cut off without a word.
      fault_ = plat::CFormat("line %d: ", r_.Line()) +
               DescribeNumberFault(NumberFault::OutOfRange, "total # flopars to follow",
                                   plat::CFormat("%.17g", v), 0, kList);
      failed_ = true;
      return false;
    }
    if (v == 3.0) {
      list[1] = 3.0f;
      found = 1;
      for (int k = 2; k <= kList && Read(v) && FloatValue(v, list[k]); ++k, ++found) {
      }
    } else {
      // As many values as the file says it holds (its model may have more resets than ours).
      std::vector<std::string> labels(n + 1);
      for (int k = 1; k <= n && Read(v) && FloatValue(v, list[k]); ++k, ++found) labels[k] = lastRest_;
      if (n == 6 && found == 6 && labels[2].find("LaserPowerTimeDrift") != std::string::npos)
        return !apply_ || SixNamedValues(list, labels);
    }
    if (failed_) return false;
    if (!apply_) return true;
    if (!pFLUOROPHORES->RestoreListofTotalNumberOfParametersToBeSaved(list.data(), kList, found)) {
      fault_ = plat::CFormat("line %d: the fluorophore list is damaged", r_.Line());
      failed_ = true;
      return false;
    }
    pFLUOROPHORES->GetNFLOs();
    return true;
  }
  bool SixNamedValues(const std::vector<float>& list, const std::vector<std::string>& labels) {
    ErrorMessage("the fluorophore values of this parameter file are of an older form: only the number of fluorophores and the laser and convolution settings are read", 0);
    struct Named {
      const char* name;
      float* slot;
    } named[] = {{"LaserPowerTimeDrift", &pFLUOROPHORES->LaserPowerTimeDrift},
                 {"RadialSigMagDrift", &pFLUOROPHORES->RadialSigMagDrift},
                 {"LaserConeDiameter", &pFLUOROPHORES->LaserConeDiameter},
                 {"ConvolutionRadius", &pFLUOROPHORES->ConvolutionRadius},
                 {"FloMagConvolLevel", &pFLUOROPHORES->FloMagConvolLevel}};
    for (int k = 1; k <= 6; ++k) {
      if (labels[k].find("nFLO") != std::string::npos) {
        const int n = static_cast<int>(list[k]);
        if (n >= 1 && n <= CAllFluorophores::kMaxFluorophores) pFLUOROPHORES->Allocate(n);
        continue;
      }
      for (const Named& m : named)
        if (labels[k].find(m.name) != std::string::npos) *m.slot = list[k];
    }
    pFLUOROPHORES->GetNFLOs();
    return true;
  }

  LineReader& r_;
  int count_;
  bool apply_;
  std::string file_;  // named in the sources of the values applied
  int pos_ = 0;
  bool failed_ = false;
  bool lastRead_ = false;
  bool haveLast_ = false;
  bool haveLine_ = false;  // a line was read: lastRest_ holds its text
  double lastValue_ = 0;
  std::string lastRest_;
  std::string prevLabel_;  // the label of the line before the last one read
  int prevLine_ = 0;
  std::string fault_;
  std::map<const void*, int> valueLines_;
};

// A refused file: nothing of it was applied.
void Refused(ZEZIWindow* w, const char* filename, const std::string& why, bool switched) {
  std::string text = plat::CFormat(
      "parameter file %s could not be read completely: no value of it was applied", filename);
  if (switched) text += " (the model was switched to the file's model)";
  if (!why.empty()) text += "\n" + why;
  w->MessageBox(text.c_str(), "LOAD GLOBAL PARAMETERS");
}

// A file that ends before its count is reached: the values read stand, the others stay.
void EndsEarly(ZEZIWindow* w, const char* filename, int lastLine) {
  w->MessageBox(plat::CFormat("parameter file %s could not be read completely: it ends after "
                              "line %d, before its count of values was reached; the values read "
                              "were applied, the others keep their values",
                              filename, lastLine)
                    .c_str(),
                "LOAD GLOBAL PARAMETERS");
}

// Values the Global Parameters dialog refuses (a file written before it checked them, or
// edited by hand) load as they stand, so they can be mended in the dialog; runs and fits refuse
// them naming the first. The load names them all, in one notice.
void SayConstantsRefused(ZEZIWindow* w, const char* filename, const std::map<const void*, int>& lines) {
  const std::vector<std::string> faults = ModelConstantsFaults([&lines](const void* p) {
    const auto at = lines.find(p);
    return at == lines.end() ? std::string() : plat::CFormat("line %d: ", at->second);
  });
  if (faults.empty()) return;
  std::string text = plat::CFormat("parameter file %s holds values the Global Parameters dialog does not take:",
                                   filename);
  for (const std::string& f : faults) text += "\n  " + f;
  text += "\nThey were loaded; runs and fits refuse them until they are changed in the dialog.";
  w->MessageBox(text.c_str(), "LOAD GLOBAL PARAMETERS", plat::MB_OK | plat::MB_ICONEXCLAMATION);
}

void BelongsToAnotherModel(ZEZIWindow* w, const char* filename) {
  w->MessageBox(
      plat::CFormat("parameter file %s belongs to another model: nothing was read", filename)
          .c_str(),
      "LOAD GLOBAL PARAMETERS");
}

}  // namespace

std::string GlobalParamsFileText(ZEZIWindow* w) {
  MakeModelString();
  if (bFloMultiContiDisc && !pFLUOROPHORES) {
    pFLUOROPHORES = new CAllFluorophores;
    pFLUOROPHORES->Allocate(3);
  }
  // A model without a sequence (the continuous distributions) writes a count of 0, which reads
  // back without changing anything.
  const std::vector<SeqItem> seq = CurrentModelSequence(w);
  std::string body;
  for (const SeqItem& it : seq) body += ItemLine(it);
  int n = 0;
  for (char c : body) n += c == '\n';
  const char* countLabel = bHetABTrimer ? "# of parameters follow" : "# of parameter follow";
  return tmpmodelstr + " \n" + plat::CFormat("%d (%s)\n", n, countLabel) + body;
}

std::string GlobalParamsTextFault(ZEZIWindow* w, const std::string& text) {
  std::vector<std::string> lines;
  plat::SplitLines(text, lines);
  LineReader head(lines, 0);
  double key = 0, count = 0;
  std::string rest;
  if (!head.Next(key, rest) || !head.Next(count, rest) || SequenceGroup() == 0) return std::string();
  // The walk the reader makes before it applies a file: it changes nothing.
  const std::vector<SeqItem> seq = CurrentModelSequence(w, static_cast<int>(key));
  LineReader body(lines, head.Position());
  SequenceReader check(body, static_cast<int>(count), false);
  bool ok = check.Walk(seq);
  if (ok && SequenceGroup() == 8 && count > check.Position()) ok = check.Walk(seq);
  if (ok || check.EndedEarly()) return std::string();
  // The refused line is "VALUE (LABEL)": name the value by its label.
  const int n = check.LastLine();
  const std::string line = n >= 1 && n <= static_cast<int>(lines.size()) ? lines[n - 1] : std::string();
  const std::size_t open = line.find('('), close = line.rfind(')');
  const std::string value = line.substr(0, std::min(open, line.find_first_of(" \t")));
  const std::string label = open != std::string::npos && close != std::string::npos && close > open
                                ? line.substr(open + 1, close - open - 1)
                                : std::string("a value");
  return plat::CFormat("%s is %s, which a parameter file cannot hold (%s)", label.c_str(),
                       value.c_str(), check.Fault().c_str());
}

bool ZEZIWindow::SaveGlobalParams(const char* filename) {
  const std::string text = GlobalParamsFileText(this);
  // A file its own reader would refuse is never written: loading it back would keep nothing.
  const std::string fault = GlobalParamsTextFault(this, text);
  if (!fault.empty()) {
    MessageBox(plat::CFormat("could not save %s: %s\nnothing was saved: the file was left as it was",
                             filename, fault.c_str())
                   .c_str(),
               "ERROR", plat::MB_OK | plat::MB_ICONERROR);
    return false;
  }
  if (!plat::WriteFileAtomic(filename, text)) {
    MessageBox(plat::FileFailureText(plat::CFormat("could not open file %s for writing", filename), filename,
                                     plat::FileAccess::Write)
                   .c_str(),
               "ERROR", plat::MB_OK | plat::MB_ICONERROR);
    return false;
  }
  return true;
}

bool ZEZIWindow::ReadGlobalParams(const char* filename, bool withwarning) {
  std::string text;
  if (!plat::ReadTextFile(filename, text)) {
    if (withwarning)
      MessageBox(plat::CFormat("could not find file %s", filename).c_str(),
                 "Read Global Parameters From File");
    return false;
  }
  std::vector<std::string> lines;
  plat::SplitLines(text, lines);
  LineReader r(lines, 0);
  double v = 0;
  std::string rest;
  // A parameter file starts with the model's key and the count of the lines that follow
  // ("33 (# of parameter follow)", a whole number): anything else is refused before a model
  // switch is offered.
  {
    LineReader probe(lines, 0);
    double c = 0;
    std::string crest;
    if (!probe.Next(v, rest) || !probe.Next(c, crest) || c < 0 ||
        c != std::floor(c)) {
      std::string text = plat::CFormat("file %s is not a global parameter file", filename);
      if (!probe.Fault().empty())
        text += "\n" + probe.Fault();
      else if (probe.Line() >= 2)
        text += plat::CFormat("\nline %d: the count of values %g is not a whole number of 0 or more",
                              probe.Line(), c);
      MessageBox(text.c_str(), "LOAD GLOBAL PARAMETERS");
      return false;
    }
  }
  // The writer ends every line with a line end: a last line without one was cut, perhaps in
  // the middle of its number, and the file is refused rather than read with a cut value.
  int cutLine = 0;
  if (UnterminatedRowStart(text, &cutLine) != std::string_view::npos) {
    Refused(this, filename,
            plat::CFormat("line %d has no line end (the file may have been cut)", cutLine), false);
    return false;
  }
  r.Next(v, rest);
  const int key = static_cast<int>(std::floor(std::fmax(-1e9, std::fmin(1e9, v))));
  const ModelKeyInfo* m = FindModelKey(key);
  if (!m) {
    MessageBox("model key not recognized", "LOAD GLOBAL PARAMETERS");
    return false;
  }
  const bool multi = key == multiwl1key || key == multiwl2key || key == multiwl3key;
  const bool switched = !(multi ? bMultiWLContiDisc : *m->flag);
  if (switched) {
    // The file's values are checked as numbers before the model is switched for them (their
    // ranges follow with the file's model below): a damaged file leaves the model as it is.
    {
      LineReader numbers(lines, r.Position());
      double c = 0, x = 0;
      std::string crest, xrest;
      numbers.Next(c, crest);
      const int n = static_cast<int>(std::fmin(1e9, c));
      for (int k = 1; k <= n && numbers.Next(x, xrest); ++k) {
      }
      if (!numbers.Fault().empty()) {
        Refused(this, filename, numbers.Fault(), false);
        return false;
      }
    }
    // A file of another model is never stored by position into the current one.
    if (!bDontAskSwitchModels &&
        MessageBox(ModelSwitchQuestion(key), "LOAD GLOBAL PARAMETERS", plat::MB_YESNO) !=
            plat::IDYES) {
      BelongsToAnotherModel(this, filename);
      return false;
    }
    bDontLoadDefaults = true;
    SetDefaultModel(key);
    bDontLoadDefaults = false;
    if (!(multi ? bMultiWLContiDisc : *m->flag)) {
      BelongsToAnotherModel(this, filename);
      return false;
    }
  }
  if (!r.Next(v, rest)) return false;
  const int count = static_cast<int>(std::trunc(std::fmax(-1e9, std::fmin(1e9, v))));
  const int group = SequenceGroup();
  if (group == 0) {
    // Models without a sequence write a count of 0.
    if (count <= 0) return true;
    MessageBox("not implemented for this model yet", "Read Global Parameters");
    return false;
  }
  const std::vector<SeqItem> seq = CurrentModelSequence(this, key);
  // Walks the file's values; the triple models with two sites read their sequence a second
  // time from a longer file.
  const std::size_t body = r.Position();
  const auto walk = [&](SequenceReader& items) {
    bool ok = items.Walk(seq);
    if (ok && group == 8 && count > items.Position()) ok = items.Walk(seq);
    return ok;
  };
  // First a walk that only checks, so that a file refused at a bad number changes nothing.
  LineReader checkLines(lines, body);
  SequenceReader check(checkLines, count, false);
  if (!walk(check) && !check.EndedEarly()) {
    Refused(this, filename, check.Fault(), switched);
    return false;
  }
  bWithNonPartiSpec = false;
  LineReader applyLines(lines, body);
  SequenceReader items(applyLines, count, true, filename);
  if (!walk(items)) {
    if (items.EndedEarly())
      EndsEarly(this, filename, items.LastLine());
    else
      Refused(this, filename, items.Fault(), switched);
    return false;
  }
  SayConstantsRefused(this, filename, items.ValueLines());
  return true;
}
