// Starting the GUI: the application object, the Qt back end and the main window.
#pragma once

#include <QApplication>
#include <memory>
#include <string>
#include <vector>

#include "platform/app/app.h"
#include "platform/qt/backend.h"

namespace plat::qt {

class GuiApp {
 public:
  // Creates the application (numbers stay in the C locale) and installs the Qt back end.
  GuiApp(int& argc, char** argv);
  ~GuiApp();

  // Makes the main window's content and shows the window.
  void Start(const ContentFactory& factory, const std::vector<std::string>& args);
  // Runs the message loop; returns the exit code (at once when the program asked to quit
  // during its start-up).
  int Exec();

  QtMainWindow& Window() { return backend_->Window(); }
  QtBackend& Backend() { return *backend_; }

 private:
  std::unique_ptr<QApplication> app_;
  std::unique_ptr<QtBackend> backend_;
  std::unique_ptr<WindowContent> content_;
};

}  // namespace plat::qt
