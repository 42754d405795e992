// Template dialogs laid out generically: rows of label, edit (or list) and check box, radio
// buttons of a group together, push buttons in a row below.
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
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
    auto* grid = new QGridLayout(rows);
    auto* buttons = new QHBoxLayout;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll);
    outer->addLayout(buttons);
    buttons->addStretch();
    layout(*grid, *buttons);
    ToWidgets();
    scroll->setWidget(rows);
    const QSize want = rows->sizeHint();
    const QScreen* screen = parent && parent->screen() ? parent->screen() : QGuiApplication::primaryScreen();
    const int room = screen ? screen->availableGeometry().height() - 120 : want.height();
    const int bar = scroll->verticalScrollBar()->sizeHint().width();
    scroll->setMinimumWidth(want.width() + (want.height() > room ? bar : 0));
    scroll->setMinimumHeight(std::max(1, std::min(want.height(), room)));
  }

  void Press(int id) {
    FromWidgets();
    if (d_.Press(id)) done(d_.Result());
    else ToWidgets();
  }
  void reject() override { Press(IDCANCEL); }

 private:
  void layout(QGridLayout& grid, QHBoxLayout& buttons) {
    int row = -1;
    bool rowHasEdit = true, rowHasCheck = true;
    QButtonGroup* group = nullptr;
    for (const Control& c : d_.Controls()) {
      QWidget* w = nullptr;
      if (c.group) group = nullptr;  // a group runs up to the next control that starts one
      switch (c.kind) {
        case ControlKind::Static:
          w = new QLabel;
          grid.addWidget(w, ++row, 0);
          rowHasEdit = rowHasCheck = false;
          break;
        case ControlKind::Edit:
        case ControlKind::ListBox:
        case ControlKind::ComboBox:
          if (c.kind == ControlKind::Edit) w = new QLineEdit;
          else if (c.kind == ControlKind::ListBox) w = new QListWidget;
          else {
            auto* combo = new QComboBox;
            combo->setEditable(true);
            w = combo;
          }
          if (rowHasEdit) {
            ++row;
            rowHasCheck = false;
          }
          grid.addWidget(w, row, 1);
          rowHasEdit = true;
          break;
        case ControlKind::CheckBox:
        case ControlKind::RadioButton:
          if (c.kind == ControlKind::CheckBox) {
            w = new QCheckBox;
          } else {
            auto* radio = new QRadioButton;
            if (!group) group = new QButtonGroup(this);
            group->addButton(radio);
            w = radio;
          }
          if (rowHasCheck) {
            ++row;
            rowHasEdit = true;  // a row of its own: nothing else joins it
          }
          grid.addWidget(w, row, 2);
          rowHasCheck = true;
          break;
        case ControlKind::PushButton: {
          auto* b = new QPushButton;
          int id = c.id;
          connect(b, &QPushButton::clicked, this, [this, id] { Press(id); });
          if (id == IDOK) b->setDefault(true);
          buttons.addWidget(b);
          w = b;
          break;
        }
      }
      widgets_[c.id] = w;
    }
  }

  void ToWidgets() {
    for (const Control& c : d_.Controls()) {
      QWidget* w = widgets_[c.id];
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
    for (Control& c : d_.Controls()) {
      QWidget* w = widgets_[c.id];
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
  std::map<int, QWidget*> widgets_;
};
}  // namespace

void RunTemplateDialog(Dialog& d, QWidget* parent) {
  TemplateDialog dlg(d, parent);
  dlg.exec();
}

}  // namespace plat::qt
