// The script runner's commands: each script line is one call of Runner::Execute.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/headless/headless.h"
#include "platform/script/script.h"

namespace plat::script {

class Runner {
 public:
  Runner(headless::HeadlessBackend& b, std::vector<std::string> args) : b_(b), args_(std::move(args)) {}
  ~Runner() { Close(); }

  // Runs one tokenised line; false with `error` set when the line is wrong or fails.
  bool Execute(const std::vector<Token>& t, std::string& error);
  // True after "quit" or when the program asked to quit.
  bool Finished() const { return finished_ || b_.quitRequested(); }
  // Starts the program if no line did, and lets the last repaint happen.
  void Finish();
  // Detaches and destroys the program's window content.
  void Close();

 private:
  void start();
  bool answer(const std::vector<Token>& t, std::string& error);
  bool action(const std::vector<Token>& t, std::string& error);
  bool command(const std::vector<Token>& t, bool byMenu, std::string& error);
  bool press(const std::vector<Token>& t, std::string& error);
  bool mouse(const std::vector<Token>& t, std::string& error);
  bool drop(const std::vector<Token>& t, std::string& error);
  bool picture(const std::vector<Token>& t, std::string& error);

  headless::HeadlessBackend& b_;
  std::vector<std::string> args_;
  std::unique_ptr<WindowContent> content_;
  bool started_ = false;
  bool finished_ = false;
};

}  // namespace plat::script
