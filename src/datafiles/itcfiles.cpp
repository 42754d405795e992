/*
 * Turns the text of three kinds of calorimetry file (a BindWorks export, an injection table, and a
 * table followed by a thermogram) into ITCFileData, reads error-limit files, and writes the
 * injection table back out. Each public reader is a thin wrapper that prepares the file report and
 * passes the text to a core. The cores pull numbers through RowStream, check them against physical
 * bounds, build a local result and hand it over only when nothing was refused. File values in mM
 * become µM in memory, and the writer reverses this. Three globals describe the last load, so
 * callers read them straight after it.
 */
#include "datafiles/itcfiles.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <string_view>

#include "datafiles/textscan.h"
#include "kit/filenumbers.h"
#include "kit/physdomain.h"
#include "platform/sys/clocale.h"
#include "platform/sys/files.h"

// Changes only when a load succeeds: BindWorksCore sets it, TableCore clears it. A refused file
// leaves the previous answer standing.
bool bITCWasBindWorksData = false;
bool bLoadedITCWasSIM = false;
// The 1-based number of the first row that counts as good data. It is 0 after a BindWorks load and
// after a refused table, because TableCore writes it only as its last steps.
int iLastLoadedITCGoodDataStart = 0;

namespace {

// The refusal text in RowStream::Next spells out this number, so change both together.
constexpr size_t kMaxToken = 99;
// The largest injection volume (µl) a titration holds: 10 ml.
constexpr double kMaxInjectionVolume = 1e4;

// Tokens from a position to the end of the whole text, line ends included: a row with too few
// tokens takes the missing ones from the following lines. Dash fields ("-", "--") stand for 0;
// any other token must be a finite number, else the file is refused naming its line.
constexpr const char* kCutRow =
    "the last row has no line end and was not read (the file may have been cut)";

class RowStream {
 public:
  RowStream(const std::string& text, size_t pos) : t_(text), pos_(pos) {}
  // False at the end of the text (`atEnd` set) or on a refused token (`refused` set).
  bool Next(double& v, std::string_view* token = nullptr) {
    while (pos_ < t_.size() && std::isspace(static_cast<unsigned char>(t_[pos_]))) ++pos_;
    if (pos_ >= t_.size()) {
      atEnd = true;
      return false;
    }
    size_t end = pos_;
    while (end < t_.size() && !std::isspace(static_cast<unsigned char>(t_[end]))) ++end;
    // A view into the text, not a copy; it stays valid only as long as the text does.
    std::string_view tok(t_.data() + pos_, end - pos_);
    const size_t start = pos_;  // its line is counted only for a refusal
    pos_ = end;
    if (token) *token = tok;
    if (tok.size() > kMaxToken) {
      refused = true;
      return RefuseFile(LineAt(start), "a field longer than 99 characters");
    }
    // The token holds at least one character here, so only real dashes match. "--" gives 0, while
    // "-5" holds another character and goes to the number parser.
    if (tok.find_first_not_of('-') == std::string_view::npos) {
      v = 0;
    } else {
      NumberFault f = ParseFileNumber(tok, v);
      // The range check runs only on a value that parsed, so the first fault found is the one
      // reported.
      if (f == NumberFault::None) f = CheckFileFloat(v);
      if (f != NumberFault::None) {
        refused = true;
        return RefuseFile(LineAt(start), DescribeNumberFault(f, "value", tok));
      }
    }
    // A token that ends the text is the end of the stream: its row is cut.
    if (pos_ >= t_.size()) atEnd = true;
    // True can come back together with atEnd set, when the value touches the end of the text.
    // Callers that care about cut rows must look at atEnd even after every read succeeded.
    return true;
  }
  size_t Pos() const { return pos_; }
  int LineAt(size_t p) const {
    // Counts line feeds from the start of the text on each call, so its cost grows with the
    // position; the first line is 1.
    return 1 + static_cast<int>(std::count(t_.begin(), t_.begin() + static_cast<long>(p), '\n'));
  }
  bool atEnd = false;
  bool refused = false;

 private:
  // Held by reference: the text must outlive the stream and must not change while it is read.
  const std::string& t_;
  size_t pos_;
};

// A value read and the quantity that bounds it.
struct Bounded {
  PhysDomain domain;
  const char* name;
  double value;
};
// Refuses the file at `line` naming the first value beyond its quantity's bounds.
bool WithinBounds(int line, std::initializer_list<Bounded> values) {
  for (const Bounded& b : values) {
    // An empty answer means the value is within bounds; otherwise the text is the reason given in
    // the refusal.
    const std::string why = PhysDomainFault(b.domain, b.name, b.value);
    if (!why.empty()) return RefuseFile(line, why);
  }
  return true;
}

// The concentrations (the file's mM, as µM) and the volume of a table row at `line` within what
// a titration can hold, as QuantitiesInRange checks them.
bool RowQuantitiesAt(int line, double xt, double mt, double injv) {
  const double most = PhysDomainRange(PhysDomain::Micromolar).hi;
  // Concentrations are scaled before the test: 0.5 in the file is checked as 500 µM. Their lower
  // limit is the negative of the upper one, so small negative values pass, while a volume must not
  // be below 0.
  const struct {
    const char* name;
    double v, lo, hi;
  } q[] = {{"syringe concentration (micromolar)", xt * 1000, -most, most},
           {"cell concentration (micromolar)", mt * 1000, -most, most},
           {"injection volume (microlitre)", injv, 0, kMaxInjectionVolume}};
  for (const auto& x : q)
    if (CheckFileRange(x.v, x.lo, x.hi) != NumberFault::None)
      return RefuseFile(line, DescribeNumberFault(NumberFault::OutOfRange, x.name, FileValueText(x.v), x.lo, x.hi));
  return true;
}

// Zeroed arrays for n injections.
ITCFileData Sized(int n) {
  ITCFileData d;
  d.n = n;
  for (std::vector<float>* v : {&d.MolarRatio, &d.NormalisedHeat, &d.RawHeat, &d.InjVolume})
    v->assign(n + 1, 0);
  // The concentrations get one entry more than the other arrays: 1..n for the injections and n+1
  // for the state after the last one. Entry 0 is unused, hence n + 2 elements.
  d.SyringeConc.assign(n + 2, 0);
  d.CellConc.assign(n + 2, 0);
  return d;
}

// Start of the line after the one holding `pos`; npos when no line feed follows.
size_t NextLine(const std::string& text, size_t pos) {
  // When the line feed is the last character the result equals the text size, not npos, so callers
  // must test for both before indexing.
  size_t nl = text.find('\n', pos);
  return nl == std::string::npos ? std::string::npos : nl + 1;
}

// What a titration can hold: concentrations (µM) of at most the size the ITC dialog's
// concentration fields take (PhysDomain::Micromolar), injection volumes from 0 to 10 mL, a cell
// volume the ITC dialog takes (FieldQuantity::ItcCellVolume: 1 µl to 100 mL). A number outside (a unit or exponent gone wrong) refuses the
// file, naming the injection.
bool QuantitiesInRange(const ITCFileData& d) {
  const double kMaxConc = PhysDomainRange(PhysDomain::Micromolar).hi;
  constexpr double kMaxVolume = kMaxInjectionVolume, kMinCell = kMinItcCellVolume, kMaxCell = kMaxItcCellVolume;
  auto bad = [](const char* what, int inj, double v, double lo, double hi) {
    return RefuseFile(0, plat::CFormat("injection %d: ", inj) +
                             DescribeNumberFault(NumberFault::OutOfRange, what,
                                                 FileValueText(v), lo, hi));
  };
  // Runs to n + 1 to cover the closing concentrations; volumes exist only up to n, so they are
  // guarded separately.
  for (int i = 1; i <= d.n + 1; ++i) {
    if (std::fabs(d.SyringeConc[i]) > kMaxConc)
      return bad("syringe concentration (micromolar)", i, d.SyringeConc[i], -kMaxConc, kMaxConc);
    if (std::fabs(d.CellConc[i]) > kMaxConc)
      return bad("cell concentration (micromolar)", i, d.CellConc[i], -kMaxConc, kMaxConc);
    if (i <= d.n && !(d.InjVolume[i] >= 0 && d.InjVolume[i] <= kMaxVolume))
      return bad("injection volume (microlitre)", i, d.InjVolume[i], 0, kMaxVolume);
  }
  // Written as a negated "inside" test so that a NaN is refused too.
  if (!(d.CellVolume >= kMinCell && d.CellVolume <= kMaxCell))
    return RefuseFile(0, DescribeNumberFault(NumberFault::OutOfRange, "cell volume (microlitre)",
                                             FileValueText(d.CellVolume), kMinCell, kMaxCell));
  return true;
}

// Works in three stages: the header with injection 1, the further rows, then the conversion of all
// rows in order. The conversion has to be sequential because each row's dilution needs the total
// volume of the row before it.
bool BindWorksCore(const std::string& raw, ITCFileData& out) {
  bLoadedITCWasSIM = false;
  iLastLoadedITCGoodDataStart = 0;
  const std::string text = datafiles::NormalizeLineEnds(raw);
  if (text.empty()) return RefuseFile(0, "the file is empty");
  if (text.compare(0, 3, "BNW") != 0) return RefuseFile(1, "not a BindWorks export");
  size_t lineStart[8] = {0};
  for (int l = 2; l <= 7; ++l) {
    lineStart[l] = NextLine(text, lineStart[l - 1]);
    if (lineStart[l] == std::string::npos || (l < 7 && lineStart[l] >= text.size()))
      return RefuseFile(l - 1, "the header ends before the first injection");
  }
  RowStream head(text, lineStart[2]);
  double h[9];
  static const char* const names[4] = {"injection count", "syringe concentration",
                                       "cell concentration", "cell volume"};
  for (int k = 0; k < 9; ++k)
    if (!head.Next(h[k])) {
      if (head.refused) return false;
      return RefuseFile(k < 4 ? k + 2 : 6, std::string(k < 4 ? names[k] : "injection 1") +
                                               " missing");
    }
  const double declared = h[0], S0 = h[1], cell0 = h[2], V0 = h[3];
  // S0 divides the heat of every injection further down, so 0 has to be stopped here.
  if (S0 == 0) return RefuseFile(3, "syringe concentration 0");
  if (!(V0 > 0)) return RefuseFile(5, "cell volume not above 0");

  // The members follow the column order of the file; `line` is kept so that the conversion can
  // still name the row it refuses.
  struct Inj { double cell, syr, vol, vtot, heat; int line; };
  std::vector<Inj> inj;
  inj.push_back({h[4], h[5], h[6], h[7], h[8], 6});
  size_t pos = lineStart[7];
  while (pos < text.size() && static_cast<int>(inj.size()) < kMaxBindWorksInjections &&
         static_cast<double>(inj.size()) <= declared) {
    // An empty line or one starting with an asterisk ends the injections.
    if (text[pos] == '\n' || text[pos] == '*') break;
    RowStream rs(text, pos);
    double v[5];
    bool whole = true;
    for (double& x : v)
      if (!rs.Next(x)) {
        whole = false;
        break;
      }
    if (rs.refused) return false;
    if (!whole || rs.atEnd) {  // a row cut by the end of the text is dropped, with a word
      if (rs.atEnd) WarnFile(rs.LineAt(pos), kCutRow);
      break;
    }
    const Inj& p = inj.back();
    // Compares the values as read, before any conversion, and only with the row directly before.
    // All five must be equal, so two injections of the same volume are fine as long as the total
    // volume or another value moves on.
    if (v[0] == p.cell && v[1] == p.syr && v[2] == p.vol && v[3] == p.vtot && v[4] == p.heat)
      return RefuseFile(rs.LineAt(pos),
                        plat::CFormat("injection %d (total volume %g, heat %g) repeats the row "
                                      "of line %d",
                                      static_cast<int>(inj.size()) + 1, v[3], v[4], p.line));
    inj.push_back({v[0], v[1], v[2], v[3], v[4], rs.LineAt(pos)});
    // Steps from the start of the row, not from where the stream stopped, so fields after the
    // fifth are ignored.
    pos = NextLine(text, pos);
    if (pos == std::string::npos) break;
  }

  const int n = static_cast<int>(inj.size());
  ITCFileData d = Sized(n);
  d.SyringeConc[1] = static_cast<float>(S0 * 1000);
  d.CellConc[1] = static_cast<float>(cell0 * 1000);
  // Total volume before the current injection; the cell volume serves for the first one.
  double vBefore = V0;
  for (int i = 1; i <= n; ++i) {
    const Inj& r = inj[i - 1];
    if (!(r.vol > 0)) return RefuseFile(r.line, "injection volume not above 0");
    if (!(r.vtot > 0)) return RefuseFile(r.line, "total volume not above 0");
    // Scales the row's cell concentration by the volume before over the volume after the
    // injection. With 0.05 mM, 1400 before and 1410 after, the result is about 0.04965 mM. The
    // check of vtot above keeps the division defined, and vBefore may move on only after this line
    // has used it.
    const double cell = r.cell * vBefore / r.vtot;
    vBefore = r.vtot;
    if (cell == 0) return RefuseFile(r.line, "cell concentration 0");
    // Microjoules become calories and are divided by the moles injected. For -41.87 µJ, a 1 mM
    // syringe and 10 µl: -1e-5 cal over 1e-8 mol gives -1000 cal/mol.
    const double molarHeat = r.heat * 1e-6 / 4.187 / (S0 * 0.001 * 1e-6 * r.vol);
    const double ratio = (r.syr * 1000) / (cell * 1000);
    // Tested as doubles, before the conversion to float below could lose or overflow a value.
    if (!WithinBounds(r.line, {{PhysDomain::InjectionHeat, "heat (microjoule)", r.heat},
                               {PhysDomain::MolarHeat, "heat per mole of injectant (cal/mol)", molarHeat},
                               {PhysDomain::MolarRatio, "molar ratio", ratio}}))
      return false;
    d.NormalisedHeat[i] = static_cast<float>(molarHeat);
    d.InjVolume[i] = static_cast<float>(r.vol);
    d.SyringeConc[i + 1] = static_cast<float>(r.syr * 1000);
    d.CellConc[i + 1] = static_cast<float>(cell * 1000);
    d.MolarRatio[i] = static_cast<float>(ratio);
  }
  d.CellVolume = static_cast<float>(V0);
  if (!QuantitiesInRange(d)) return false;
  // The caller's data is replaced only here, after the last check, so a refusal leaves it as it
  // was.
  out = std::move(d);
  bITCWasBindWorksData = true;
  return true;
}

// The injection table; `end` receives the position where reading stopped.
bool TableCore(const std::string& text, ITCFileData& out) {
  bLoadedITCWasSIM = false;
  iLastLoadedITCGoodDataStart = 0;
  if (text.empty()) return RefuseFile(0, "the file is empty");
  size_t pos = 0;
  // The header is optional: without it the first line of the text is taken as row 1.
  const size_t ndh = text.find("NDH");
  if (ndh != std::string::npos) {
    pos = NextLine(text, ndh);
    if (pos == std::string::npos) return RefuseFile(1, "no rows after the header");
  }
  struct Row { double dh, injv, xt, mt, xmt, ndh; };
  std::vector<Row> rows;
  int goodStart = 1;
  // Separates the two meanings of an excluded row: before any good row it is a leading row to
  // skip, afterwards it is the closing row.
  bool seenGood = false;
  bool closed = false;
  int cutLine = 0;      // line of a last row that the text ended in
  int lastRowLine = 0;  // line of the last row read whole
  // A row after the first that starts with a tab counts as excluded because its first field is
  // empty. A negative heat such as "-5.2" is not excluded, since a digit follows the dash.
  auto excluded = [&](size_t p, int rowNo) {
    if (rowNo >= 2 && text[p] == '\t') return true;
    size_t q = p;
    while (q < text.size() && (text[q] == ' ' || text[q] == '\t')) ++q;
    // "--" marks an excluded row; a lone "-" (the closing row of tables with raw heats) too.
    return q + 1 < text.size() && text[q] == '-' &&
           (text[q + 1] == '-' || std::isspace(static_cast<unsigned char>(text[q + 1])));
  };
  // Returns false only for a refusal. A row that runs into the end of the text returns true with
  // `cut` set, and the caller decides what that means.
  auto readRow = [&](size_t p, Row& r, bool& cut) {
    RowStream rs(text, p);
    double* f[6] = {&r.dh, &r.injv, &r.xt, &r.mt, &r.xmt, &r.ndh};
    for (double* x : f)
      if (!rs.Next(*x)) {
        cut = true;
        return !rs.refused;
      }
    // Six complete fields are still a cut row if the last one touches the end of the text: "-1234"
    // there might be the beginning of "-1234.5".
    cut = rs.atEnd;
    // A row cut by the end of the text is not read; the others hold heats, a ratio, two
    // concentrations and a volume.
    const int line = RowStream(text, 0).LineAt(p);
    return cut || (WithinBounds(line, {{PhysDomain::InjectionHeat, "DH", r.dh},
                                       {PhysDomain::MolarRatio, "XMt", r.xmt},
                                       {PhysDomain::MolarHeat, "NDH", r.ndh}}) &&
                   RowQuantitiesAt(line, r.xt, r.mt, r.injv));
  };
  for (int rowNo = 1; pos != std::string::npos && pos < text.size(); ++rowNo) {
    if (static_cast<int>(rows.size()) >= kMaxITCTableRows) break;
    const bool ex = excluded(pos, rowNo);
    Row r{};
    bool cut = false;
    if (rowNo == 1) {
      if (!readRow(pos, r, cut)) return false;
      // A blank after the last field keeps `cut` false, so the absence of a line feed is tested on
      // its own.
      if (cut || NextLine(text, pos) == std::string::npos)
        return RefuseFile(RowStream(text, 0).LineAt(pos), "the first row is cut");
      if (ex) {
        bLoadedITCWasSIM = true;
        goodStart = 2;
      } else {
        seenGood = true;
      }
      // An excluded first row that still carries a heat counts as good data here, so the next
      // excluded row closes the table, while goodStart stays at 2.
      if (r.ndh != 0) seenGood = true;
      rows.push_back(r);
    } else {
      if (text[pos] == '\n') break;
      // Must come before readRow: a closing row has fewer numbers, and the written form ends
      // without a line feed, so it would otherwise be dropped as cut.
      if (ex && seenGood) {
        // Closing row: the first token other than 0 is Xt, the next Mt.
        RowStream rs(text, pos);
        double v = 0;
        // Dashes read as 0 and are passed over, so both "--, Xt, Mt" and "-, -, Xt, Mt" lead to
        // Xt.
        while (rs.Next(v) && v == 0) {
        }
        if (rs.refused) return false;
        Row c{};
        // If the text ended without a nonzero value, both closing concentrations stay 0.
        if (!rs.atEnd || v != 0) {
          c.xt = v;
          if (!rs.Next(c.mt) && rs.refused) return false;
          if (!RowQuantitiesAt(RowStream(text, 0).LineAt(pos), c.xt, c.mt, 0)) return false;
        }
        rows.push_back(c);
        closed = true;
        break;
      }
      // Follows leading excluded rows: with rows 1 and 2 excluded it goes from 2 to 3, and row 3,
      // the first good one, then sets the same number.
      if (ex) ++goodStart;
      else if (!seenGood) {
        goodStart = rowNo;
        seenGood = true;
      }
      if (!readRow(pos, r, cut)) return false;
      if (cut) {
        // The text ended inside the row: the file was cut there.
        cutLine = RowStream(text, 0).LineAt(pos);
        break;
      }
      // Every injection changes the concentrations: a row equal to the one before is a line
      // copied twice, which would count as one more injection.
      const Row& p = rows.back();
      if (r.dh == p.dh && r.injv == p.injv && r.xt == p.xt && r.mt == p.mt && r.xmt == p.xmt &&
          r.ndh == p.ndh)
        return RefuseFile(RowStream(text, 0).LineAt(pos),
                          plat::CFormat("the row (Xt %g, Mt %g, NDH %g) repeats the row of line %d",
                                        r.xt, r.mt, r.ndh, lastRowLine));
      rows.push_back(r);
    }
    lastRowLine = RowStream(text, 0).LineAt(pos);
    pos = NextLine(text, pos);
  }
  const int k = static_cast<int>(rows.size());
  // The last row supplies only closing concentrations: 20 injection rows and a closing row give k
  // = 21 and n = 20.
  const int n = k - 1;
  if (n < 1) {
    if (cutLine > 0) WarnFile(cutLine, kCutRow);
    return RefuseFile(0, "no injections");
  }
  // Without a closing row the last row read closes the table: its concentrations become the
  // closing values and its heat is not an injection. A cut file loses that heat as well as the
  // cut row, so the warning says both.
  if (cutLine > 0)
    WarnFile(cutLine, std::string(kCutRow) +
                          plat::CFormat("; with no closing row, the row of line %d was taken as the "
                                        "closing values and its heat was dropped",
                                        lastRowLine));
  else if (!closed)
    WarnFile(lastRowLine, "no closing row: the last row was taken as the closing values");
  ITCFileData d = Sized(n);
  // Runs to k, which is n + 1, to fill the extra concentration entry; the arrays guarded by i <= n
  // have no such entry.
  for (int i = 1; i <= k; ++i) {
    const Row& r = rows[i - 1];
    if (i <= n) {
      d.MolarRatio[i] = static_cast<float>(r.xmt);
      d.NormalisedHeat[i] = static_cast<float>(r.ndh);
      d.RawHeat[i] = static_cast<float>(r.dh);
      d.InjVolume[i] = static_cast<float>(r.injv);
    }
    d.SyringeConc[i] = static_cast<float>(r.xt * 1000);
    d.CellConc[i] = static_cast<float>(r.mt * 1000);
  }
  // None of the six columns holds the cell volume, so a fixed one is used for every table.
  d.CellVolume = static_cast<float>(kITCTableCellVolume);
  if (!QuantitiesInRange(d)) return false;
  out = std::move(d);
  iLastLoadedITCGoodDataStart = goodStart;
  bITCWasBindWorksData = false;
  return true;
}

// "INJECTION NUMBER k" not followed by another digit.
size_t FindInjectionMarker(const std::string& text, int k) {
  // For k = 1 the marker also matches the start of "INJECTION NUMBER 12"; the digit test after it
  // rejects that match and the search goes on.
  const std::string marker = "INJECTION NUMBER " + std::to_string(k);
  size_t p = text.find(marker);
  while (p != std::string::npos) {
    const size_t after = p + marker.size();
    if (after >= text.size() || !std::isdigit(static_cast<unsigned char>(text[after]))) return p;
    p = text.find(marker, p + 1);
  }
  return std::string::npos;
}

// Injections are looked up by number from 1, and the first number not found ends the reading:
// markers 1, 2 and 4 give two injections. A text without a thermogram section succeeds with none.
// It writes straight into `d`, even before a refusal, so callers pass a local object.
bool ThermogramCore(const std::string& text, ITCFileData& d) {
  d.ThermogramInjections = 0;
  // Entry 0 is a placeholder that keeps these arrays, like the others, counted from 1.
  d.ThermogramLength.assign(1, 0);
  d.ThermogramFirst.assign(1, {});
  d.ThermogramSecond.assign(1, {});
  if (text.find("BEGIN CORRECTED THERMOGRAM") == std::string::npos) return true;
  for (int k = 1; k <= kMaxThermogramInjections; ++k) {
    const size_t m = FindInjectionMarker(text, k);
    if (m == std::string::npos) break;
    std::vector<float> a(1), b(1);
    bool last = false;
    size_t pos = NextLine(text, m);
    while (pos != std::string::npos && pos < text.size()) {
      // A line starting with "I" is taken as the next injection's marker, one starting with "E" as
      // the end of the whole section.
      if (text[pos] == 'I') break;
      if (text[pos] == 'E') {
        last = true;
        break;
      }
      const size_t nl = text.find('\n', pos);
      // Each point is parsed from a copy of its own line, so a line with one value cannot borrow
      // the second from the line below.
      const std::string line = text.substr(pos, nl == std::string::npos ? std::string::npos
                                                                         : nl - pos);
      if (line.find_first_not_of(" \t") != std::string::npos) {
        // At the limit the rest of this injection is skipped without a refusal, and the search
        // goes on with the next marker.
        if (static_cast<int>(a.size()) - 1 >= kMaxThermogramPoints) break;
        RowStream rs(line, 0);
        double x = 0, y = 0;
        if (!rs.Next(x) || !rs.Next(y)) {
          if (rs.refused) {
            RefuseFile(RowStream(text, 0).LineAt(pos), CurrentFileReport().refusal.what);
            return false;
          }
          return RefuseFile(RowStream(text, 0).LineAt(pos), "a thermogram point needs two values");
        }
        if (!WithinBounds(RowStream(text, 0).LineAt(pos),
                          {{PhysDomain::ThermogramTime, "thermogram time (s)", x},
                           {PhysDomain::ThermogramPower, "thermogram power (ucal/s)", y}}))
          return false;
        a.push_back(static_cast<float>(x));
        b.push_back(static_cast<float>(y));
      }
      pos = nl == std::string::npos ? nl : nl + 1;
    }
    d.ThermogramInjections = k;
    d.ThermogramLength.push_back(static_cast<int>(a.size()) - 1);
    d.ThermogramFirst.push_back(std::move(a));
    d.ThermogramSecond.push_back(std::move(b));
    if (last) break;
  }
  return true;
}

// Reads pairs until the text ends or a pair of two zeros, then requires exactly n of them. Unlike
// in the tables, a last value without a line end is accepted. The caller's vectors change only on
// success.
bool ErrorCore(const std::string& raw, int n, std::vector<float>& lower,
               std::vector<float>& upper) {
  const std::string text = datafiles::NormalizeLineEnds(raw);
  if (text.empty()) return RefuseFile(0, "the file is empty");
  std::vector<float> lo(1), hi(1);
  RowStream rs(text, 0);
  while (static_cast<int>(lo.size()) - 1 < 10000) {
    double a, b;
    if (!rs.Next(a) || !rs.Next(b)) break;
    if (a == 0 && b == 0) break;
    if (!WithinBounds(rs.LineAt(rs.Pos()), {{PhysDomain::MolarHeat, "heat limit (cal/mol)", a},
                                            {PhysDomain::MolarHeat, "heat limit (cal/mol)", b}}))
      return false;
    // The two columns may come in either order: "5 -3" gives a lower limit of -3 and an upper one
    // of 5.
    lo.push_back(static_cast<float>(std::min(a, b)));
    hi.push_back(static_cast<float>(std::max(a, b)));
  }
  if (rs.refused) return false;
  if (static_cast<int>(lo.size()) - 1 != n)
    return RefuseFile(0, "the number of limits differs from the injections");
  lower = std::move(lo);
  upper = std::move(hi);
  return true;
}

// Compares the last seven characters without regard to case; `filename` must not be null.
bool HasNitpicExtension(const char* filename) {
  const size_t len = std::strlen(filename);
  if (len < 7) return false;
  std::string ext(filename + len - 7);
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext == ".nitpic";
}

}  // namespace

bool LoadBindWorksITCText(const std::string& text, ITCFileData& out) {
  ClearFileReport();
  return BindWorksCore(text, out);
}
bool LoadBindWorksITCFile(const char* filename, ITCFileData& out) {
  // Cleared here as well as in the core, because a file that cannot be read never gets that far
  // and would leave the flags of an earlier load.
  bLoadedITCWasSIM = false;
  iLastLoadedITCGoodDataStart = 0;
  std::string text;
  if (!datafiles::ReadNamedFile(filename, text)) return false;
  const bool ok = BindWorksCore(text, out);
  // Called whether or not the core succeeded, since a successful load can leave warnings in the
  // report.
  NameFileReport(filename);
  return ok;
}

bool LoadVPITCText(const std::string& text, ITCFileData& out) {
  ClearFileReport();
  return TableCore(datafiles::NormalizeLineEnds(text), out);
}
bool LoadVPITCFileAll(const char* filename, ITCFileData& out) {
  bLoadedITCWasSIM = false;
  iLastLoadedITCGoodDataStart = 0;
  std::string text;
  if (!datafiles::ReadNamedFile(filename, text)) return false;
  // Decided by the extension alone, whatever the contents; the table in such a file is not tried.
  if (HasNitpicExtension(filename)) return RefuseFile(0, "a peak-integration export");
  const bool ok = TableCore(text, out);
  NameFileReport(filename);
  return ok;
}

bool LoadNITPICITCText(const std::string& raw, ITCFileData& out) {
  ClearFileReport();
  const std::string text = datafiles::NormalizeLineEnds(raw);
  ITCFileData d;
  // The table has to come first: TableCore replaces the whole of `d` on success, which would wipe
  // out a thermogram read earlier. The local object keeps `out` untouched if either part is
  // refused.
  if (!TableCore(text, d) || !ThermogramCore(text, d)) return false;
  out = std::move(d);
  return true;
}
bool LoadNITPICITCFile(const char* filename, ITCFileData& out) {
  bLoadedITCWasSIM = false;
  iLastLoadedITCGoodDataStart = 0;
  std::string text;
  if (!datafiles::ReadNamedFile(filename, text)) return false;
  ITCFileData d;
  const bool ok = TableCore(text, d) && ThermogramCore(text, d);
  if (ok) out = std::move(d);
  NameFileReport(filename);
  return ok;
}

bool ReadITCErrorText(const std::string& text, int n, std::vector<float>& lower,
                      std::vector<float>& upper) {
  ClearFileReport();
  return ErrorCore(text, n, lower, upper);
}
bool ReadITCErrorFile(const char* filename, int n, std::vector<float>& lower,
                      std::vector<float>& upper) {
  std::string text;
  if (!datafiles::ReadNamedFile(filename, text)) return false;
  const bool ok = ErrorCore(text, n, lower, upper);
  NameFileReport(filename);
  return ok;
}

// Writes the layout that TableCore reads. `syringe` and `cell` need n + 1 entries, the last for
// the closing row; the other arrays need n, all counted from 1.
std::string ITCDatText(int n, const float* ratio, const float* heat, const float* vol,
                       const float* syringe, const float* cell, const float* rawHeat) {
  std::string out = "DH\tINJV\tXt\tMt\tXMt\tNDH\n";
  // Concentrations go from µM back to mM: 250 is written as 0.250000. Without raw heats the DH
  // column holds 0, not a dash, so these rows are not read back as excluded.
  for (int i = 1; i <= n; ++i)
    plat::CAppendF(out, "%1.6f\t%1.2f\t%1.6f\t%1.6f\t%1.6f\t%1.6f\n",
                   rawHeat ? rawHeat[i] : 0.0, vol[i], syringe[i] * 0.001, cell[i] * 0.001,
                   ratio[i], heat[i]);
  // Both forms of the closing row start with dashes that TableCore recognises, and it finds Xt as
  // the first nonzero value after them.
  if (rawHeat)
    plat::CAppendF(out, "-\t-\t%.5f\t%.5f\t-\t-", syringe[n + 1] * 0.001, cell[n + 1] * 0.001);
  else
    plat::CAppendF(out, "--\t%.5f\t%.5f\t-\t-", syringe[n + 1] * 0.001, cell[n + 1] * 0.001);
  return out;
}

bool WriteITCDatFile(const char* filename, int n, const float* ratio, const float* heat,
                     const float* vol, const float* syringe, const float* cell) {
  if (!filename) return false;
  return plat::WriteFileAtomic(filename, ITCDatText(n, ratio, heat, vol, syringe, cell));
}
// A null `rawHeat` is allowed: DH is then written as 0 and the closing row takes its shorter form.
bool WriteITCDatFile(const char* filename, int n, const float* ratio, const float* heat,
                     const float* vol, const float* syringe, const float* cell,
                     const float* rawHeat) {
  if (!filename) return false;
  return plat::WriteFileAtomic(filename, ITCDatText(n, ratio, heat, vol, syringe, cell, rawHeat));
}
