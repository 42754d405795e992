// Template dialogs laid out generically: rows of label, edit (or list) and check box, the radio
// buttons of a group together on lines of their own, push buttons in a row below. Controls
// given a cell stand in their tables (one grid each, framed), stacked top to bottom in columns
// of tables.
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QGuiApplication>
#include <QPushButton>
#include <QScrollBar>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>
#include <map>
#include <vector>

#include "platform/qt/backend.h"
#include "platform/ui/dialog.h"

namespace plat::qt {

namespace {
class TemplateDialog : public QDialog {
 public:
  TemplateDialog(Dialog& d, QWidget* parent) : QDialog(parent), d_(d) {
    setWindowTitle(QString::fromStdString(d.Template().caption));
    auto* outer = new QVBoxLayout(this);
    // The rows scroll when the dialog would be taller than the screen; the buttons stay below.
    auto* scroll = new QScrollArea;
    auto* rows = new QWidget;
    auto* body = new QVBoxLayout(rows);
    auto* grid = new QGridLayout;
    body->addLayout(grid);
    auto* buttons = new QHBoxLayout;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll);
    outer->addLayout(buttons);
    buttons->addStretch();
    layout(*grid, *body, *buttons);
    ToWidgets();
    scroll->setWidget(rows);
    // Likewise across when the tables side by side are wider than the screen.
    const QSize want = rows->sizeHint();
    const QScreen* screen = parent && parent->screen() ? parent->screen() : QGuiApplication::primaryScreen();
    const int room = screen ? screen->availableGeometry().height() - 120 : want.height();
    const int across = screen ? screen->availableGeometry().width() - 60 : want.width();
    const int bar = scroll->verticalScrollBar()->sizeHint().width();
    const int width = want.width() + (want.height() > room ? bar : 0);
    const int height = std::min(want.height(), room);
    scroll->setMinimumWidth(std::max(1, std::min(width, across)));
    scroll->setMinimumHeight(std::max(1, height + (width > across ? bar : 0)));
  }

  void Press(int id) {
    FromWidgets();
    if (d_.Press(id)) done(d_.Result());
    else ToWidgets();
  }
  void reject() override { Press(IDCANCEL); }

 private:
  // The widget of a control; radio buttons join the group under way.
  QWidget* MakeWidget(const Control& c, QButtonGroup*& group) {
    switch (c.kind) {
      case ControlKind::Static: return new QLabel;
      case ControlKind::Edit: return new QLineEdit;
      case ControlKind::ListBox: return new QListWidget;
      case ControlKind::ComboBox: {
        auto* combo = new QComboBox;
        combo->setEditable(true);
        return combo;
      }
      case ControlKind::CheckBox: return new QCheckBox;
      case ControlKind::RadioButton: {
        auto* radio = new QRadioButton;
        if (!group) group = new QButtonGroup(this);
        group->addButton(radio);
        return radio;
      }
      case ControlKind::PushButton: {
        auto* b = new QPushButton;
        int id = c.id;
        connect(b, &QPushButton::clicked, this, [this, id] { Press(id); });
        if (id == IDOK) b->setDefault(true);
        return b;
      }
    }
    return nullptr;
  }

  // The grids of the tables, each in a frame, in columns of tables side by side below `body`.
  std::map<int, QGridLayout*> tables(QVBoxLayout& body) {
    std::map<int, int> blocks;  // table -> the column after its last
    for (const Control& c : d_.Controls())
      if (c.row >= 0 && c.column >= 0 && c.kind != ControlKind::PushButton)
        blocks[c.block] = std::max(blocks[c.block], c.column + std::max(1, c.span));
    std::map<int, QGridLayout*> grids;
    if (blocks.empty()) return grids;
    auto* panes = new QHBoxLayout;
    body.addLayout(panes);
    QVBoxLayout* pane = nullptr;
    const std::vector<int>& starts = d_.Template().paneStarts;
    for (auto [b, end] : blocks) {
      if (!pane || std::find(starts.begin(), starts.end(), b) != starts.end()) {
        if (pane) pane->addStretch();
        pane = new QVBoxLayout;
        panes->addLayout(pane);
      }
      auto* frame = new QFrame;
      frame->setFrameShape(QFrame::StyledPanel);
      auto* g = new QGridLayout(frame);
      g->setHorizontalSpacing(8);
      g->setVerticalSpacing(4);
      g->setColumnStretch(end, 1);  // the cells keep their size; the room left stays right of them
      pane->addWidget(frame);
      grids[b] = g;
    }
    pane->addStretch();
    panes->addStretch();
    return grids;
  }

  // One line of the flow below the tables: a label, an edit (or list) and a switch.
  struct FlowLine {
    QWidget* cells[3] = {};
  };

  // For each control, the index of the radio button that starts its group (-1: no radio
  // button). A group runs from a radio button up to the next control that starts one.
  std::vector<int> radioGroupsOfFlow() const {
    const std::vector<Control>& cs = d_.Controls();
    std::vector<int> groupOf(cs.size(), -1);
    int current = -1;
    for (size_t k = 0; k < cs.size(); ++k) {
      if (cs[k].group) current = -1;
      if (cs[k].kind != ControlKind::RadioButton) continue;
      if (current < 0) current = static_cast<int>(k);
      groupOf[k] = current;
    }
    return groupOf;
  }

  void layout(QGridLayout& grid, QVBoxLayout& body, QHBoxLayout& buttons) {
    std::map<int, QGridLayout*> grids = tables(body);
    const std::vector<Control>& cs = d_.Controls();
    auto inFlow = [&](size_t k) { return cs[k].kind != ControlKind::PushButton && cs[k].row < 0; };
    // Controls without a line flow below those given one. A field's line holds its label, its
    // edit and its check box. The radio buttons of a group stand together on lines of their
    // own where the group (or its caption: the labels right before a button, no edit between)
    // begins; so a button the template lists beside a field never lands on the field's line.
    std::vector<int> groupOf = radioGroupsOfFlow();
    for (size_t k = cs.size(); k-- > 0;) {
      if (!inFlow(k) || cs[k].kind != ControlKind::Static) continue;
      size_t next = k + 1;
      while (next < cs.size() && (!inFlow(next) || cs[next].kind == ControlKind::Static)) ++next;
      if (next < cs.size() && inFlow(next) && cs[next].kind == ControlKind::RadioButton) groupOf[k] = groupOf[next];
    }
    struct Slot {
      FlowLine line;
      int group = -1;  // >= 0: the lines of this radio group stand here
    };
    std::vector<Slot> flow;
    std::map<int, std::vector<FlowLine>> groupLines;
    size_t current = 0;  // the field line under way in `flow`
    bool open = false, rowHasEdit = true, rowHasCheck = true;
    int row = -1;
    for (const Control& c : cs)
      if (c.column < 0) row = std::max(row, c.row);
    QButtonGroup* group = nullptr;
    for (size_t k = 0; k < cs.size(); ++k) {
      const Control& c = cs[k];
      if (c.group) group = nullptr;  // a group runs up to the next control that starts one
      QWidget* w = MakeWidget(c, group);
      if (c.id != 0) w->setObjectName(QString("control%1").arg(c.id));  // found by id in tests
      widgets_.push_back(w);
      const bool isCheck = c.kind == ControlKind::CheckBox || c.kind == ControlKind::RadioButton;
      const int column = c.kind == ControlKind::Static ? 0 : isCheck ? 2 : 1;
      if (c.kind == ControlKind::PushButton) {
        buttons.addWidget(w);
      } else if (c.row >= 0 && c.column >= 0) {
        // A label in column 0 names its row; one further right heads its column(s).
        if (auto* l = dynamic_cast<QLabel*>(w); l && c.column > 0) l->setAlignment(Qt::AlignCenter);
        grids[c.block]->addWidget(w, c.row, c.column, 1, std::max(1, c.span));
      } else if (c.row >= 0) {
        grid.addWidget(w, c.row, column);
      } else if (groupOf[k] >= 0) {
        auto [it, fresh] = groupLines.try_emplace(groupOf[k]);
        if (fresh) flow.push_back({{}, groupOf[k]});
        std::vector<FlowLine>& lines = it->second;
        // A button takes the line of an empty label right before it; captions keep their own.
        const bool joins = c.kind == ControlKind::RadioButton && !lines.empty() && !lines.back().cells[2] &&
                           lines.back().cells[0] == widgets_[k - 1] && cs[k - 1].text.empty();
        if (!joins) lines.emplace_back();
        lines.back().cells[column] = w;
      } else {
        // A label starts a field's line; an edit or check box joins the line under way unless
        // it holds one already.
        const bool fresh = !open || c.kind == ControlKind::Static || (isCheck ? rowHasCheck : rowHasEdit);
        if (fresh) {
          flow.emplace_back();
          current = flow.size() - 1;
          open = true;
          rowHasEdit = isCheck;  // a line begun by a check box takes no edit
          rowHasCheck = false;
        }
        flow[current].line.cells[column] = w;
        if (c.kind != ControlKind::Static) (isCheck ? rowHasCheck : rowHasEdit) = true;
      }
    }
    auto put = [&](const FlowLine& line) {
      ++row;
      for (int col = 0; col < 3; ++col)
        if (line.cells[col]) grid.addWidget(line.cells[col], row, col);
    };
    for (const Slot& s : flow) {
      if (s.group < 0) put(s.line);
      else
        for (const FlowLine& line : groupLines[s.group]) put(line);
    }
  }

  void ToWidgets() {
    for (size_t k = 0; k < d_.Controls().size() && k < widgets_.size(); ++k) {
      const Control& c = d_.Controls()[k];
      QWidget* w = widgets_[k];
      if (!w) continue;
      QString text = QString::fromStdString(c.text);
      if (auto* l = dynamic_cast<QLabel*>(w)) l->setText(text);
      else if (auto* e = dynamic_cast<QLineEdit*>(w)) {
        e->setText(text);
        // Wide enough for its text (up to a limit, beyond which it scrolls), showing its start.
        const int width = e->fontMetrics().horizontalAdvance(text) + 16;
        e->setMinimumWidth(std::clamp(width, 80, 520));
        e->setCursorPosition(0);
      } else if (auto* b = dynamic_cast<QAbstractButton*>(w)) {
        b->setText(text);
        if (b->isCheckable()) b->setChecked(c.checked);
      } else if (auto* lw = dynamic_cast<QListWidget*>(w)) {
        lw->clear();
        for (auto& it : c.items) lw->addItem(QString::fromStdString(it));
        lw->setCurrentRow(c.selection);
      } else if (auto* cb = dynamic_cast<QComboBox*>(w)) {
        cb->clear();
        for (auto& it : c.items) cb->addItem(QString::fromStdString(it));
        cb->setCurrentIndex(c.selection);
        if (c.selection < 0) cb->setEditText(text);
      }
      w->setVisible(c.visible);
      w->setEnabled(c.enabled);
    }
  }

  void FromWidgets() {
    for (size_t k = 0; k < d_.Controls().size() && k < widgets_.size(); ++k) {
      Control& c = d_.Controls()[k];
      QWidget* w = widgets_[k];
      if (auto* e = dynamic_cast<QLineEdit*>(w)) c.text = e->text().toStdString();
      else if (auto* b = dynamic_cast<QAbstractButton*>(w); b && b->isCheckable()) c.checked = b->isChecked();
      else if (auto* lw = dynamic_cast<QListWidget*>(w)) c.selection = lw->currentRow();
      else if (auto* cb = dynamic_cast<QComboBox*>(w)) {
        c.selection = cb->currentIndex();
        c.text = cb->currentText().toStdString();
        if (c.selection >= 0 && cb->currentText() != cb->itemText(c.selection)) c.selection = -1;
      }
    }
  }

  Dialog& d_;
  // One widget per control, in the order of the controls: labels share id 0, so a map by id
  // would keep only the last of them (and every other label would stay empty).
  std::vector<QWidget*> widgets_;
};
}  // namespace

void RunTemplateDialog(Dialog& d, QWidget* parent) {
  TemplateDialog dlg(d, parent);
  dlg.exec();
}

}  // namespace plat::qt
