// Locale-independent number text for the kit's files: a cursor over file bytes that reads
// numbers the way "%f" scanning does (white space, line breaks included, skipped first), and
// formatters that write "%f", "%e" and "%g" forms in the C locale whatever the process locale.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

class TextScanner {
 public:
  explicit TextScanner(std::string_view text) : text_(text) {}

  // Skips white space (blanks, tabs, line ends) and reads one finite number; false (position
  // left at the offending character) when none starts there, the text has ended, or the number
  // is "nan", "inf" or beyond the type's range.
  bool ReadFloat(float& out);
  bool ReadDouble(double& out);
  // A comma directly followed by a digit at the cursor: the number just read was most likely
  // written with a decimal comma ("6,5" would read as 6).
  bool AtDecimalComma() const;
  // The last read failed on a number that is not finite.
  bool NotFinite() const { return notFinite_; }
  // A number was refused: not finite, or written with a decimal comma.
  bool BadNumberAhead() const { return notFinite_ || AtDecimalComma(); }
  // 1-based line of the cursor.
  int Line() const;
  // Consumes one ';' or ',' directly at the cursor, if present.
  void SkipSeparator();
  // Discards everything up to and including the next line end ("\n" or "\r\n").
  void SkipRestOfLine();
  bool AtEnd() const { return pos_ >= text_.size(); }
  // True when nothing but white space is left.
  bool OnlySpaceLeft() const;

 private:
  void SkipSpace();
  std::string_view text_;
  std::size_t pos_ = 0;
  bool notFinite_ = false;
};

// Lines of a text as a line-by-line reader counts them: a last line without a line end
// counts, an empty text counts as one line.
int CountTextLines(std::string_view text);

// C-locale formatting: "%.*f", "%.*e" and "%.*g" of value appended to out.
void AppendFixed(std::string& out, double value, int precision = 6);
void AppendScientific(std::string& out, double value, int precision = 6);
void AppendGeneral(std::string& out, double value, int precision = 6);
