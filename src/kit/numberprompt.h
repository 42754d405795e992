// Number prompts: every prompt that asks for one number names its row of the prompt table
// (numberprompts.def), which says what the number may be. A typed text is read whole (a
// finite number and nothing after it, however long) and checked against the row's range
// before it is converted; a refused text is asked again with the reason in the prompt.
#ifndef TALVORN_KIT_NUMBERPROMPT_H
#define TALVORN_KIT_NUMBERPROMPT_H

#include <functional>
#include <string>
#include <vector>

#include "kit/physdomain.h"

enum class NumberPrompt {
#define NUMBER_PROMPT(id, field, range) id,
#include "kit/numberprompts.def"
#undef NUMBER_PROMPT
};

struct NumberPromptRow {
  NumberPrompt id;
  const char* name;   // the row's id as text
  const char* field;  // the quantity as a refusal names it; null: the prompt's own text
  TypedRange range;
};

// Every row of the table, in its order.
const std::vector<NumberPromptRow>& NumberPromptTable();
const NumberPromptRow& NumberPromptOf(NumberPrompt id);

// Reads `text` as a number of the row's range, a real value as it is stored (in a float, where
// "1e-50" is 0). False with the reason ("number of iterations must be a whole number from 1 to
// 1000000") when it is not one; `prompt` names the field of a row without its own name.
bool ReadPromptNumber(const NumberPromptRow& row, const std::string& text, const char* prompt,
                      double& value, std::string& why);

// Asks until the typed text is a number of the row's range (true) or the prompt is cancelled
// (false, *ret untouched). The suggestion is shown as number prompts show floats.
bool AskNumber(NumberPrompt id, float* ret, float sugg, bool bsugg, const char* prompt,
               const char* title, const char* defaultTitle = "enter float");
// The same within a narrower range that depends on the moment (the other end of a pair of
// limits, a slider's span): the refusal states the narrowed range, followed by `because` (why
// the range is narrowed) when given.
bool AskNumberWithin(NumberPrompt id, const TypedRange& within, float* ret, float sugg,
                     const char* prompt, const char* title, const std::string& because = {});
// A pair of limits of one row: the lower asked first, then the upper, which must lie above it.
// Both are set only when both were answered.
bool AskNumberPair(NumberPrompt id, float* lo, float* hi, float loSugg, float hiSugg,
                   const char* loPrompt, const char* hiPrompt, const char* title);
// The part of range `a` that lies within `b`.
TypedRange NarrowedRange(const TypedRange& a, const TypedRange& b);
// The same for a whole number; the suggestion is shown as it stands.
bool AskCount(NumberPrompt id, long* ret, long sugg, const char* prompt, const char* title);
bool AskCount(NumberPrompt id, int* ret, int sugg, const char* prompt, const char* title);

// Called each time a prompt of the table is shown (`attempt` 0 the first time, then once more
// for every asking again), before it shows: a sweep learns from it which row a command's
// prompt uses. Empty: none.
using NumberPromptWatch = std::function<void(const NumberPromptRow& row, int attempt)>;
void SetNumberPromptWatch(NumberPromptWatch watch);

#endif  // TALVORN_KIT_NUMBERPROMPT_H
