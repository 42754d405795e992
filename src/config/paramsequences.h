// The value lines of every model's global-parameter file, as data: one sequence per model that
// both the writer and the reader walk, so the two cannot drift apart. A sequence holds the lines
// in file order and, between them, the steps the reader takes (values a model forces, derived
// values, follow-up actions); the writer skips the steps.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

class ZEZIWindow;

enum class SeqKind {
  Flag,      // 1 when non-zero; read back, only a value of exactly 1 sets it
  Value,     // "%f", with more digits when "%f" would lose the value
  Exp,       // "%e"
  Int,       // "%d"
  NonIdeal,  // 1 self-association, 2 hetero-association non-ideality, 0 none
  Method,    // 1 Marquardt-Levenberg, 2 simulated annealing, 0 simplex
  Step,      // no line: something the reader does at this point
  FloTail,   // the number of fluorophore values, then the values
};

struct SeqTarget {
  enum Type { None, Float, Double, Int, Bool } type = None;
  void* p = nullptr;
  double Get() const;
  // Stores v by the target's type: ints are cut toward zero, or rounded down with `floor`.
  void Set(double v, bool floor = false) const;
};

struct SeqItem {
  SeqKind kind = SeqKind::Value;
  std::string label;
  SeqTarget target;
  bool roundDown = false;              // an int target takes the value rounded down
  std::function<double()> write;       // the value written, in place of the target's
  std::function<void(double)> store;   // how a value read is stored, in place of the target
  // A line that carries a text after its value: the text is written inside the label's
  // parentheses, after the label and ": ", and handed back on reading (empty when absent).
  std::function<std::string()> writeText;
  std::function<void(const std::string&)> storeText;
  // Step: `read` tells whether the line before the step was read from the file, `value` is the
  // number it held. With onlyAfterRead the step runs only then.
  std::function<void(bool read, double value)> step;
  bool onlyAfterRead = false;
  // An optional block: when the line read for this item does not hold blockLabel, the block
  // (this item and the blockLen - 1 after it) is absent, `absent` runs and the line is spent.
  std::string blockLabel;
  int blockLen = 0;
  std::function<void()> absent;
  // The item may stand on the last line read already: taken from there when that line's text
  // holds the item's label.
  bool mayReuseLast = false;
  // Why a value read for this item cannot be taken ("" when it can): the file is refused at
  // its line.
  std::function<std::string(double)> check;
  // The labels of the lines of the item's group: a line labelled with one of them other than
  // the item's own stands out of order (a line repeated or left out shifts every value after
  // it), and the file is refused there. Lines without a label are taken by position.
  std::shared_ptr<const std::vector<std::string>> orderLabels;
  // Told where the value taken from a file stood ("FILE, line N").
  std::function<void(const std::string& where)> noteSource;
  // The value an item beyond the file's count takes (else it keeps its value).
  bool hasMissing = false;
  double missing = 0;
};

// The reader's group of the current model (1..12), 0 when the model has no sequence.
int SequenceGroup();
// The sequence of the current model, empty when it has none. The window asks the reader's
// questions; fileKey is the key of the file being read (0 when writing).
std::vector<SeqItem> CurrentModelSequence(ZEZIWindow* w, int fileKey = 0);
// The number of lines a sequence writes (the fluorophore tail counts its own lines).
int SequenceLineCount(const std::vector<SeqItem>& seq);
