#include "datafiles/textscan.h"

#include <cctype>
#include <cmath>
#include <cstring>

#include "kit/filenumbers.h"
#include "platform/sys/files.h"

namespace datafiles {

std::string NormalizeLineEnds(const std::string& raw) {
  std::string out;
  out.reserve(raw.size());
  for (size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n') continue;
    out += raw[i];
  }
  return out;
}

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

bool ReadNamedFile(const char* filename, std::string& text) {
  ClearFileReport();
  if (!filename) return false;
  NameFileReport(filename);
  std::string raw;
  if (!plat::ReadTextFile(filename, raw)) return RefuseFile(0, "could not be read");
  text = NormalizeLineEnds(raw);
  return true;
}

size_t EndOfFirstLine(const std::string& text) {
  size_t p = text.find('\n');
  return p == std::string::npos ? text.size() : p;
}

int CountSectionRows(const std::string& text, const char* letters) {
  size_t eol1 = EndOfFirstLine(text);
  if (eol1 >= text.size()) return 0;
  int lineEnds = 0;
  int stops = 0;
  bool counting = false;
  bool everCounted = false;
  bool lineStart = true;
  bool lineHasText = false;
  for (size_t i = eol1 + 1; i < text.size(); ++i) {
    char c = text[i];
    if (lineStart) {
      if (!counting && c != '\n' && std::strchr(letters, c) != nullptr) {
        counting = true;
        everCounted = true;
      }
      lineStart = false;
      lineHasText = false;
    }
    if (c == '\n') {
      if (counting) {
        if (i + 1 < text.size() && text[i + 1] == '0') {
          counting = false;
          ++stops;
        } else {
          ++lineEnds;
        }
      }
      lineStart = true;
      continue;
    }
    if (!std::isspace(static_cast<unsigned char>(c))) lineHasText = true;
  }
  if (!everCounted) return 0;
  // A last line with data but no line end is a complete row.
  int finalRow = (counting && !lineStart && lineHasText) ? 1 : 0;
  int rows = lineEnds - 1 + finalRow + stops;
  return rows < 0 ? 0 : rows;
}

std::string FilterCommentLine(const std::string& text, const char* extra) {
  std::string out;
  size_t eol1 = EndOfFirstLine(text);
  for (size_t i = 0; i < eol1 && out.size() < 99; ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (std::isalnum(c) || (c != 0 && std::strchr(extra, c) != nullptr)) {
      out += static_cast<char>(c);
    } else {
      break;
    }
  }
  return out;
}

}  // namespace datafiles
