// `talvorn --script FILE`: runs the program on the headless back end from a line-based script
// of commands, answers, events and pictures, with no display. The format is documented in
// README.md ("Script mode").
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace plat::script {

// Runs the script `text` (named `name` in messages). The transcript of everything shown goes
// to `out`, errors to `err`. Returns 0 on success, the program's exit code when a command
// asked to quit with one, 1 when the script failed (an unexpected question, an unknown
// command, a bad line, answers left unused).
int RunScript(const std::string& text, const std::string& name, const std::vector<std::string>& args,
              std::ostream& out, std::ostream& err);
// Reads FILE and runs it; 2 when the file cannot be read.
int RunScriptFile(const std::string& path, const std::vector<std::string>& args, std::ostream& out,
                  std::ostream& err);

// One token of a script line; `quoted` tells "cancel" from cancel.
struct Token {
  std::string text;
  bool quoted = false;
};
// Splits a line into words; double quotes group words ("a b"), \" and \\ escape inside them.
// False with `error` set when a quote is not closed.
bool Tokenize(const std::string& line, std::vector<Token>& tokens, std::string& error);

}  // namespace plat::script
