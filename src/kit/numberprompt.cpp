#include "kit/numberprompt.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "kit/sounds.h"
#include "kit/winutil.h"
#include "platform/ui/ui.h"

namespace {

constexpr std::size_t kPromptField = 14;  // characters the edit field takes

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

bool ask(NumberPrompt id, std::string text, const char* prompt, const char* title,
         const char* defaultTitle, double& value) {
  const NumberPromptRow& row = NumberPromptOf(id);
  PlaySoundQuestion();
  const std::string caption = title ? title : defaultTitle;
  const std::string promptText = prompt ? prompt : "";
  std::string shown = promptText;
  bool confirmed = false;
  for (int attempt = 0;; ++attempt) {
    if (watch()) watch()(row, attempt);
    if (!plat::backend().inputDialog(caption, shown, text, kPromptField)) break;
    std::string why;
    if (ReadPromptNumber(row, text, prompt, value, why)) {
      confirmed = true;
      break;
    }
    plat::Beep(plat::MB_ICONASTERISK);
    shown = why + "\n" + promptText;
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
  if (!InTypedRange(row.range, v)) {
    why = "\"" + text + "\" refused: " + must;
    return false;
  }
  value = v;
  return true;
}

bool AskNumber(NumberPrompt id, float* ret, float sugg, bool bsugg, const char* prompt,
               const char* title, const char* defaultTitle) {
  char buf[15] = "";
  if (bsugg) FormatFloatSuggestion(sugg, buf);
  double v = 0;
  if (!ask(id, buf, prompt, title, defaultTitle, v)) return false;
  *ret = static_cast<float>(v);
  return true;
}

bool AskCount(NumberPrompt id, long* ret, long sugg, const char* prompt, const char* title) {
  double v = 0;
  if (!ask(id, std::to_string(sugg), prompt, title, "enter number", v)) return false;
  *ret = static_cast<long>(v);  // a whole number inside the row's range
  return true;
}

bool AskCount(NumberPrompt id, int* ret, int sugg, const char* prompt, const char* title) {
  long v = 0;
  if (!AskCount(id, &v, sugg, prompt, title)) return false;
  *ret = static_cast<int>(v);  // the rows of int counts stay within the int range
  return true;
}
