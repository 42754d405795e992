// Routing of the window's mouse, key and drop messages to their handlers.
#include "platform/ui/ui.h"
#include "shell/zeziwindow.h"

// Unpacks the platform's mouse, key and drop events and hands them to the window's Ev handlers.
void ZEZIWindow::Mouse(const plat::MouseEvent& e) {
  using K = plat::MouseEvent::Kind;
  switch (e.kind) {
    case K::LButtonDown: EvLButtonDown(e.modKeys, e.pos); break;
    case K::LButtonUp: EvLButtonUp(e.modKeys, e.pos); break;
    case K::LButtonDblClk: EvLButtonDblClk(e.modKeys, e.pos); break;
    case K::RButtonDown: EvRButtonDown(e.modKeys, e.pos); break;
    case K::RButtonUp: EvRButtonUp(e.modKeys, e.pos); break;
    case K::RButtonDblClk: EvRButtonDblClk(e.modKeys, e.pos); break;
    case K::Move: EvMouseMove(e.modKeys, e.pos); break;
  }
}

void ZEZIWindow::KeyDown(const plat::KeyEvent& e) {
  EvKeyDown(e);
  // Runs after EvKeyDown, so an Esc that ends a right drag there still reaches EvChar as character
  // 27 in the same key press.
  if (e.ch > 0) EvChar(e);
}

void ZEZIWindow::DropFiles(const std::vector<std::string>& paths) { EvDropFiles(paths); }
