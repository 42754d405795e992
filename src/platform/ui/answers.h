// What the user answered while a command ran. The command dispatcher treats a command as a
// transaction on the open analysis: a command that ends with a question cancelled and none of
// its work done puts the analysis back as it was before it, whatever its earlier dialogs wrote.
//
// A Cancel is a message box's Cancel or Abort, a template dialog closed with Cancel, a number
// prompt cancelled and a file dialog closed without a path. A command marks its work done
// (NoteWorkDone) where it does what it is for: a run or fit started, data loaded or removed, a
// file written, the dialog that is the command itself closed with OK. A prompt whose Cancel
// keeps the value it shows and lets the command go on to its work is no Cancel of the command.
#pragma once

namespace plat {

// Starts the record of the command the user gave (the outermost one).
void BeginCommandAnswers();
// A question was answered with Cancel (the back-end wrapper and the dialogs call it).
void NoteCancelled();
// The running command ends short of its work at a refusal of its own, after questions whose
// answers may have written: it is put back as after a Cancel.
void NoteAbandoned();
// The running command has done its work: what it did is kept whatever it was answered.
void NoteWorkDone();
// Since BeginCommandAnswers: a question was cancelled.
bool CommandCancelled();
// Since BeginCommandAnswers: the command marked its work done.
bool WorkDone();
// The number of questions cancelled since the program started (for tests).
long CancelCount();

// While one lives, no question reaches the user: a message box is answered with its declining
// button (OK where it has only that, else No or Cancel), prompts, dialogs and file dialogs are
// cancelled; nothing of it counts as the user's Cancel. The dispatcher puts the analysis back
// under it, so that re-making a state asks nothing.
class QuietQuestions {
 public:
  QuietQuestions();
  ~QuietQuestions();
  QuietQuestions(const QuietQuestions&) = delete;
  QuietQuestions& operator=(const QuietQuestions&) = delete;
};
bool QuestionsQuiet();

}  // namespace plat
