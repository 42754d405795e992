#include "kit/numberprompt.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "kit/numberfields.h"
#include "kit/sounds.h"
#include "kit/winutil.h"
#include "platform/ui/ui.h"

namespace {

NumberPromptWatch& watch() {
  static NumberPromptWatch w;
  return w;
}

const std::vector<NumberPromptRow>& table() {
  static const std::vector<NumberPromptRow> rows = {
#define NUMBER_PROMPT(id, field, range) {NumberPrompt::id, #id, field, range},
#include "kit/numberprompts.def"
#undef NUMBER_PROMPT
  };
  return rows;
}

// The whole text as one finite number: leading and trailing blanks only.
bool parseWhole(const std::string& text, double& v) {
  const char* s = text.c_str();
  while (std::isspace(static_cast<unsigned char>(*s))) ++s;
  if (!*s) return false;
  char* end = nullptr;
  errno = 0;
  v = std::strtod(s, &end);
  if (end == s) return false;
  while (std::isspace(static_cast<unsigned char>(*end))) ++end;
  return *end == '\0' && std::isfinite(v);
}

bool ask(const NumberPromptRow& row, std::string text, const char* prompt, const char* title,
         const char* defaultTitle, double& value, const std::string& because = {}) {
  PlaySoundQuestion();
  const std::string caption = title ? title : defaultTitle;
  const std::string promptText = prompt ? prompt : "";
  std::string shown = promptText;
  // A refused text is named in the prompt asked again, which suggests the first suggestion where
  // that is a number the row takes (and nothing where it is not), never the refused text.
  std::string again;
  {
    double v = 0;
    std::string why;
    if (ReadPromptNumber(row, text, prompt, v, why)) again = text;
  }
  bool confirmed = false;
  for (int attempt = 0;; ++attempt) {
    if (watch()) watch()(row, attempt);
    if (!plat::backend().inputDialog(caption, shown, text)) break;
    std::string why;
    if (ReadPromptNumber(row, text, prompt, value, why)) {
      confirmed = true;
      break;
    }
    plat::Beep(plat::MB_ICONASTERISK);
    shown = why + (because.empty() ? "" : " " + because) + "\n" + promptText;
    text = again;
  }
  StopSoundFun();
  return confirmed;
}

}  // namespace

const std::vector<NumberPromptRow>& NumberPromptTable() { return table(); }

void SetNumberPromptWatch(NumberPromptWatch w) { watch() = std::move(w); }

const NumberPromptRow& NumberPromptOf(NumberPrompt id) {
  return table()[static_cast<std::size_t>(id)];
}

bool ReadPromptNumber(const NumberPromptRow& row, const std::string& text, const char* prompt,
                      double& value, std::string& why) {
  std::string field = row.field ? row.field : (prompt ? prompt : "");
  while (!field.empty() && (field.back() == ':' || field.back() == ' ' || field.back() == '?'))
    field.pop_back();
  if (field.empty()) field = "the value";
  const std::string must = field + " must " + TypedRangeText(row.range);
  double v = 0;
  if (!parseWhole(text, v)) {
    std::string t = text;
    while (!t.empty() && std::isspace(static_cast<unsigned char>(t.back()))) t.pop_back();
    why = (t.empty() ? std::string("no number was typed") : "\"" + t + "\" is not a number") +
          ": " + must;
    return false;
  }
  // A real value is stored in a float and checked as stored: "1e-50" is 0 there.
  const double stored = row.range.whole ? v : StoredFloat(v);
  const bool zeroBeside = ZeroBesideRange(row.range, v, stored);
  if (zeroBeside || !InTypedRange(row.range, stored)) {
    const std::string zero = zeroBeside ? kZeroNotTyped : StoredZeroWords(v, stored);
    why = "\"" + text + "\" " + (zero.empty() ? "refused: " : zero) + must;
    return false;
  }
  value = stored;
  return true;
}

TypedRange NarrowedRange(const TypedRange& a, const TypedRange& b) {
  TypedRange r = a;
  if (b.lo > r.lo) {
    r.lo = b.lo;
    r.loOpen = b.loOpen;
  } else if (b.lo == r.lo) {
    r.loOpen = r.loOpen || b.loOpen;
  }
  if (b.hi < r.hi) {
    r.hi = b.hi;
    r.hiOpen = b.hiOpen;
  } else if (b.hi == r.hi) {
    r.hiOpen = r.hiOpen || b.hiOpen;
  }
  r.whole = a.whole || b.whole;
  return r;
}

namespace {

bool askFloat(const NumberPromptRow& row, float* ret, float sugg, bool bsugg, const char* prompt,
              const char* title, const char* defaultTitle, const std::string& because = {}) {
  char buf[15] = "";
  if (bsugg) FormatFloatSuggestion(sugg, buf);
  double v = 0;
  if (!ask(row, buf, prompt, title, defaultTitle, v, because)) return false;
  *ret = static_cast<float>(v);
  return true;
}

}  // namespace

bool AskNumber(NumberPrompt id, float* ret, float sugg, bool bsugg, const char* prompt,
               const char* title, const char* defaultTitle) {
  return askFloat(NumberPromptOf(id), ret, sugg, bsugg, prompt, title, defaultTitle);
}

bool AskNumberWithin(NumberPrompt id, const TypedRange& within, float* ret, float sugg,
                     const char* prompt, const char* title, const std::string& because) {
  NumberPromptRow row = NumberPromptOf(id);
  row.range = NarrowedRange(row.range, within);
  return askFloat(row, ret, sugg, true, prompt, title, "enter float", because);
}

namespace {

// The shortest decimal that reads back as the float `f` ("3e-05" for 3e-5f, where the double of
// the float shows as 2.999999924e-05): the bound a refusal states as the user typed it.
double ShortestOfFloat(float f) {
  for (int p = 1; p <= 9; ++p) {
    char b[32];
    std::snprintf(b, sizeof b, "%.*g", p, static_cast<double>(f));
    const double d = std::strtod(b, nullptr);
    if (static_cast<float>(d) == f) return d;
  }
  return f;
}

}  // namespace

bool AskNumberPair(NumberPrompt id, float* lo, float* hi, float loSugg, float hiSugg,
                   const char* loPrompt, const char* hiPrompt, const char* title) {
  const TypedRange& r = NumberPromptOf(id).range;
  float a = loSugg, b = hiSugg;
  // The lower end stays below the top of the range, so that an upper end above it exists.
  if (!AskNumberWithin(id, RealRange(r.lo, r.hi, r.loOpen, true), &a, loSugg, loPrompt, title))
    return false;
  // The upper end above the lower as both are stored (floats), stated as the lower was typed;
  // a suggestion that is not above it (the old upper end below a lower end of 1e30) is replaced.
  const double bound = std::fmax(ShortestOfFloat(a), static_cast<double>(a));
  if (!(hiSugg > a)) hiSugg = a > 0 ? (a < r.hi / 2 ? 2 * a : static_cast<float>(r.hi)) : a < 0 ? a / 2 : 1.0f;
  for (;;) {
    if (!AskNumberWithin(id, RealRange(bound, r.hi, true, r.hiOpen), &b, hiSugg, hiPrompt, title))
      return false;
    if (b > a) break;  // a typed value above the bound that rounds onto the lower end as a float
  }
  *lo = a;
  *hi = b;
  return true;
}

bool AskCount(NumberPrompt id, long* ret, long sugg, const char* prompt, const char* title) {
  double v = 0;
  if (!ask(NumberPromptOf(id), std::to_string(sugg), prompt, title, "enter number", v)) return false;
  *ret = static_cast<long>(v);  // a whole number inside the row's range
  return true;
}

bool AskCount(NumberPrompt id, int* ret, int sugg, const char* prompt, const char* title) {
  long v = 0;
  if (!AskCount(id, &v, sugg, prompt, title)) return false;
  *ret = static_cast<int>(v);  // the rows of int counts stay within the int range
  return true;
}
