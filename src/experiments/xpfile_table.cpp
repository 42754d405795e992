// The line table of the experiment file and the small parsing rules that the writer and the
// reader share.
#include <cctype>
#include <climits>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "experiments/xpfile.h"
#include "kit/filenumbers.h"
#include "kit/textnum.h"
#include "kit/winutil.h"

namespace {

// Ties lines of the experiment file to members of a CExperiment through a table of items, and
// holds the parsing and formatting that go with it. HeadItems and TailItems fill one vector in
// line order, XpTableItems cuts it to a range, and XpAppendItem turns an item into text through
// the pointer it carries. On the way in, XpLines splits the text and moves a cursor over it,
// XpReadLeadingNumber judges the number at a line's start, and XpApplyRule shapes a value by its
// rule. The first refusal in XpLines is kept and stops further number reads.
bool IsIsothermTypeLine7(EXPERIMENTTYPE t) {
  return t == ISOTHERM || t == SURFBIND || t == SPRSOLCOMP || t == SPECTROSCOPY ||
         t == ANISOTROPY;
}

// Base of the real-valued builders: Fd and E start from it and change one thing. The pointer may
// be null, in which case XpAppendItem writes 0.
XpItem F(int line, const char* label, float* p, double absent = 0.0) {
  XpItem it;
  it.line = line; it.label = label; it.fmt = XpFmt::Fixed; it.rule = XpRule::Real;
  it.f = p; it.absent = absent;
  return it;
}
// Leaves the float pointer null, which also makes XpAppendItem check the written text at double
// precision instead of float.
XpItem Fd(int line, const char* label, double* p, double absent = 0.0) {
  XpItem it = F(line, label, nullptr, absent);
  it.d = p;
  return it;
}
XpItem E(int line, const char* label, float* p, double absent = 0.0) {
  XpItem it = F(line, label, p, absent);
  it.fmt = XpFmt::Sci;
  return it;
}
// FloorInt rounds towards minus infinity, so 2.9 becomes 2 and -0.5 becomes -1.
XpItem I(int line, const char* label, int* p, double absent = 0.0) {
  XpItem it;
  it.line = line; it.label = label; it.fmt = XpFmt::Int; it.rule = XpRule::FloorInt;
  it.i = p; it.absent = absent;
  return it;
}
// The absent flag is stored as 1.0 or 0.0 because an item holds its absent value as a double for
// every kind of target.
XpItem B(int line, const char* label, bool* p, XpRule rule = XpRule::FlagFloorNz,
         bool absent = false) {
  XpItem it;
  it.line = line; it.label = label; it.fmt = XpFmt::Int; it.rule = rule;
  it.b = p; it.absent = absent ? 1.0 : 0.0;
  return it;
}
XpItem Keep(XpItem it) {
  it.keepIfAbsent = true;
  return it;
}

// The three flag rules differ for fractions and negative numbers. For 0.5, NZ and POS floor to 0
// and give false while GT0 gives true. For -1, NZ gives true and the other two give false.
// Changing the rule of a line therefore changes what existing files mean.
constexpr XpRule NZ = XpRule::FlagFloorNz;
constexpr XpRule POS = XpRule::FlagFloorPos;
constexpr XpRule GT0 = XpRule::FlagPos;

// Lines 4-33 (required). Line 7 of the isotherm types and line 11 of ITC and SPR experiments are
// special and left out.
void HeadItems(CExperiment& x, std::vector<XpItem>& v) {
  const bool itc = x.ExperimentType == ITC;
  v.push_back(F(4, "fBufferDensity", &x.fBufferDensity));
  v.push_back(F(5, "fBufferViscosity", &x.fBufferViscosity));
  v.push_back(F(6, "VBAR", &x.VBAR));
  if (itc)
    v.push_back(F(7, "ITCTripleIniCtoBSyringeRatio", &x.ITCTripleIniCtoBSyringeRatio));
  else if (!IsIsothermTypeLine7(x.ExperimentType))
    v.push_back(F(7, "Meniscus", &x.Meniscus));
  // Both branches give exactly one item with the same line number, so the table stays in order and
  // has no gap for either kind of experiment.
  v.push_back(itc ? F(8, "ITCTripleIniCtoARatio", &x.ITCTripleIniCtoARatio)
                  : F(8, "Bottom", &x.Bottom));
  v.push_back(itc ? F(9, "ITCTripleIniCtoBRatio", &x.ITCTripleIniCtoBRatio)
                  : F(9, "MAXMENISCUS", &x.MAXMENISCUS));
  v.push_back(itc ? F(10, "ITCTripleIniBtoARatio", &x.ITCTripleIniBtoARatio)
                  : F(10, "MINMENISCUS", &x.MINMENISCUS));
  if (!itc && x.ExperimentType != SPRSOLCOMP) v.push_back(F(11, "MAXBOTTOM", &x.MAXBOTTOM));
  v.push_back(itc ? F(12, "ITCInicellconc", &x.ITCInicellconc)
                  : F(12, "MINBOTTOM", &x.MINBOTTOM));
  v.push_back(F(13, "FitLeftLim", &x.FitLeftLim));
  v.push_back(F(14, "FitRightLim", &x.FitRightLim));
  v.push_back(Fd(15, "WeightExperiment", &x.WeightExperiment));
  XpItem noise = Fd(16, "ExperimentalNoise", &x.ExperimentalNoise);
  noise.quantity = FieldQuantity::NoiseLevel;
  noise.fmt = XpFmt::Sci;  // a noise down to the least one (1e-10) keeps its digits
  v.push_back(noise);
  if (itc)
    v.push_back(F(17, "ITCsyringconc", &x.ITCsyringconc));
  else if (x.ExperimentType == SPECTROSCOPY)
    v.push_back(F(17, "QFluorescenceRatio", &x.QFluorescenceRatio));
  else
    v.push_back(B(17, "blocalFitTimeIndepNoise", &x.blocalFitTimeIndepNoise));
  v.push_back(itc ? B(18, "bITCRecalcConcs", &x.bITCRecalcConcs)
                  : B(18, "blocalFitRINoise", &x.blocalFitRINoise));
  v.push_back(B(19, "blocalAutoVaryBaseline", &x.blocalAutoVaryBaseline));
  v.push_back(B(20, "blocalVaryBottom", &x.blocalVaryBottom));
  v.push_back(B(21, "blocalVaryMeniscus", &x.blocalVaryMeniscus));
  v.push_back(B(22, "blocalVaryMeniscusWarned", &x.blocalVaryMeniscusWarned));
  v.push_back(F(23, "xBaseline", &x.xBaseline));
  v.push_back(F(24, "xConcentrationFactor", &x.xConcentrationFactor));
  v.push_back(E(25, "xExtinctionCoeffA", &x.xExtinctionCoeffA));
  v.push_back(B(26, "bVaryExtinctionCoeffA", &x.bVaryExtinctionCoeffA));
  v.push_back(E(27, "xExtinctionCoeffB", &x.xExtinctionCoeffB));
  v.push_back(B(28, "bVaryExtinctionCoeffB", &x.bVaryExtinctionCoeffB));
  // The enum is reached through an int pointer, so its underlying type must keep the size of an
  // int; a narrower one would let reads and writes run past the member.
  v.push_back(I(29, "Centerpiece", reinterpret_cast<int*>(&x.Centerpiece)));
  static const char* const conc[5] = {"", "pLocalConcentrations[1]", "pLocalConcentrations[2]",
                                      "pLocalConcentrations[3]", "pLocalConcentrations[4]"};
  for (int k = 1; k <= 4; ++k)
    v.push_back(E(29 + k, conc[k], x.pLocalConcentrations ? &x.pLocalConcentrations[k] : nullptr));
  // Marks whatever the vector holds at this moment, so HeadItems has to run before TailItems adds
  // its optional items to the same vector.
  for (XpItem& it : v) it.required = true;
}

// Lines 45-65 and 67-98 and 100-112 (every one may be absent).
void TailItems(CExperiment& x, std::vector<XpItem>& v) {
  v.push_back(B(45, "bContainsNoBackdiffusion", &x.bContainsNoBackdiffusion));
  v.push_back(B(46, "bSwIsothermAInvisible", &x.bSwIsothermAInvisible));
  v.push_back(E(47, "xExtinctionCoeffC", &x.xExtinctionCoeffC));
  v.push_back(B(48, "bVaryExtinctionCoeffC", &x.bVaryExtinctionCoeffC));
  v.push_back(B(49, "bPartialBoundaryFit", &x.bPartialBoundaryFit));
  v.push_back(F(50, "PBFsmin", &x.PBFsmin));
  v.push_back(F(51, "PBFsmax", &x.PBFsmax));
  v.push_back(B(52, "bITCLocalIncompA", &x.bITCLocalIncompA));
  v.push_back(B(53, "bITCLocalIncompB", &x.bITCLocalIncompB));
  v.push_back(B(54, "bITCLocalIncompC", &x.bITCLocalIncompC));
  v.push_back(I(55, "FitITCLocalIncompA", &x.FitITCLocalIncompA));
  v.push_back(I(56, "FitITCLocalIncompB", &x.FitITCLocalIncompB));
  v.push_back(I(57, "FitITCLocalIncompC", &x.FitITCLocalIncompC));
  v.push_back(F(58, "ITCLocalIncompA", &x.ITCLocalIncompA));
  v.push_back(F(59, "ITCLocalIncompB", &x.ITCLocalIncompB));
  v.push_back(F(60, "ITCLocalIncompC", &x.ITCLocalIncompC));
  v.push_back(I(61, "FitITCBaselineSlope", &x.FitITCBaselineSlope));
  v.push_back(F(62, "ITCBaselineSlope", &x.ITCBaselineSlope));
  v.push_back(F(63, "ITCLocalMaxIncomp", &x.ITCLocalMaxIncomp, 1.0));
  XpItem t = Keep(F(64, "Temperature", &x.fAverageTemperature));
  t.ignoreMinusOne = true;
  v.push_back(t);
  XpItem cv = Keep(F(65, "ITCcellvolume", &x.ITCcellvolume));
  cv.ignoreMinusOne = true;
  v.push_back(cv);
  // line 66: spectral changes (special)
  v.push_back(B(67, "bDataIsOriginal", &x.bDataIsOriginal, NZ, true));
  v.push_back(Keep(I(68, "SpecDataModel", &x.SpecDataModel)));
  v.push_back(B(69, "bNormalizeSpectroscopyData", &x.bNormalizeSpectroscopyData));
  v.push_back(B(70, "bUseMonteCarloNoise", &x.bUseMonteCarloNoise));
  v.push_back(B(71, "bUseMonteCarloResiduals", &x.bUseMonteCarloResiduals, NZ, true));
  v.push_back(Fd(72, "MonteCarloNoise", &x.MonteCarloNoise, x.ExperimentalNoise));
  v.push_back(B(73, "bMultiplyWeightSqrtNxN1", &x.bMultiplyWeightSqrtNxN1));
  v.push_back(B(74, "normal conditions warned", &x.bBufferStandardConditionsWarned));
  v.push_back(B(75, "bWithHDExchange", &x.bWithHDExchange));
  v.push_back(F(76, "HDExchangeDmolfract", &x.HDExchangeDmolfract));
  v.push_back(B(77, "bConcCorrectionLocalAllowed", &x.bConcCorrectionLocalAllowed));
  // line 78: excluded points (special)
  v.push_back(F(79, "fBufferIonizationEnthalpy", &x.fBufferIonizationEnthalpy, 1.22));
  v.push_back(F(80, "fBufferIonizationHeatCapacity", &x.fBufferIonizationHeatCapacity, -0.045));
  v.push_back(F(81, "fpH", &x.fpH));
  v.push_back(F(82, "fCosolventConc", &x.fCosolventConc));
  v.push_back(F(83, "deltaHapplocal", &x.deltaHapplocal, -10.0));
  v.push_back(I(84, "VarydeltaHapplocal", &x.VarydeltaHapplocal));
  // POS instead of the default rule: a stored -1 gives false here, while NZ would turn it into
  // true.
  v.push_back(B(85, "bITCUnmixedNeck", &x.bITCUnmixedNeck, POS));
  v.push_back(B(86, "bAllComponentCZero", &x.bAllComponentCZero, POS));
  v.push_back(F(87, "ITCSyringConcCorrFactor", &x.ITCSyringConcCorrFactor, 1.0));
  v.push_back(B(88, "bFitITCSyringConcCorrLocal", &x.bFitITCSyringConcCorrLocal, POS));
  v.push_back(B(89, "bFitITCSyringConcCorrGlobal", &x.bFitITCSyringConcCorrGlobal, POS));
  v.push_back(F(90, "ITCCellConcCorrFactor", &x.ITCCellConcCorrFactor, 1.0));
  v.push_back(B(91, "bFitITCCellConcCorrLocal", &x.bFitITCCellConcCorrLocal, POS));
  v.push_back(B(92, "bFitITCCellConcCorrGlobal", &x.bFitITCCellConcCorrGlobal, POS));
  XpItem w = Keep(B(93, "bWeightWithDataConfidenceLimit", &x.bWeightWithDataConfidenceLimit, GT0));
  w.readOnly = true;
  v.push_back(w);
  v.push_back(Fd(94, "DLSCoherenceAreas", &x.DLSCoherenceAreas, 1.0));
  v.push_back(F(95, "ITCsyringeconcIniRef", &x.ITCsyingeconcIniRef, x.ITCsyringconc));
  v.push_back(F(96, "ITCBaseline", &x.ITCBaseline));
  v.push_back(B(97, "VaryITCBaseline", &x.VaryITCBaseline, GT0));
  v.push_back(B(98, "bLocalAnisotropySpecies", &x.bLocalAnisotropySpecies, GT0));
  // line 99: anisotropy species (special)
  v.push_back(F(100, "ITCTripleIniDtoBRatio", &x.ITCTripleIniDtoBRatio));
  v.push_back(B(101, "bAllComponentDZero", &x.bAllComponentDZero, POS));
  v.push_back(E(102, "xExtinctionCoeffD", &x.xExtinctionCoeffD));
  v.push_back(B(103, "bVaryExtinctionCoeffD", &x.bVaryExtinctionCoeffD));
  v.push_back(F(104, "SWLIMITSISOTHERMsmin", &x.SWLIMITSISOTHERMsmin));
  v.push_back(F(105, "SWLIMITSISOTHERMsmax", &x.SWLIMITSISOTHERMsmax));
  v.push_back(B(106, "SWLIMITSISOTHERMslow", &x.SWLIMITSISOTHERMslow, POS));
  v.push_back(B(107, "SWLIMITSISOTHERMfast", &x.SWLIMITSISOTHERMfast, POS));
  v.push_back(B(108, "SWLIMITSISOTHERMsignaliso", &x.SWLIMITSISOTHERMsignaliso, POS));
  v.push_back(B(109, "bITCLocalIncompD", &x.bITCLocalIncompD));
  v.push_back(I(110, "FitITCLocalIncompD", &x.FitITCLocalIncompD));
  v.push_back(F(111, "ITCLocalIncompD", &x.ITCLocalIncompD));
  v.push_back(B(112, "bXpWithQuenchFactors", &x.bXpWithQuenchFactors, GT0));
}

}  // namespace

// The items point into x, so the result must not outlive the experiment, nor be used after its
// concentration array has been replaced. Both range limits are inclusive, and the filter keeps the
// line order.
std::vector<XpItem> XpTableItems(CExperiment& x, int from, int to) {
  // Made for every keeping and comparing of an experiment's state (each command, each stamp
  // check): one allocation holds the whole table, filtered in place.
  std::vector<XpItem> all;
  // The table has at most 95 items, 30 from the head and 65 from the tail, so 128 leaves room for
  // growth before a second allocation.
  all.reserve(128);
  HeadItems(x, all);
  TailItems(x, all);
  std::erase_if(all, [from, to](const XpItem& it) { return it.line < from || it.line > to; });
  return all;
}

// Tells three cases apart: None when no number can be read at the start, Bad when one begins there
// but the first token fails the check, and Ok. The output is written on Ok alone, so callers may
// keep a default in it.
XpNumber XpReadLeadingNumber(std::string_view line, double& value) {
  std::size_t p = 0;
  while (p < line.size() && (line[p] == ' ' || line[p] == '\t')) ++p;
  // The token ends at a blank, a tab or a carriage return, so the label after the number is not
  // judged: "0.73 (VBAR)" gives the token "0.73".
  std::size_t end = p;
  while (end < line.size() && line[end] != ' ' && line[end] != '\t' && line[end] != '\r') ++end;
  const std::string_view token = line.substr(p, end - p);
  // A line starts with a number when a number can be read from its start; only then is the
  // whole first token checked.
  std::size_t q = p;
  // from_chars does not accept a leading plus, so it is stepped over for the probe. The token
  // passed to ParseFileNumber still contains it.
  if (q < line.size() && line[q] == '+') ++q;
  double probe = 0.0;
  // The probe's value is thrown away; the error code alone matters. A number too large for a
  // double reports result_out_of_range, not invalid_argument, and so goes on to the token check
  // instead of counting as None. An empty line ends as None.
  const auto res = std::from_chars(line.data() + q, line.data() + line.size(), probe,
                                   std::chars_format::general);
  if (res.ec == std::errc::invalid_argument) return XpNumber::None;
  double v = 0.0;
  if (ParseFileNumber(token, v) != NumberFault::None) return XpNumber::Bad;
  value = v;
  return XpNumber::Ok;
}

// Folds None and Bad into false. Callers that must tell text from a damaged number need
// XpReadLeadingNumber.
bool XpLeadingNumber(std::string_view line, double& value) {
  return XpReadLeadingNumber(line, value) == XpNumber::Ok;
}

// The result stays a double, and flags come back as exactly 1.0 or 0.0. For -2.5, FloorInt gives
// -3 and TruncInt gives -2. A NaN counts as true under FlagFloorNz, since it compares unequal to
// 0, and as false under the other two flag rules.
double XpApplyRule(XpRule rule, double v) {
  switch (rule) {
    case XpRule::Real: return v;
    case XpRule::FloorInt: return std::floor(v);
    case XpRule::TruncInt: return std::trunc(v);
    case XpRule::FlagFloorNz: return std::floor(v) != 0.0 ? 1.0 : 0.0;
    case XpRule::FlagFloorPos: return std::floor(v) > 0.0 ? 1.0 : 0.0;
    case XpRule::FlagPos: return v > 0.0 ? 1.0 : 0.0;
  }
  return v;
}

XpLines::XpLines(const std::string& text) {
  // A UTF-8 byte-order mark before the first line is no part of it.
  std::size_t start = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  // Blank lines are kept, so that positions match the file, and a final line end adds no empty
  // line: "a\n\nb\n" gives "a", "" and "b".
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    // Takes off the carriage return of a Windows line end, so text lines compare and store the
    // same from either kind of file.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines_.push_back(std::move(line));
    start = end + 1;
  }
  // Every writer ends its last line with a line end: text after the last one was cut.
  if (!text.empty() && text.back() != '\n') {
    unterminated_ = true;
    // The count of lines so far is the 1-based number of the cut line. The lines remain stored,
    // but NextNumber and NextPair fail from the start.
    Refuse(static_cast<int>(lines_.size()),
           "the last line has no line end: the file was cut");
  }
}

// Does not look at the refusal state, so text lines can still be taken after a bad number. At the
// end the caller's string is left as it was.
bool XpLines::Next(std::string& line) {
  if (AtEnd()) return false;
  line = lines_[pos_++];
  return true;
}

bool XpLines::Peek(std::string& line) const {
  if (AtEnd()) return false;
  line = lines_[pos_];
  return true;
}

// Turns a reading result into success or failure and records a refusal for Bad alone. None returns
// false quietly, which lets the caller treat the line as text or as a missing value.
bool XpLines::Check(XpNumber r, const std::string& line) {
  if (r != XpNumber::Bad) return r == XpNumber::Ok;
  const std::size_t b = line.find_first_not_of(" \t");
  const std::size_t e = line.find_first_of(" \t\r", b);
  const std::string token = b == std::string::npos ? "" : line.substr(b, e - b);
  double v = 0.0;
  // The token is parsed a second time to learn which fault it had, as XpReadLeadingNumber reports
  // just Bad. The cursor has not moved yet, so pos_ + 1 is the 1-based number of this line.
  Refuse(static_cast<int>(pos_) + 1, DescribeNumberFault(ParseFileNumber(token, v), "", token));
  return false;
}

void XpLines::Refuse(int line, const std::string& what) {
  // The first refusal wins; later ones are often consequences of it and would hide the real place.
  if (bad_) return;
  bad_ = true;
  badLine_ = line;
  badWhat_ = what;
}

// Moves the cursor and sets the output on success alone. After a failure the same line is still
// current, so Peek or Next can fetch it as text.
bool XpLines::NextNumber(double& v) {
  if (bad_ || AtEnd()) return false;
  double x = 0.0;
  if (!Check(XpReadLeadingNumber(lines_[pos_], x), lines_[pos_])) return false;
  v = x;
  ++pos_;
  return true;
}

// Reads a line such as "1 0.0025 (label)" into k = 1 and v = 0.0025. Both outputs and the cursor
// stay untouched until the two numbers have passed.
bool XpLines::NextPair(int& k, double& v) {
  if (bad_ || AtEnd()) return false;
  const std::string& s = lines_[pos_];
  double a = 0.0;
  if (!Check(XpReadLeadingNumber(s, a), s)) return false;
  // The real follows the integer after white space.
  std::size_t p = s.find_first_not_of(" \t");
  p = s.find_first_of(" \t", p);
  // A line with a single number and nothing after it is no pair; it fails without a refusal.
  if (p == std::string::npos) return false;
  double b = 0.0;
  if (!Check(XpReadLeadingNumber(std::string_view(s).substr(p), b), s.substr(p))) return false;
  int ki = 0;
  // The integer was read as a double, so its range is checked before it becomes an int; converting
  // an out-of-range double directly would be undefined.
  if (CheckFileInteger(a, INT_MIN, INT_MAX, ki) != NumberFault::None) {
    Refuse(static_cast<int>(pos_) + 1, "fit switch out of range");
    return false;
  }
  k = ki;
  v = b;
  ++pos_;
  return true;
}

// Looks for the shortest text, from 6 decimals up, that reads back to the same value. 0.1f stops
// at "0.100000", while 1e-7f gives zero at 6 decimals and stops at 7. Comparing as float matters:
// 0.1f widened to double is not 0.1 and would need many more digits. If nothing matches by 20
// decimals, that last text is used.
void XpAppendFixed(std::string& out, double v, bool asFloat) {
  std::string text;
  for (int decimals = 6; decimals <= 20; ++decimals) {
    text.clear();
    AppendFixed(text, v, decimals);
    double back = 0.0;
    if (XpLeadingNumber(text, back) && (asFloat ? static_cast<float>(back) == static_cast<float>(v) : back == v))
      break;
  }
  out += text;
}

// Builds "value (label)" from whichever pointer is set. With none set, v stays 0 and the line is
// still written, which keeps the lines after it in their places.
void XpAppendItem(std::string& out, const XpItem& it) {
  double v = 0.0;
  if (it.f) v = *it.f;
  if (it.d) v = *it.d;
  if (it.i) v = *it.i;
  if (it.b) v = *it.b ? 1.0 : 0.0;
  switch (it.fmt) {
    case XpFmt::Fixed: XpAppendFixed(out, v, it.f != nullptr); break;
    case XpFmt::Sci: AppendScientific(out, v, 6); break;
    case XpFmt::Int: out += std::to_string(static_cast<long long>(v)); break;
  }
  out += " (";
  out += it.label;
  out += ")\n";
}

// The names begin with a blank that is part of the string. An unknown type gives an empty name,
// and the number in front of it still carries the type.
const char* XpTypeName(int type) {
  switch (type) {
    case NONE: return " NONE";
    case SEDVELOCITY: return " SEDVELOCITY";
    case DLS: return " DLS";
    case ELECTROPHORESIS: return " ELECTROPHORESIS";
    case SEDEQUILIBRIUM: return " SEDEQUILIBRIUM";
    case MULTISEDEQ: return " MULTISEDEQ";
    case ISOTHERM: return " ISOTHERM";
    case ITC: return " ITC";
    case SURFBIND: return " SURFBIND";
    case SPRSOLCOMP: return " SPRSOLCOMP";
    case SPECTROSCOPY: return " SPECTROSCOPY";
    case ANISOTROPY: return " ANISOTROPY";
    default: return "";
  }
}

const char* XpRotorName(int rotor) {
  switch (rotor) {
    case NOROTOR: return " NOROTOR";
    case FOURHOLE: return " FOURHOLE";
    case EIGHTHOLE: return " EIGHTHOLE";
    default: return "";
  }
}

// Takes both kinds of slash, and the last one is not part of the result: "a/b/c.xp" gives "a/b". A
// bare name gives an empty string.
std::string XpDirectoryOf(const std::string& path) {
  const auto p = path.find_last_of("/\\");
  return p == std::string::npos ? std::string() : path.substr(0, p);
}

std::string XpNameOf(const std::string& path) {
  const auto p = path.find_last_of("/\\");
  return p == std::string::npos ? path : path.substr(p + 1);
}

// Accepts a quoted directory followed by a quoted file list, or the older unquoted form. A
// directory quote that is not closed gives an empty location.
XpDataLocation XpParseLocation(const std::string& line, const std::string& xpPath) {
  XpDataLocation loc;
  if (!line.empty() && line[0] == '"') {
    const auto q1 = line.find('"', 1);
    if (q1 == std::string::npos) return loc;
    loc.directory = line.substr(1, q1 - 1);
    const auto q2 = line.find('"', q1 + 1);  // opening quote of the file list
    // The list starts two characters after its opening quote, past the quote and one more
    // character. In "data" " a.dat" the quote is at index 7 and the name at 9. The length test
    // keeps substr from throwing on a line that ends at the quote.
    if (q2 != std::string::npos && q2 + 2 <= line.size()) {
      const auto q3 = line.find('"', q2 + 2);
      loc.files = line.substr(q2 + 2, q3 == std::string::npos ? std::string::npos : q3 - q2 - 2);
    }
    // A leading underscore marks a folder beside the experiment file: "_run1" with "C:/x/run1.xp"
    // becomes "C:/x/_run1". Without a directory in xpPath the name stays as it is, but relative is
    // set all the same.
    if (!loc.directory.empty() && loc.directory[0] == '_') {
      const std::string base = XpDirectoryOf(xpPath);
      loc.directory = base.empty() ? loc.directory : base + "/" + loc.directory;
      loc.relative = true;
    }
    return loc;
  }
  // Old form: one full path, or a directory and blank-separated names.
  const auto blank = line.find(' ');
  // No blank, or nothing but blanks after the first one, means a single full path, which is split
  // at its last slash.
  if (blank == std::string::npos || line.find_first_not_of(' ', blank) == std::string::npos) {
    const std::string path = line.substr(0, blank);
    loc.directory = XpDirectoryOf(path);
    loc.files = XpNameOf(path);
  } else {
    loc.directory = line.substr(0, blank);
    loc.files = line.substr(blank + 1);
    while (!loc.files.empty() && loc.files.back() == ' ') loc.files.pop_back();
  }
  return loc;
}

// Rebuilds file names that contain blanks from a blank-separated list by asking the disk. For "run
// 1.dat b.dat" with no file "run", the join "run 1.dat" is found and "b.dat" is left as the second
// name.
std::string XpSplitStoredNames(const std::string& directory, const std::string& files) {
  std::vector<std::string> pieces;
  std::size_t p = 0;
  while (p < files.size()) {
    const std::size_t q = files.find(' ', p);
    const std::string piece = files.substr(p, q == std::string::npos ? std::string::npos : q - p);
    if (!piece.empty()) pieces.push_back(piece);
    if (q == std::string::npos) break;
    p = q + 1;
  }
  const std::string dir = directory.empty() ? "" : directory + "/";
  std::vector<std::string> names;
  for (std::size_t k = 0; k < pieces.size(); ++k) {
    std::string name = pieces[k];
    // Join the following pieces only when the single piece is missing and a joined name exists.
    if (!file_exists((dir + name).c_str())) {
      std::string joined = name;
      for (std::size_t j = k + 1; j < pieces.size(); ++j) {
        joined += " " + pieces[j];
        if (file_exists((dir + joined).c_str())) {
          name = joined;
          // Skips the pieces used in the join; the loop's own increment then moves to the next
          // unused one. If no join exists, the single piece is kept although its file is missing.
          k = j;
          break;
        }
      }
    }
    names.push_back(name);
  }
  return XpJoinNames(names);
}

// One name with a blank switches the whole list to a line end after each name, since a blank could
// no longer separate them. Otherwise the names are joined by single blanks, with none at the end.
std::string XpJoinNames(const std::vector<std::string>& names) {
  bool blanks = false;
  for (const std::string& n : names) blanks = blanks || n.find(' ') != std::string::npos;
  std::string out;
  for (const std::string& n : names) {
    if (!out.empty() && !blanks) out += ' ';
    out += n;
    if (blanks) out += '\n';
  }
  return out;
}

// Cuts at the first character outside the allowed set instead of skipping it: "run 3 (20C)" gives
// "run 3 ".
std::string XpCleanComment(const std::string& line) {
  std::string out;
  for (char c : line) {
    // isalnum is undefined for negative values other than EOF, and a plain char above 127 may be
    // negative.
    const unsigned char u = static_cast<unsigned char>(c);
    const bool ok = std::isalnum(u) || c == ' ' || c == '_' || c == '#' || c == '/' ||
                    c == '\\' || c == ':' || c == ',' || c == '.';
    if (!ok) break;
    out += c;
  }
  return out;
}
