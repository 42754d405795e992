/*
 * Turns the text of a data file into checked numbers, along two paths. TokenStream hands out one
 * number at a time and refuses the file at the first bad token; ReadRowsToLine gathers whole lines
 * into rows and only describes the line that stopped it, so the caller can consult FirstRowAfter
 * and then choose RefuseRowsGoOn or accept the end. Both split lines on '\n' alone, which is why
 * ReadNamedFile normalises the text first. Refusals and warnings go to the file report, which
 * ReadNamedFile clears before it reads.
 */
#include "datafiles/textscan.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

#include "kit/filenumbers.h"
#include "platform/sys/filefailure.h"
#include "platform/sys/files.h"

namespace datafiles {

std::string NormalizeLineEnds(const std::string& raw) {
  std::string out;
  out.reserve(raw.size());
  for (size_t i = 0; i < raw.size(); ++i) {
    // Only a CR directly before an LF is dropped; a lone CR stays and later counts as white space,
    // not as a line end.
    if (raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n') continue;
    out += raw[i];
  }
  return out;
}

// The stream keeps a reference, so the text must outlive it. Counting the line ends before pos
// lets a stream that starts mid-file still report true file lines.
TokenStream::TokenStream(const std::string& text, size_t pos) : text_(text), pos_(pos) {
  line_ = 1;
  for (size_t i = 0; i < pos && i < text.size(); ++i)
    if (text[i] == '\n') ++line_;
  tokenLine_ = line_;
}

bool TokenStream::AtEnd() {
  while (pos_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[pos_]))) {
    if (text_[pos_] == '\n') ++line_;
    ++pos_;
  }
  return pos_ >= text_.size();
}

bool TokenStream::Next(double* value, const char* field) {
  // A refusal is sticky: later calls return false without moving on, so callers check Refused() to
  // tell it from the end of the text.
  if (refused_ || AtEnd()) return false;
  size_t start = pos_;
  tokenLine_ = line_;
  while (pos_ < text_.size() && !std::isspace(static_cast<unsigned char>(text_[pos_]))) ++pos_;
  const std::string_view token(text_.data() + start, pos_ - start);
  double v = 0.0;
  NumberFault f = ParseFileNumber(token, v);
  if (f == NumberFault::None) f = CheckFileFloat(v);
  if (f != NumberFault::None) {
    refused_ = true;
    return RefuseFile(line_, DescribeNumberFault(f, field, token));
  }
  *value = v;
  return true;
}

std::string DropUnterminatedRow(const std::string& text, int protectedLines) {
  int line = 0;
  const size_t start = UnterminatedRowStart(text, &line);
  if (start == std::string::npos || line <= protectedLines) return text;
  WarnFile(line, "the last row has no line end and was not read (the file may have been cut)");
  return text.substr(0, start);
}

bool RefuseUnreadableFile(const char* filename) {
  return RefuseFile(0, "could not be read: " +
                           plat::SystemReason(plat::ProbeFailure(filename ? filename : "", plat::FileAccess::Read)));
}

bool ReadNamedFile(const char* filename, std::string& text) {
  ClearFileReport();
  if (!filename) return false;
  NameFileReport(filename);
  std::string raw;
  if (!plat::ReadTextFile(filename, raw))
    return RefuseUnreadableFile(filename);
  text = NormalizeLineEnds(raw);
  return true;
}

size_t EndOfFirstLine(const std::string& text) {
  size_t p = text.find('\n');
  return p == std::string::npos ? text.size() : p;
}

bool StartsLikeNumber(std::string_view token) {
  size_t i = 0;
  if (i < token.size() && (token[i] == '+' || token[i] == '-')) ++i;
  const auto digit = [&token](size_t k) {
    return k < token.size() && std::isdigit(static_cast<unsigned char>(token[k]));
  };
  // Only the start counts for digits, so "0.6kHz" and "-.5" pass while "-" and "." do not; the
  // words below must match whole, so "nano" fails.
  if (digit(i) || (i < token.size() && token[i] == '.' && digit(i + 1))) return true;
  std::string word;
  for (size_t k = i; k < token.size(); ++k) word += static_cast<char>(std::tolower(static_cast<unsigned char>(token[k])));
  return word == "nan" || word == "inf" || word == "infinity";
}

namespace {
// The field that starts at or after `pos` and before `eol`; empty when none does.
std::string_view NextField(const std::string& text, size_t pos, size_t eol) {
  while (pos < eol && std::isspace(static_cast<unsigned char>(text[pos]))) ++pos;
  size_t end = pos;
  while (end < eol && !std::isspace(static_cast<unsigned char>(text[end]))) ++end;
  return std::string_view(text.data() + pos, end - pos);
}

// The field of the line ending at `eol` after `field`.
std::string_view FieldAfter(const std::string& text, std::string_view field, size_t eol) {
  // The offset comes from pointer arithmetic, so the field must be a view into this same text.
  return NextField(text, static_cast<size_t>(field.data() - text.data()) + field.size(), eol);
}
}  // namespace

void ReadRowsToLine(const std::string& text, size_t pos, int line, std::vector<NumberRow>& rows,
                    const std::vector<const char*>& fields, RowsEnd& end) {
  rows.clear();
  end = RowsEnd{};
  for (; pos < text.size(); ++line) {
    // The min turns npos into the text length, so a last line without a line end is still read.
    const size_t eol = std::min(text.find('\n', pos), text.size());
    NumberRow row;
    row.line = line;
    for (std::string_view token = NextField(text, pos, eol); !token.empty(); token = FieldAfter(text, token, eol)) {
      double v = 0.0;
      NumberFault f = ParseFileNumber(token, v);
      if (f == NumberFault::None) f = CheckFileFloat(v);
      if (f == NumberFault::None) {
        row.values.push_back(v);
        continue;
      }
      end.line = line;
      // This can be one past the text length; the loop condition then ends a further read at once.
      end.next = eol + 1;
      for (std::string_view q = NextField(text, pos, eol); !q.empty() && StartsLikeNumber(q); q = FieldAfter(text, q, eol))
        ++end.leadingNumbers;
      // A line that starts with a word is text when no field of it reads as a number.
      bool holdsNumber = false;
      // For "abc 6.06 0.05 0" the field 6.06 parses, so the line is no caption but a row with a
      // damaged first field; "Rate History" holds no number and is one.
      for (std::string_view q = token; !q.empty() && !holdsNumber; q = FieldAfter(text, q, eol))
        holdsNumber = ParseFileNumber(q, v) == NumberFault::None;
      end.caption = row.values.empty() && !StartsLikeNumber(token) && !holdsNumber;
      // The count of values already read is the index of the failing column: in "6.05 x" one value
      // is stored, so fields[1] names it.
      const char* field = row.values.size() < fields.size() ? fields[row.values.size()] : "";
      end.refusal = DescribeNumberFault(f, field, token);
      return;
    }
    if (!row.values.empty()) rows.push_back(std::move(row));
    pos = eol + 1;
  }
}

bool FirstRowAfter(const std::string& text, const RowsEnd& end, NumberRow& row) {
  std::vector<NumberRow> block;
  // Each pass resumes after the line that stopped the last one, so it ends at a row or at the end
  // of the text. Passing at as both source and result works because its position and line are
  // copied before the call resets it.
  for (RowsEnd at = end; block.empty() && at.line > 0;) ReadRowsToLine(text, at.next, at.line + 1, block, {}, at);
  if (block.empty()) return false;
  row = std::move(block.front());
  return true;
}

bool RefuseRowsGoOn(const RowsEnd& end, const char* table, int nextLine) {
  return RefuseFile(end.line, end.refusal + "; the rows of " + table + " go on after it (line " +
                                  std::to_string(nextLine) + "): a damaged row, not a caption ending them");
}

int RowsBeforePadding(const std::vector<NumberRow>& rows, bool (*isPadding)(const NumberRow&)) {
  for (size_t i = 0; i < rows.size(); ++i) {
    if (!isPadding(rows[i])) continue;
    for (size_t k = i + 1; k < rows.size(); ++k) {
      if (isPadding(rows[k])) continue;
      std::string shown;
      for (double v : rows[i].values) shown += (shown.empty() ? "" : " ") + FileValueText(v);
      RefuseFile(rows[i].line, "the row \"" + shown + "\" ends the data, yet line " +
                                   std::to_string(rows[k].line) +
                                   " after it holds a row of data that would be dropped: zeros may "
                                   "only pad the end of the file");
      return -1;
    }
    return static_cast<int>(i);
  }
  return static_cast<int>(rows.size());
}

std::string FilterCommentLine(const std::string& text, const char* extra) {
  std::string out;
  size_t eol1 = EndOfFirstLine(text);
  for (size_t i = 0; i < eol1 && out.size() < 99; ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    // The test for 0 is needed because strchr also finds the terminator of extra, which would let
    // a NUL through.
    if (std::isalnum(c) || (c != 0 && std::strchr(extra, c) != nullptr)) {
      out += static_cast<char>(c);
    } else {
      break;
    }
  }
  return out;
}

}  // namespace datafiles
