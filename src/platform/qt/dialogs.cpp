// Template dialogs laid out generically: rows of label, edit (or list) and check box, radio
// buttons of a group together, push buttons in a row below. Controls given a cell stand in
// their tables (one grid each, framed), stacked top to bottom in columns of tables.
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

  void layout(QGridLayout& grid, QVBoxLayout& body, QHBoxLayout& buttons) {
    std::map<int, QGridLayout*> grids = tables(body);
    // Controls given a line stand on it (label, edit, check box); the others follow below it,
    // a line starting at each label, edit or check box that cannot join the line under way.
    int row = -1;
    for (const Control& c : d_.Controls())
      if (c.column < 0) row = std::max(row, c.row);
    bool rowHasEdit = true, rowHasCheck = true;
    QButtonGroup* group = nullptr;
    for (const Control& c : d_.Controls()) {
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
      } else if (c.kind == ControlKind::Static) {
        grid.addWidget(w, ++row, 0);
        rowHasEdit = rowHasCheck = false;
      } else if (!isCheck) {
        if (rowHasEdit) {
          ++row;
          rowHasCheck = false;
        }
        grid.addWidget(w, row, 1);
        rowHasEdit = true;
      } else {
        if (rowHasCheck) {
          ++row;
          rowHasEdit = true;  // a row of its own: nothing else joins it
        }
        grid.addWidget(w, row, 2);
        rowHasCheck = true;
      }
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
        if (c.limit > 0) e->setMaxLength(static_cast<int>(c.limit));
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
