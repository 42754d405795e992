// The program's entry: `talvorn [file]` opens the main window; `talvorn --script FILE [file]`
// runs the script on the headless back end without a display. The command line is read before
// the GUI starts, so --help, --version and a wrong option need no display.
#include <iostream>
#include <string>
#include <vector>

#include "platform/app/app.h"
#include "platform/app/commandline.h"
#include "platform/qt/gui.h"
#include "platform/script/script.h"
#include "shell/entry.h"

int main(int argc, char** argv) {
  const plat::CommandLine cl = plat::ParseCommandLine({argv + 1, argv + argc});
  switch (cl.mode) {
    case plat::CommandLine::Mode::Help:
      std::cout << plat::UsageText();
      return 0;
    case plat::CommandLine::Mode::Version:
      std::cout << plat::VersionText();
      return 0;
    case plat::CommandLine::Mode::Refused:
      std::cerr << "talvorn: " << cl.error << "\n\n" << plat::UsageText();
      return 2;
    case plat::CommandLine::Mode::Script:
      RegisterTalvornMainWindow();
      if (cl.hasSeed) plat::ApplySeed(cl.seed);
      return plat::script::RunScriptFile(cl.script, cl.files, std::cout, std::cerr);
    case plat::CommandLine::Mode::Gui:
      break;
  }
  RegisterTalvornMainWindow();
  if (cl.hasSeed) plat::ApplySeed(cl.seed);
  plat::qt::GuiApp app(argc, argv);
  app.Start(plat::GetContentFactory(), cl.files);
  return app.Exec();
}
