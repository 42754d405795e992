#include "platform/app/commandline.h"

#ifndef TALVORN_VERSION
#define TALVORN_VERSION "unknown"
#endif

namespace plat {

CommandLine ParseCommandLine(const std::vector<std::string>& args) {
  CommandLine c;
  auto refuse = [&c](std::string why) {
    c.mode = CommandLine::Mode::Refused;
    c.error = std::move(why);
    return c;
  };
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--help" || a == "-h") {
      c.mode = CommandLine::Mode::Help;
      return c;
    }
    if (a == "--version") {
      c.mode = CommandLine::Mode::Version;
      return c;
    }
    if (a == "--script") {
      if (i != 0) return refuse("--script must come first");
      if (i + 1 >= args.size()) return refuse("--script needs a script file");
      c.mode = CommandLine::Mode::Script;
      c.script = args[++i];
      continue;
    }
    if (a == "--") {  // everything after it is a file, even when it starts with '-'
      c.files.insert(c.files.end(), args.begin() + static_cast<long>(i) + 1, args.end());
      break;
    }
    if (a.size() > 1 && a[0] == '-') return refuse("unknown option " + a);
    c.files.push_back(a);
  }
  return c;
}

std::string UsageText() {
  return "usage: talvorn [file.talvorn | file.xp]\n"
         "       talvorn --script FILE [file.talvorn | file.xp]\n"
         "       talvorn --help | --version\n"
         "\n"
         "Without options the main window \"TALVORN Analysis\" opens (a display is needed) and\n"
         "reads the configuration (.talvorn) or experiment file (.xp) given.\n"
         "--script FILE runs the script FILE on the headless back end, without a display: each\n"
         "line answers a question in advance or runs a command, and everything the program\n"
         "shows is written to standard output.\n"
         "--help prints this text, --version the program's version.\n"
         "\n"
         "Environment: TALVORN_HOME names the program folder (preferences, default parameter\n"
         "files and the work folder temp/); without it, the folder of the executable.\n";
}

std::string VersionText() { return std::string("talvorn ") + TALVORN_VERSION + "\n"; }

}  // namespace plat
