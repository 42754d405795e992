#include "platform/qt/gui.h"

#include <clocale>

#include "platform/threads.h"

namespace plat::qt {

GuiApp::GuiApp(int& argc, char** argv) : app_(std::make_unique<QApplication>(argc, argv)) {
  // QApplication sets the C library's locale from the environment; numbers are read and
  // written in the C locale whatever the user's.
  std::setlocale(LC_NUMERIC, "C");
  SetUiThread();
  backend_ = std::make_unique<QtBackend>();
  setBackend(backend_.get());
}

GuiApp::~GuiApp() {
  Window().SetContent(nullptr);
  content_.reset();
  setBackend(nullptr);
  backend_.reset();
}

void GuiApp::Start(const ContentFactory& factory, const std::vector<std::string>& args) {
  Window().SetCaption("TALVORN Analysis");
  content_ = factory(args);
  Window().SetContent(content_.get());
  // A start-up that ended (the disclaimer was declined) shows no window.
  if (!backend_->quitRequested()) Window().show();
}

int GuiApp::Exec() {
  if (backend_->quitRequested()) return backend_->ExitCode();
  int code = app_->exec();
  return backend_->quitRequested() ? backend_->ExitCode() : code;
}

}  // namespace plat::qt
