// Command ids of the main window, named after their methods (CM_FITSTART = 215 for
// ZEZIWindow::CmFitStart), and what the command table records about each.
#pragma once

#include <string>
#include <vector>

enum CommandId : int {
#define TALVORN_COMMAND(id, name, handler, text) name = id,
#include "resources/commands.def"
#undef TALVORN_COMMAND
};

struct CommandInfo {
  int id;
  const char* name;  // "CM_FITSTART"
  const char* text;  // menu text, with '&' and the shortcut after a tab
};

// Every command in id order.
const std::vector<CommandInfo>& CommandInfos();
// The entry of `id`, or null when the id is not a command.
const CommandInfo* FindCommandInfo(int id);
// The menu text of `id` (empty when unknown).
const char* CommandText(int id);
// The menu text without '&', without the shortcut after the tab, and without trailing blanks:
// the name under which messages mention the command.
std::string CommandLabel(int id);
