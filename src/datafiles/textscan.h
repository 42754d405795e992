// Helpers shared by the readers of the instrument text formats: line-end normalisation, the
// stream of white-space separated numeric tokens, and the row count of a data section.
#pragma once

#include <string>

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

// The number of data rows of a section that starts at the parameter line. Counting starts at
// the first line after line 1 whose first character is one of `letters`; every line end from
// there counts, except that a line end directly followed by "0" is not counted and stops
// counting until a later line starts with one of `letters` again. The parameter line's own line
// end is not a row. A last row without a line end and the row in front of a stopping "0" line
// are complete rows and count.
int CountSectionRows(const std::string& text, const char* letters);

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
