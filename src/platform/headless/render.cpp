#include "platform/headless/window.h"

namespace plat::headless {

std::string HeadlessWindow::RenderSvg() { return {}; }
bool HeadlessWindow::SavePng(const std::string&) { return false; }
bool HeadlessWindow::SaveSvg(const std::string&) { return false; }

}  // namespace plat::headless
