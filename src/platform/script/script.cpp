#include "platform/script/script.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <ostream>

#include "platform/app/app.h"
#include "platform/headless/headless.h"
#include "platform/script/commands.h"
#include "platform/sys/files.h"
#include "platform/sys/process.h"

namespace plat::script {

bool Tokenize(const std::string& line, std::vector<Token>& tokens, std::string& error) {
  tokens.clear();
  std::size_t i = 0, n = line.size();
  while (i < n) {
    while (i < n && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i >= n) break;
    Token t;
    while (i < n && line[i] != ' ' && line[i] != '\t') {
      if (line[i] != '"') {
        t.text += line[i++];
        continue;
      }
      t.quoted = true;
      ++i;
      bool closed = false;
      while (i < n) {
        char c = line[i++];
        if (c == '"') {
          closed = true;
          break;
        }
        if (c == '\\' && i < n && (line[i] == '"' || line[i] == '\\')) c = line[i++];
        t.text += c;
      }
      if (!closed) {
        error = "unclosed quote";
        return false;
      }
    }
    tokens.push_back(std::move(t));
  }
  return true;
}

namespace {
// A line whose first character after blanks is '#' is a comment, skipped whole before it is
// split into words: quotes in it mean nothing.
bool IsCommentLine(const std::string& line) {
  const std::size_t p = line.find_first_not_of(" \t");
  return p != std::string::npos && line[p] == '#';
}

std::string oneLine(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '\n') out += "\\n";
    else if (c == '\r') continue;
    else if (c == '\t') out += ' ';
    else out += c;
  }
  return out;
}

// In script mode outside programs are recorded, never started: one "process" event whose text
// is the argument vector, each argument in double quotes.
void RecordProcessStart(const std::vector<std::string>& argv) {
  headless::Event e;
  e.kind = "process";
  for (const std::string& a : argv) e.text += (e.text.empty() ? "\"" : " \"") + a + "\"";
  headless::defaultBackend().record(e);
}

// Writes each event of the transcript as it happens, one flushed line each, so that a long or
// stopped run can be followed; removed again when the run ends.
class TranscriptWriter {
 public:
  TranscriptWriter(headless::HeadlessBackend& b, std::ostream& out) : b_(b) {
    b_.setTranscriptSink([&out](const headless::Event& e) {
      out << e.kind << '\t' << oneLine(e.caption) << '\t' << oneLine(e.text) << '\t' << oneLine(e.answer)
          << '\n' << std::flush;
    });
  }
  ~TranscriptWriter() { b_.setTranscriptSink(nullptr); }
  TranscriptWriter(const TranscriptWriter&) = delete;
  TranscriptWriter& operator=(const TranscriptWriter&) = delete;

 private:
  headless::HeadlessBackend& b_;
};
}  // namespace

int RunScript(const std::string& text, const std::string& name, const std::vector<std::string>& args,
              std::ostream& out, std::ostream& err) {
  headless::HeadlessBackend& b = headless::defaultBackend();
  b.clear();
  auto transcript = std::make_unique<TranscriptWriter>(b, out);
  setBackend(&b);
  SetProcessHook(&RecordProcessStart);
  Runner runner(b, args);
  std::vector<std::string> lines;
  std::string plain = text;
  DropByteOrderMark(plain);
  SplitLines(plain, lines);
  // A long command's older drawing is kept as pixels only where a picture may show it.
  const bool pictures = std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
    std::vector<Token> tokens;
    std::string error;
    return !IsCommentLine(line) && Tokenize(line, tokens, error) && !tokens.empty() && tokens[0].text == "picture";
  });
  b.window().KeepFoldedPixels(pictures);
  int status = 0;
  std::string failure;
  std::size_t lineNo = 0;
  try {
    for (const std::string& line : lines) {
      ++lineNo;
      if (IsCommentLine(line)) continue;
      std::vector<Token> tokens;
      std::string error;
      if (!Tokenize(line, tokens, error)) {
        failure = error;
        break;
      }
      if (tokens.empty() || tokens[0].text[0] == '#') continue;
      if (!runner.Execute(tokens, error)) {
        failure = error;
        break;
      }
      if (runner.Finished()) break;
    }
    if (failure.empty()) runner.Finish();
  } catch (const headless::UnexpectedQuestion& q) {
    failure = q.what();
  }
  if (failure.empty() && b.pendingAnswers() > 0) {
    lineNo = 0;
    failure = std::to_string(b.pendingAnswers()) + " scripted answer(s) were never asked for";
  }
  if (!failure.empty()) {
    err << name;
    if (lineNo > 0) err << ":" << lineNo;
    err << ": " << failure << '\n';
    status = 1;
  } else if (b.quitRequested()) {
    status = b.exitCode();
  }
  transcript.reset();  // what closing the window records stays out of the transcript
  runner.Close();
  SetProcessHook(nullptr);
  return status;
}

int RunScriptFile(const std::string& path, const std::vector<std::string>& args, std::ostream& out,
                  std::ostream& err) {
  std::string text;
  if (!ReadTextFile(path, text)) {
    err << "could not read the script " << path << '\n';
    return 2;
  }
  return RunScript(text, path, args, out, err);
}

}  // namespace plat::script
