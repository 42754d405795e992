// The methods of the commands that the command table (resources/commands.def) marks PENDING:
// each shows that the command is not available yet, under its menu text. A subsystem that
// builds a command marks its line BUILT and defines the method in its own folder.
#include "shell/zeziwindow.h"

#define TALVORN_STUB_PENDING(name, handler) \
  void ZEZIWindow::handler() { CommandNotAvailable(CommandLabel(name).c_str()); }
#define TALVORN_STUB_BUILT(name, handler)
#define TALVORN_COMMAND(id, name, handler, state, text) TALVORN_STUB_##state(name, handler)
#include "resources/commands.def"
#undef TALVORN_COMMAND
