// The templates of the "Global Parameters" dialogs. Every template holds the 115 controls of
// the global-parameter transfer record, in record order, plus OK and Cancel; a template shows
// only the rows of its model (a label, an edit, a switch) and keeps every other control hidden.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/ui/dialog.h"

// One control of the record: its field name, control id, kind and, for edits, the width of its
// text field (terminator included; 0 for switches).
struct GlobalParamsControl {
  const char* name;
  int id;
  plat::ControlKind kind;
  std::size_t width;
};

// The 115 controls in record order.
const std::vector<GlobalParamsControl>& GlobalParamsControls();
// The control id of record field `name`; 0 when the record has no such field.
int GlobalParamsControlId(const std::string& name);

// One visible row of a template: a label, an edit field and a switch, named by record field
// (null where absent), with the switch's caption.
struct GlobalParamsRow {
  const char* label;
  const char* edit;
  const char* check;
  const char* checkText = nullptr;
  const char* named = nullptr;  // the field's name in messages, where the row's text alone is ambiguous
};

// Builds template `id` with `caption`: the rows' controls visible (labels as statics with ids
// from 2000 on), the rest of the record hidden, then OK and Cancel.
plat::DialogTemplate MakeGlobalParamsTemplate(int id, const std::string& caption,
                                              const std::vector<GlobalParamsRow>& rows);

// The template of dialog `id`; an id without rows of its own gives a template that shows only
// OK and Cancel.
plat::DialogTemplate GlobalParamsTemplate(int id);
// The name of edit `edit` in template `id`, as the user sees it: the row's own name, else its
// label or switch text; empty when the template does not show the edit.
std::string GlobalParamsFieldLabel(int id, const std::string& edit);
// The ids of the templates with rows.
std::vector<int> GlobalParamsTemplateIds();
