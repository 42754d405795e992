// Helpers shared by the readers of the instrument text formats: line-end normalisation, the
// stream of white-space separated numeric tokens, and the rows of numbers of a data section.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace datafiles {

// Drops the CR of every CR LF pair, so files from Windows instruments read like text-mode files.
std::string NormalizeLineEnds(const std::string& raw);

// A stream of white-space separated tokens. Every number is checked as a whole token
// (kit/filenumbers.h): a malformed or non-finite token refuses the file, naming its line.
class TokenStream {
 public:
  TokenStream(const std::string& text, size_t pos);
  // The next token's number. False at the end of the text (nothing recorded) or when the
  // token is not a finite number: the refusal names `field` and the token's line.
  bool Next(double* value, const char* field);
  // Skips white space; true when no token is left.
  bool AtEnd();
  size_t Position() const { return pos_; }
  // Line (1-based) of the last token read, or of the position when none was read yet.
  int Line() const { return tokenLine_; }
  // True after Next refused a token.
  bool Refused() const { return refused_; }

 private:
  const std::string& text_;
  size_t pos_;
  int line_;       // line of the position
  int tokenLine_;  // line of the last token
  bool refused_ = false;
};

// A line of a table of numbers, as a row of the table or the end of it. Whether a line is a row
// is decided by what it parses as, never by its first character: a line whose first field is
// a number is a row ("0.00001 0.9" as much as "1e-5 0.9"); a line of words ("Count Rate History
// (kHz)", "Rate History") is text, which ends the rows where they stop.
struct NumberRow {
  int line = 0;  // 1-based line of the file
  std::vector<double> values;
};

// True when `token` starts like a number: a sign, then a digit, or a point and a digit, or the
// words "nan" and "inf" (which a number check then refuses as not finite). A caption does not.
bool StartsLikeNumber(std::string_view token);

// Refuses a file that could not be read at all, with the system's reason ("could not be read:
// No such file or directory"); returns false.
bool RefuseUnreadableFile(const char* filename);

// The line that ended a table of numbers: the first line holding a field that is not a whole
// finite number.
struct RowsEnd {
  int line = 0;            // 1-based; 0 when the rows ran to the end of the text
  size_t next = 0;         // where the line after it starts
  bool caption = false;    // it starts with a word and holds no number ("Count Rate History (kHz)")
  int leadingNumbers = 0;  // how many of its first fields start like numbers ("1e-5 0.6kHz": 2)
  std::string refusal;     // its first field that is not a number, said as a row's field would be
};

// The rows of numbers from `pos` (on line `line`) up to the first line that holds a field that
// is not a whole finite number, or to the end of the text; blank lines are passed over. Refuses
// nothing: `end` describes the line that stopped the rows, for the reader to decide by its
// format whether that line ends the table or is a damaged row.
// `fields` names the columns in a refusal (a field beyond them goes unnamed).
void ReadRowsToLine(const std::string& text, size_t pos, int line, std::vector<NumberRow>& rows,
                    const std::vector<const char*>& fields, RowsEnd& end);

// The first row of numbers after the line `end` (past blank lines and lines that are not rows);
// false when none follows.
bool FirstRowAfter(const std::string& text, const RowsEnd& end, NumberRow& row);

// Refuses the line `end` as a damaged row, since the rows of `table` ("the correlation", "the
// scan") go on after it at line `nextLine`; returns false.
bool RefuseRowsGoOn(const RowsEnd& end, const char* table, int nextLine);

// Rows that pad a table to its channel count (rows of zeros) end its data only where nothing but
// padding follows them up to the end of the rows. Returns the number of rows before the first
// row `isPadding` holds, or -1 after refusing the file at that row when a row of data follows
// it ("the row "0 0" ends the data, yet line 158 after it holds a row of data that would be
// dropped").
int RowsBeforePadding(const std::vector<NumberRow>& rows, bool (*isPadding)(const NumberRow&));

// A writer ends every row with a line end, so text after the last line end is a row that was
// cut: returns the text without it and warns (naming the cut line), or the text unchanged.
// Only rows after line `protectedLines` are dropped this way.
std::string DropUnterminatedRow(const std::string& text, int protectedLines);

// Starts the report of a read of `filename` (cleared, the file named) and reads the whole file
// with its line ends normalised. False (refusal recorded) when it cannot be read.
bool ReadNamedFile(const char* filename, std::string& text);

// End of line 1 (index of its line end, or the text length).
size_t EndOfFirstLine(const std::string& text);

// Copies characters of line 1 while each is a letter, a digit or one of `extra`, at most 99.
std::string FilterCommentLine(const std::string& text, const char* extra);

}  // namespace datafiles
