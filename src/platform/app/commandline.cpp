/*
 * Turns the argument list into a CommandLine in one pass from left to right and supplies the help
 * and version texts. The pass stops at the first help or version request or the first error, so
 * later arguments are not looked at.
 */
#include "platform/app/commandline.h"

#include "platform/app/app.h"

#ifndef TALVORN_VERSION
#define TALVORN_VERSION "unknown"
#endif

namespace plat {

CommandLine ParseCommandLine(const std::vector<std::string>& args) {
  CommandLine c;
  // Returns a copy of c as filled so far: options and files read before the error stay in the
  // result, and mode tells that it was refused.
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
    if (a == "--seed") {
      if (!c.files.empty()) return refuse("--seed must come before the files");
      // Takes the next argument as the value, and ++i below steps over it. A repeated --seed
      // replaces the earlier one.
      if (i + 1 >= args.size() || !ParseSeed(args[i + 1], c.seed))
        return refuse("--seed needs a whole number from 0 to 4294967295");
      c.hasSeed = true;
      ++i;
      continue;
    }
    if (a == "--script") {
      // The test on c.script also refuses a second --script. The two options may come in either
      // order, as long as both precede the files.
      if (!c.files.empty() || !c.script.empty()) return refuse("--script must come before the files");
      if (i + 1 >= args.size()) return refuse("--script needs a script file");
      c.mode = CommandLine::Mode::Script;
      // The next argument is taken as it is, so "--script --help" names a script called --help.
      c.script = args[++i];
      continue;
    }
    if (a == "--") {  // everything after it is a file, even when it starts with '-'
      c.files.insert(c.files.end(), args.begin() + static_cast<long>(i) + 1, args.end());
      break;
    }
    // A lone "-" has size 1 and passes as a file name.
    if (a.size() > 1 && a[0] == '-') return refuse("unknown option " + a);
    c.files.push_back(a);
  }
  return c;
}

std::string UsageText() {
  return "usage: talvorn [--seed N] [file.talvorn | file.xp]\n"
         "       talvorn --script FILE [--seed N] [file.talvorn | file.xp]\n"
         "       talvorn --help | --version\n"
         "\n"
         "Without options the main window \"TALVORN Analysis\" opens (a display is needed) and\n"
         "reads the configuration (.talvorn) or experiment file (.xp) given.\n"
         "--script FILE runs the script FILE on the headless back end, without a display: each\n"
         "line answers a question in advance or runs a command, and everything the program\n"
         "shows is written to standard output.\n"
         "--seed N fixes the seed of every random generator (random restarts, Monte Carlo),\n"
         "so that the same commands give the same results; without it the seed is taken from\n"
         "the clock. Fit reports and trajectory files name the seed in use.\n"
         "--help prints this text, --version the program's version.\n"
         "\n"
         "Environment: TALVORN_HOME names the program folder (preferences, default parameter\n"
         "files and the work folder temp/); without it, the folder of the executable.\n";
}

std::string VersionText() { return std::string("talvorn ") + TALVORN_VERSION + "\n"; }

}  // namespace plat
