// Every Qt warning during the GUI tests is a test failure: a painter opened twice on one
// image, a recursive repaint or a failed begin() leaves parts of the window undrawn while the
// program carries on.
#include <gtest/gtest.h>

#include <QString>
#include <QtGlobal>
#include <cstdio>
#include <string>

namespace {
void FailOnWarning(QtMsgType type, const QMessageLogContext&, const QString& msg) {
  const std::string text = msg.toStdString();
  std::fprintf(stderr, "Qt: %s\n", text.c_str());
  if (type == QtDebugMsg || type == QtInfoMsg) return;
  // Messages of the offscreen platform plugin about features it lacks are not ours.
  if (text.find("This plugin does not support") != std::string::npos) return;
  if (text.find("XDG_RUNTIME_DIR") != std::string::npos) return;
  ADD_FAILURE() << "Qt warning: " << text;
}

const bool installed = [] {
  qInstallMessageHandler(FailOnWarning);
  return true;
}();
}  // namespace
