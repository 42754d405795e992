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

  // Skips white space (blanks, tabs, line ends) and reads one number; false (position left
  // at the offending character) when none starts there or the text has ended.
  bool ReadFloat(float& out);
  bool ReadDouble(double& out);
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
};

// Lines of a text as a line-by-line reader counts them: a last line without a line end
// counts, an empty text counts as one line.
int CountTextLines(std::string_view text);

// C-locale formatting: "%.*f", "%.*e" and "%.*g" of value appended to out.
void AppendFixed(std::string& out, double value, int precision = 6);
void AppendScientific(std::string& out, double value, int precision = 6);
void AppendGeneral(std::string& out, double value, int precision = 6);
