/*
 * Answers questions from answers_ or the responder and logs the outcome in transcript_. Apart from
 * auto-acknowledged message boxes, questions go through take, which checks the front answer and
 * removes it, or logs a refusal and throws; the asking method then records the result. Work that
 * other threads post without waiting stays in tasks_ until the user-interface thread pumps it,
 * which key polls do. mu_ guards the queues and the transcript, while uiMu_ lets one piece of
 * posted work run at a time and is taken before mu_, not after it.
 */
#include "platform/headless/headless.h"

#include <algorithm>

#include "platform/threads.h"
#include "platform/ui/dialog.h"

namespace plat::headless {

namespace {
const char* kindName(Answer::Kind k) {
  switch (k) {
    case Answer::Kind::MessageBox: return "message box";
    case Answer::Kind::Input: return "input dialog";
    case Answer::Kind::OpenFile: return "open-file dialog";
    case Answer::Kind::SaveFile: return "save-file dialog";
    case Answer::Kind::Dialog: return "dialog";
  }
  return "question";
}
std::string buttonName(int b) {
  switch (b) {
    case IDOK: return "OK";
    case IDCANCEL: return "Cancel";
    case IDYES: return "Yes";
    case IDNO: return "No";
    default: return std::to_string(b);
  }
}
Answer makeAnswer(Answer::Kind kind, const std::string& match, int button, std::vector<std::string> texts) {
  Answer a;
  a.kind = kind;
  a.match = match;
  a.button = button;
  a.texts = std::move(texts);
  return a;
}
}  // namespace

// window_ is declared after the queues and mutexes, so it is built after them and destroyed before
// them; the window calls back into this object.
HeadlessBackend::HeadlessBackend() : window_(std::make_unique<HeadlessWindow>(*this)) {}
HeadlessBackend::~HeadlessBackend() = default;

HeadlessBackend& defaultBackend() {
  // Built on the first call and shared by every caller, so scripted answers and the transcript
  // carry over from one user to the next until clear().
  static HeadlessBackend b;
  return b;
}

// The button is not checked here; messageBox compares it with the buttons on offer once the box is
// asked.
void HeadlessBackend::expectMessageBox(const std::string& match, int button) {
  std::lock_guard lk(mu_);
  answers_.push_back(makeAnswer(Answer::Kind::MessageBox, match, button, {}));
}
void HeadlessBackend::expectInput(const std::string& match, const std::string& text) {
  std::lock_guard lk(mu_);
  answers_.push_back(makeAnswer(Answer::Kind::Input, match, IDOK, {text}));
}
void HeadlessBackend::expectInputCancel(const std::string& match) {
  std::lock_guard lk(mu_);
  answers_.push_back(makeAnswer(Answer::Kind::Input, match, IDCANCEL, {}));
}
// An empty list of paths stands for Cancel.
void HeadlessBackend::expectOpenFile(const std::string& match, std::vector<std::string> paths) {
  std::lock_guard lk(mu_);
  answers_.push_back(makeAnswer(Answer::Kind::OpenFile, match, IDOK, std::move(paths)));
}
void HeadlessBackend::expectSaveFile(const std::string& match, const std::string& path) {
  std::lock_guard lk(mu_);
  answers_.push_back(makeAnswer(Answer::Kind::SaveFile, match, IDOK, {path}));
}
void HeadlessBackend::expectDialog(const std::string& match,
                                   std::vector<std::pair<int, std::string>> fields,
                                   std::vector<int> buttons) {
  std::lock_guard lk(mu_);
  Answer a = makeAnswer(Answer::Kind::Dialog, match, IDOK, {});
  a.fields = std::move(fields);
  a.buttons = std::move(buttons);
  answers_.push_back(std::move(a));
}
void HeadlessBackend::injectKeyAtPoll(int n, int ch) {
  std::lock_guard lk(mu_);
  // Stored as an absolute poll number: after 5 polls, n = 2 gives 7. Zero and negative n count as
  // 1, the next poll.
  keys_.emplace_back(polls_ + std::max(n, 1), ch);
}
void HeadlessBackend::injectKeyWhen(std::function<bool()> ready, int ch) {
  std::lock_guard lk(mu_);
  // An empty function must not enter the list, because calling it in pollKey would throw.
  if (!ready) {
    keysWhen_.clear();
    return;
  }
  keysWhen_.emplace_back(std::move(ready), ch);
}

std::vector<Event> HeadlessBackend::transcript() const {
  std::lock_guard lk(mu_);
  return transcript_;
}
std::size_t HeadlessBackend::transcriptSize() const {
  std::lock_guard lk(mu_);
  return transcript_.size();
}
std::vector<Event> HeadlessBackend::transcriptFrom(std::size_t from) const {
  std::lock_guard lk(mu_);
  // An index at or past the end, such as one kept from before a clear(), yields nothing instead of
  // an invalid range.
  if (from >= transcript_.size()) return {};
  return std::vector<Event>(transcript_.begin() + static_cast<std::ptrdiff_t>(from), transcript_.end());
}
std::size_t HeadlessBackend::pendingAnswers() const {
  std::lock_guard lk(mu_);
  return answers_.size();
}
void HeadlessBackend::clear() {
  std::lock_guard lk(mu_);
  answers_.clear();
  transcript_.clear();
  // The keys hold absolute poll numbers, so they have to go together with the counter reset below.
  keys_.clear();
  clipboard_.clear();
  clipboardPicture_.reset();
  polls_ = 0;
  quit_ = false;
  exitCode_ = 0;
  autoAck_ = false;
  tasks_.clear();
  // Runs with mu_ held and takes the window's own lock inside it. Window code therefore must not
  // call back here while holding its lock, or two threads could block each other.
  window_->Reset();
}

void HeadlessBackend::setTranscriptSink(std::function<void(const Event&)> sink) {
  std::lock_guard lk(mu_);
  sink_ = std::move(sink);
}

void HeadlessBackend::append(Event e) {
  std::lock_guard lk(mu_);
  transcript_.push_back(std::move(e));
  // The sink runs under mu_, which keeps events in order but makes other threads wait for it. Its
  // argument refers into transcript_ and is good only until the next event is added.
  if (sink_) sink_(transcript_.back());
}

void HeadlessBackend::record(Event e) {
  std::lock_guard lk(mu_);
  append(std::move(e));
}

void HeadlessBackend::setResponder(Responder responder) {
  std::lock_guard lk(mu_);
  responder_ = std::move(responder);
}

// Finds the answer to one question. Refusals are logged before the throw, so the transcript ends
// with the question that stopped the script, and the answer that did not fit stays in the queue.
Answer HeadlessBackend::take(Answer::Kind kind, const std::string& caption, const std::string& text,
                             const char* what, unsigned style, const std::string& suggested) {
  std::lock_guard lk(mu_);
  // The responder is asked only once the script has run out, and its answer is returned without
  // the kind and match checks below. If it returns nothing, the question fails as unexpected.
  if (answers_.empty() && responder_) {
    if (std::optional<Answer> a = responder_(kind, Event{what, caption, text, suggested, style, true}))
      return *a;
  }
  if (answers_.empty() || answers_.front().kind != kind) {
    std::string msg = std::string("unexpected ") + kindName(kind) + " \"" + caption + "\": " + text;
    if (!answers_.empty())
      msg += std::string(" (the script expected a ") + kindName(answers_.front().kind) +
             (answers_.front().match.empty() ? "" : " matching \"" + answers_.front().match + "\"") +
             ")";
    append({what, caption, text, "<unexpected>", 0, true});
    throw UnexpectedQuestion(msg);
  }
  const Answer& a = answers_.front();
  // For a dialog, text holds the template id. Comparing it whole keeps "12" from matching dialog
  // 112, as the substring search further down would.
  if (kind == Answer::Kind::Dialog && !a.match.empty() &&
      a.match.find_first_not_of("0123456789") == std::string::npos) {
    // A dialog answer given by template id matches that id only.
    if (text != a.match) {
      std::string msg = "unexpected dialog " + text + " \"" + caption +
                        "\" (the script expected dialog " + a.match + ")";
      append({what, caption, text, "<unexpected>", 0, true});
      throw UnexpectedQuestion(msg);
    }
  } else if (!a.match.empty() && caption.find(a.match) == std::string::npos &&
      text.find(a.match) == std::string::npos) {
    std::string msg = std::string("unexpected ") + kindName(kind) + " \"" + caption + "\": " + text +
                      " (the script expected one matching \"" + a.match + "\")";
    append({what, caption, text, "<unexpected>", 0, true});
    throw UnexpectedQuestion(msg);
  }
  // Copied first, because a refers to the front element, which pop_front destroys.
  Answer out = a;
  answers_.pop_front();
  return out;
}

int HeadlessBackend::messageBox(const std::string& text, const std::string& caption, unsigned style,
                                bool owned) {
  {
    std::lock_guard lk(mu_);
    // Only the button bits count, so an OK box with an icon flag still qualifies.
    bool okOnly = (style & MB_TYPEMASK) == MB_OK;
    // A message box answer at the front is used even when auto-acknowledge is on. An answer of
    // another kind stays queued for its own question while the box is acknowledged.
    bool scripted = !answers_.empty() && answers_.front().kind == Answer::Kind::MessageBox;
    if (autoAck_ && okOnly && !scripted) {
      append({"messagebox", caption, text, "OK", style, owned});
      return IDOK;
    }
  }
  Answer a = take(Answer::Kind::MessageBox, caption, text, "messagebox", style);
  // A box returns only one of its own buttons: an answer it does not offer (OK to a Yes/No
  // question) would run a path no user can reach.
  const std::vector<int> offered = BoxAnswers(style);
  if (std::find(offered.begin(), offered.end(), a.button) == offered.end()) {
    record({"messagebox", caption, text, "<not offered: " + AnswerName(a.button) + ">", style, owned});
    throw UnexpectedQuestion("the answer " + AnswerName(a.button) + " is not offered by the message box \"" +
                             caption + "\": " + text + " (it offers " + BoxAnswerNames(style) + ")");
  }
  record({"messagebox", caption, text, AnswerName(a.button), style, owned});
  return a.button;
}

// On entry text holds the suggestion and on OK it receives the typed text; on Cancel it is left as
// it was.
bool HeadlessBackend::inputDialog(const std::string& caption, const std::string& prompt,
                                  std::string& text) {
  Answer a = take(Answer::Kind::Input, caption, prompt, "input", 0, text);
  if (a.button != IDOK) {
    record({"input", caption, prompt, "Cancel (suggested " + text + ")", 0, true});
    return false;
  }
  std::string typed = a.texts.empty() ? std::string() : a.texts.front();
  // Recorded before text is overwritten, because the event shows the suggestion too.
  record({"input", caption, prompt, typed + " (suggested " + text + ")", 0, true});
  text = typed;
  return true;
}

std::vector<std::string> HeadlessBackend::openFileDialog(const OpenFileRequest& req) {
  Answer a = take(Answer::Kind::OpenFile, req.title, req.initialFolder, "open");
  std::string joined;
  // Paths are joined for the transcript only: "a" and "b" are logged as "a;b".
  for (auto& p : a.texts) joined += (joined.empty() ? "" : ";") + p;
  record({"open", req.title, req.initialFolder, joined.empty() ? "Cancel" : joined, 0, true});
  // Cut after recording, so the transcript still shows all the scripted paths when the request
  // allows just one.
  if (!req.multiple && a.texts.size() > 1) a.texts.resize(1);
  return a.texts;
}

std::string HeadlessBackend::saveFileDialog(const SaveFileRequest& req) {
  Answer a = take(Answer::Kind::SaveFile, req.title, req.suggestedName, "save");
  std::string p = a.texts.empty() ? std::string() : a.texts.front();
  record({"save", req.title, req.suggestedName, p.empty() ? "Cancel" : p, 0, true});
  return p;
}

void HeadlessBackend::setClipboardText(const std::string& text) {
  std::lock_guard lk(mu_);
  clipboard_ = text;
  append({"clipboard", "", text, "", 0, true});
}
std::string HeadlessBackend::clipboardText() {
  std::lock_guard lk(mu_);
  return clipboard_;
}
void HeadlessBackend::setClipboardPicture(const gdi::Metafile& picture, int widthHundredthsMm,
                                          int heightHundredthsMm) {
  std::lock_guard lk(mu_);
  // A new object for each picture, so a handle given out earlier keeps the picture it had.
  clipboardPicture_ = std::make_shared<gdi::Metafile>(picture);
  append({"clipboard-picture", "",
                         std::to_string(widthHundredthsMm) + " x " + std::to_string(heightHundredthsMm), "", 0, true});
}
gdi::MetafileHandle HeadlessBackend::clipboardPicture() const {
  std::lock_guard lk(mu_);
  return clipboardPicture_;
}
void HeadlessBackend::beep(unsigned style) { record({"beep", "", "", "", style, true}); }
void HeadlessBackend::playSound(const std::string& path, bool sync) {
  record({"sound", sync ? "sync" : "async", path, "", 0, true});
}
void HeadlessBackend::setCursor(Cursor c) {
  // Indexed by the enumerator's value: the names must stay in the order of Cursor, and a new
  // cursor needs a name here.
  static const char* names[] = {"arrow", "cross", "wait", "sizewe"};
  record({"cursor", "", names[static_cast<int>(c)], "", 0, true});
}

// Plays a dialog in rounds, each taking one answer, filling its fields and pressing its buttons,
// until the dialog ends. The answer has left the queue before any button is pressed, so a question
// raised by a press takes the next one. A dialog that has already ended takes no answer and is
// just recorded.
void HeadlessBackend::runDialog(Dialog& d) {
  const std::string caption = d.Template().caption;
  const std::string id = std::to_string(d.Template().id);
  // Collects the presses of all rounds, so the final event can read "Yes,OK -> OK".
  std::string pressed;
  while (!d.Ended()) {
    asked_ = &d;
    Answer a;
    try {
      a = take(Answer::Kind::Dialog, caption, id, "dialog");
    } catch (...) {
      // Cleared on a throw as well, so askedDialog() does not keep pointing at a dialog that may
      // be gone.
      asked_ = nullptr;
      throw;
    }
    asked_ = nullptr;
    for (auto& [ctl, value] : a.fields) {
      if (!d.ApplyField(ctl, value)) {
        record({"dialog", caption, d.DescribeFields(), "<bad field " + std::to_string(ctl) + ">", 0, true});
        throw UnexpectedQuestion("dialog " + id + " \"" + caption + "\" has no control " + std::to_string(ctl) +
                                 " that takes the scripted value \"" + value + "\"");
      }
    }
    for (int b : a.buttons) {
      pressed += (pressed.empty() ? "" : ",") + buttonName(b);
      // A true result ends the round, and the buttons after it are not pressed.
      if (d.Press(b)) break;
    }
    if (d.Ended()) break;
    std::lock_guard lk(mu_);
    // Checked here rather than left to take, so that the error can name the buttons pressed. An
    // answer of another kind at the front counts as none, even with a responder set.
    bool more = (!answers_.empty() && answers_.front().kind == Answer::Kind::Dialog) ||
                (answers_.empty() && responder_);
    if (!more) {
      append({"dialog", caption, d.DescribeFields(), "<still open after " + pressed + ">", 0, true});
      throw UnexpectedQuestion("dialog " + id + " \"" + caption + "\" is still open after pressing " +
                               pressed + " and the script has no further answer for it");
    }
  }
  record({"dialog", caption, d.DescribeFields(), pressed + " -> " + buttonName(d.Result()), 0, true});
}

void HeadlessBackend::runOnUiThread(std::function<void()> fn, bool wait) {
  if (OnUiThread() || wait) {
    // A worker waiting for the answer is served at once: the scripted answers need no
    // user-interface thread, and the queue is locked against concurrent use.
    std::lock_guard lk(uiMu_);
    fn();
    return;
  }
  // Other threads that do not wait only leave the work here, and it runs at the next pumpUi on the
  // user-interface thread.
  std::lock_guard lk(mu_);
  tasks_.push_back(std::move(fn));
}

void HeadlessBackend::pumpUi() {
  if (!OnUiThread()) return;
  for (;;) {
    std::function<void()> fn;
    {
      // mu_ is released before the task runs, so the task and other threads can queue more work
      // meanwhile; the loop picks that up as well.
      std::lock_guard lk(mu_);
      if (tasks_.empty()) return;
      fn = std::move(tasks_.front());
      tasks_.pop_front();
    }
    std::lock_guard lk(uiMu_);
    fn();
  }
}

bool HeadlessBackend::pollKey(int* charCode) {
  // Polls from other threads are not counted, so they do not shift the keys set by number.
  if (!OnUiThread()) return false;
  pumpUi();
  std::lock_guard lk(mu_);
  ++polls_;
  for (auto it = keys_.begin(); it != keys_.end(); ++it) {
    // Less-or-equal keeps a key that could not be reported on time: with two keys due at poll 3,
    // the second comes at poll 4.
    if (it->first <= polls_) {
      if (charCode) *charCode = it->second;
      keys_.erase(it);
      return true;
    }
  }
  for (auto it = keysWhen_.begin(); it != keysWhen_.end(); ++it) {
    // The condition runs with mu_ held, and only when no numbered key was due.
    if (it->first()) {
      if (charCode) *charCode = it->second;
      keysWhen_.erase(it);
      return true;
    }
  }
  return false;
}
bool HeadlessBackend::peekKey() {
  pumpUi();
  std::lock_guard lk(mu_);
  // Looks one poll ahead without counting or removing anything: a key reported here is one the
  // next pollKey would find due.
  for (auto& k : keys_)
    if (k.first <= polls_ + 1) return true;
  for (auto& k : keysWhen_)
    if (k.first()) return true;
  return false;
}
void HeadlessBackend::requestQuit(int exitCode) {
  std::lock_guard lk(mu_);
  // Only sets the flag that quitRequested() returns; nothing is stopped here. A later call
  // replaces the exit code.
  quit_ = true;
  exitCode_ = exitCode;
  append({"quit", "", std::to_string(exitCode), "", 0, true});
}

}  // namespace plat::headless
