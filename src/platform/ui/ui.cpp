#include "platform/ui/ui.h"

#include <atomic>

#include "platform/headless/headless.h"
#include "platform/threads.h"
#include "platform/ui/answers.h"
#include "platform/ui/dialog.h"

namespace plat {

std::vector<int> BoxAnswers(unsigned style) {
  switch (style & MB_TYPEMASK) {
    case MB_OKCANCEL: return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE: return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL: return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO: return {IDYES, IDNO};
    case MB_RETRYCANCEL: return {IDRETRY, IDCANCEL};
    default: return {IDOK};
  }
}

std::string AnswerName(int answer) {
  switch (answer) {
    case IDOK: return "OK";
    case IDCANCEL: return "Cancel";
    case IDABORT: return "Abort";
    case IDRETRY: return "Retry";
    case IDIGNORE: return "Ignore";
    case IDYES: return "Yes";
    case IDNO: return "No";
    default: return std::to_string(answer);
  }
}

std::string BoxAnswerNames(unsigned style) {
  const std::vector<int> offered = BoxAnswers(style);
  std::string words;
  for (std::size_t i = 0; i < offered.size(); ++i)
    words += (i == 0 ? "" : i + 1 == offered.size() ? " or " : ", ") + AnswerName(offered[i]);
  return words;
}

namespace {
// Read by worker threads (their boxes go through it) while the user-interface thread may be
// the first to use it, so the pointer is atomic and the default is installed once.
std::atomic<Backend*> g_backend{nullptr};

Backend& installed() {
  Backend* b = g_backend.load(std::memory_order_acquire);
  if (!b) {
    Backend* fallback = &headless::defaultBackend();
    if (g_backend.compare_exchange_strong(b, fallback, std::memory_order_acq_rel)) b = fallback;
  }
  return *b;
}

// The button a box declines with where no question may reach the user.
int DecliningButton(unsigned style) {
  switch (style & MB_TYPEMASK) {
    case MB_OK: return IDOK;
    case MB_YESNO: return IDNO;
    case MB_ABORTRETRYIGNORE: return IDABORT;
    default: return IDCANCEL;
  }
}

// Every question the system asks goes through here to the installed back end: a Cancel is
// noted for the command that asked it, and while questions are quiet none is asked.
class AnswerNotingBackend final : public Backend {
 public:
  int messageBox(const std::string& text, const std::string& caption, unsigned style, bool owned) override {
    if (QuestionsQuiet()) return DecliningButton(style);
    const int answer = installed().messageBox(text, caption, style, owned);
    if (answer == IDCANCEL || answer == IDABORT) NoteCancelled();
    return answer;
  }
  bool inputDialog(const std::string& caption, const std::string& prompt, std::string& text) override {
    if (QuestionsQuiet()) return false;
    const bool ok = installed().inputDialog(caption, prompt, text);
    if (!ok) NoteCancelled();
    return ok;
  }
  std::vector<std::string> openFileDialog(const OpenFileRequest& req) override {
    if (QuestionsQuiet()) return {};
    std::vector<std::string> chosen = installed().openFileDialog(req);
    if (chosen.empty()) NoteCancelled();
    return chosen;
  }
  std::string saveFileDialog(const SaveFileRequest& req) override {
    if (QuestionsQuiet()) return {};
    std::string chosen = installed().saveFileDialog(req);
    if (chosen.empty()) NoteCancelled();
    return chosen;
  }
  // A dialog's Cancel is noted by Dialog::Execute, which knows how it ended.
  void runDialog(Dialog& d) override {
    if (!QuestionsQuiet()) installed().runDialog(d);
  }
  void setClipboardText(const std::string& text) override { installed().setClipboardText(text); }
  std::string clipboardText() override { return installed().clipboardText(); }
  void setClipboardPicture(const gdi::Metafile& picture, int w, int h) override {
    installed().setClipboardPicture(picture, w, h);
  }
  void beep(unsigned style) override { installed().beep(style); }
  void playSound(const std::string& path, bool sync) override { installed().playSound(path, sync); }
  void setCursor(Cursor c) override { installed().setCursor(c); }
  bool pollKey(int* charCode) override { return installed().pollKey(charCode); }
  bool peekKey() override { return installed().peekKey(); }
  WindowHost& mainWindow() override { return installed().mainWindow(); }
  void runOnUiThread(std::function<void()> fn, bool wait) override { installed().runOnUiThread(std::move(fn), wait); }
  void requestQuit(int exitCode) override { installed().requestQuit(exitCode); }
  bool quitRequested() const override { return installed().quitRequested(); }
  bool drawsOnScreen() const override { return installed().drawsOnScreen(); }
};
}  // namespace

Backend& backend() {
  static AnswerNotingBackend noting;
  return noting;
}

void setBackend(Backend* b) { g_backend.store(b, std::memory_order_release); }

int MessageBox(const std::string& text, const std::string& caption, unsigned style, bool owned) {
  if (OnUiThread()) return backend().messageBox(text, caption, style, owned);
  // A worker thread's box is shown by the user-interface thread; the worker waits for the answer.
  int answer = IDCANCEL;
  backend().runOnUiThread([&] { answer = backend().messageBox(text, caption, style, owned); }, true);
  return answer;
}

void Beep(unsigned style) { backend().beep(style); }

}  // namespace plat
