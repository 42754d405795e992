// The experiment file (".xp"): one item per line, the value first and its label in parentheses
// after it. Items were only ever appended, so the reader accepts every older length. The line
// layout is kept in one table (xpfile_table.cpp) that both the writer and the reader walk.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "experiments/xperimnt.h"
#include "kit/physdomain.h"

// How the number at the start of a line becomes the field's value.
enum class XpRule {
  Real,          // the number itself
  FloorInt,      // integer: floor of the number
  TruncInt,      // integer: the number cut towards zero
  FlagFloorNz,   // flag: floor of the number is not zero
  FlagFloorPos,  // flag: floor of the number is above zero
  FlagPos        // flag: the number is above zero
};
enum class XpFmt { Fixed, Sci, Int };  // "%f", "%e", "%d"

// One plain line of the table: a field of the experiment written with its label.
struct XpItem {
  int line = 0;
  const char* label = "";
  XpFmt fmt = XpFmt::Fixed;
  XpRule rule = XpRule::Real;
  float* f = nullptr;
  double* d = nullptr;
  int* i = nullptr;
  bool* b = nullptr;
  bool required = false;     // absence ends the reading with failure (lines 4-37)
  bool keepIfAbsent = false; // absent: the field keeps its value
  double absent = 0.0;       // absent: the value it takes otherwise
  bool ignoreMinusOne = false;  // a stored -1 leaves the field as it is
  bool readOnly = false;        // read and dropped: loading the data decides the value
  // What the value means, checked as the experiment's dialog checks it (a negative noise).
  FieldQuantity quantity = FieldQuantity::Signed;
};

// The plain items of lines from..to (inclusive) for this experiment; the lines whose meaning
// is special (1-3, 7 of isotherms, 11 of ITC and SPR, 34-44, 66, 78, 99) are not in it.
std::vector<XpItem> XpTableItems(CExperiment& x, int from, int to);

// Parsing of one line: the leading number (blanks skipped, C locale, decimal point only).
// None: the line does not start with a number. Bad: it starts with one, but its first token is
// not a whole finite number ("6,0", "nan", "1e400", "5x").
enum class XpNumber { Ok, None, Bad };
XpNumber XpReadLeadingNumber(std::string_view line, double& value);
// True only for Ok.
bool XpLeadingNumber(std::string_view line, double& value);
// The value a rule makes of a number.
double XpApplyRule(XpRule rule, double v);

// Lines of a file with a read position; a line that is absent (end of file) reads as nothing.
class XpLines {
 public:
  explicit XpLines(const std::string& text);
  bool AtEnd() const { return pos_ >= lines_.size(); }
  // The next line, consumed; false at the end.
  bool Next(std::string& line);
  // The next line without consuming it; false at the end.
  bool Peek(std::string& line) const;
  // The leading number of the next line; the line is consumed only when it holds one.
  bool NextNumber(double& v);
  // The next line as a pair "int real" (lines 66 and 99); consumed only when both parse.
  bool NextPair(int& k, double& v);
  std::size_t Position() const { return pos_; }
  // A line held a number that must not be read (not finite, malformed, out of range); every
  // later read then fails. BadLine is 1-based.
  bool Bad() const { return bad_; }
  int BadLine() const { return badLine_; }
  const std::string& BadWhat() const { return badWhat_; }
  // Marks the file as refused at `line` (the first refusal counts).
  void Refuse(int line, const std::string& what);
  // True when the text did not end with a line end (a cut file).
  bool Unterminated() const { return unterminated_; }
  std::size_t LineCount() const { return lines_.size(); }

 private:
  bool Check(XpNumber r, const std::string& line);
  std::vector<std::string> lines_;
  std::size_t pos_ = 0;
  bool bad_ = false;
  int badLine_ = 0;
  std::string badWhat_;
  bool unterminated_ = false;
};

// A value in fixed notation with the fewest decimals, six at least, that read back as the value
// (as a float where `asFloat`): a limit, a position or a typed buffer value reopens as it was
// (six decimals of a DLS window's last log10 lag can fall inside that lag).
void XpAppendFixed(std::string& out, double v, bool asFloat);
// Formats one item line: value, one blank, "(label)", line feed.
void XpAppendItem(std::string& out, const XpItem& it);
// Type and rotor names of lines 1 and 39, with their leading blank; an unknown value has none
// (the line still ends with its parenthesis and line feed).
const char* XpTypeName(int type);
const char* XpRotorName(int rotor);

// The data location of line 3: directory and blank-separated file names.
struct XpDataLocation {
  std::string directory;  // without a trailing separator
  std::string files;      // names separated by single blanks
  bool relative = false;  // the directory is the "_" folder beside the experiment file
};
// Reads line 3 in the quoted or the old form; `xpPath` is the experiment file's own path.
XpDataLocation XpParseLocation(const std::string& line, const std::string& xpPath);
// The data file names of a stored blank-separated list. A name with blanks is recognised by
// joining neighbouring pieces while the joined name exists in `directory`; the names come back
// as XpJoinNames gives them.
std::string XpSplitStoredNames(const std::string& directory, const std::string& files);
// Names for the loaders: separated by blanks, or, when a name holds a blank, each ended by a
// line feed (the scan loader then splits at line feeds).
std::string XpJoinNames(const std::vector<std::string>& names);
// Directory (without trailing separator) and name of a path; either separator counts.
std::string XpDirectoryOf(const std::string& path);
std::string XpNameOf(const std::string& path);
// The comment of line 2: the whole line up to its first character that is not a letter, a
// digit or one of " _#/\:,.".
std::string XpCleanComment(const std::string& line);
