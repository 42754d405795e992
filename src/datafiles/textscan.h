// Helpers shared by the readers of the instrument text formats: line-end normalisation, the
// stream of white-space separated numeric tokens, and the row count of a data section.
#pragma once

#include <string>

namespace datafiles {

// Drops the CR of every CR LF pair, so files from Windows instruments read like text-mode files.
std::string NormalizeLineEnds(const std::string& raw);

// A stream of white-space separated tokens converted as the C library's decimal conversion
// does (a token that is not a number gives 0; infinities and NaN also give 0).
class TokenStream {
 public:
  TokenStream(const std::string& text, size_t pos) : text_(text), pos_(pos) {}
  // False when no token is left.
  bool Next(double* value);
  bool AtEnd();
  size_t Position() const { return pos_; }

 private:
  const std::string& text_;
  size_t pos_;
};

// Converts one token (at most 99 characters are looked at).
double TokenValue(const std::string& token);

// The number of data rows of a section that starts at the parameter line. Counting starts at
// the first line after line 1 whose first character is one of `letters`; every line end from
// there counts, except that a line end directly followed by "0" is not counted and stops
// counting until a later line starts with one of `letters` again. The parameter line's own line
// end is not a row. A last row without a line end and the row in front of a stopping "0" line
// are complete rows and count.
int CountSectionRows(const std::string& text, const char* letters);

// End of line 1 (index of its line end, or the text length).
size_t EndOfFirstLine(const std::string& text);

// Copies characters of line 1 while each is a letter, a digit or one of `extra`, at most 99.
std::string FilterCommentLine(const std::string& text, const char* extra);

}  // namespace datafiles
