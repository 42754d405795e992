/*
 * Expands commands.def into one static table and searches it linearly by id; an unknown id ends in
 * a null entry or an empty text.
 */
#include "resources/commandids.h"

const std::vector<CommandInfo>& CommandInfos() {
  static const std::vector<CommandInfo> infos = {
#define TALVORN_COMMAND(id, name, handler, text) {id, #name, text},
#include "resources/commands.def"
#undef TALVORN_COMMAND
  };
  return infos;
}

const CommandInfo* FindCommandInfo(int id) {
  for (const CommandInfo& c : CommandInfos())
    if (c.id == id) return &c;
  return nullptr;
}

const char* CommandText(int id) {
  const CommandInfo* c = FindCommandInfo(id);
  return c ? c->text : "";
}

std::string CommandLabel(int id) {
  std::string label;
  // Both "&Open \tF3" and "Open" give "Open".
  for (const char* p = CommandText(id); *p && *p != '\t'; ++p)
    if (*p != '&') label += *p;
  while (!label.empty() && label.back() == ' ') label.pop_back();
  return label;
}
