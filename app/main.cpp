// The program's entry: `talvorn [file]` opens the main window; `talvorn --script FILE [file]`
// runs the script on the headless back end without a display.
#include <iostream>
#include <string>
#include <vector>

#include "platform/app/app.h"
#include "platform/qt/gui.h"
#include "platform/script/script.h"
#include "shell/entry.h"

int main(int argc, char** argv) {
  RegisterTalvornMainWindow();
  std::vector<std::string> args(argv + 1, argv + argc);
  if (!args.empty() && args[0] == "--script") {
    if (args.size() < 2) {
      std::cerr << "usage: talvorn --script FILE [file.talvorn | file.xp]\n";
      return 2;
    }
    std::vector<std::string> rest(args.begin() + 2, args.end());
    return plat::script::RunScriptFile(args[1], rest, std::cout, std::cerr);
  }
  plat::qt::GuiApp app(argc, argv);
  app.Start(plat::GetContentFactory(), args);
  return app.Exec();
}
