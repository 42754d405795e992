#include "platform/qt/backend.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <QFileDialog>
#include <QInputDialog>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMimeData>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardPaths>

#include <algorithm>

#include "platform/gdi/metafile.h"
#include "platform/ui/boxstyle.h"
#include "platform/gdi/svgdc.h"
#include "platform/qt/painterdc.h"

#include "platform/sys/process.h"
#include "platform/threads.h"

namespace plat::qt {

namespace {
// Runs `f` on the user-interface thread and waits for its result.
template <typename R, typename F>
R onUi(QtBackend& b, F&& f) {
  R r{};
  b.runOnUiThread([&] { r = f(); }, true);
  return r;
}

QString filterString(const std::vector<std::pair<std::string, std::string>>& filters) {
  QStringList parts;
  for (auto& [desc, patterns] : filters) {
    QString p = QString::fromStdString(patterns);
    p.replace(';', ' ');
    p = p.simplified();
    // Qt takes the patterns from the last parentheses: a description that ends in its own
    // (as "Isotherm Files (*.isotherm)") gives them there once, in the form Qt reads.
    QString d = QString::fromStdString(desc);
    static const QRegularExpression own(QStringLiteral("\\s*\\([^()]*\\)\\s*$"));
    d.remove(own);
    parts << d + " (" + p + ")";
  }
  return parts.join(";;");
}

// A box whose text is taller than the screen has room for would put its buttons below the
// screen (a load warning of 49 lines made a box 1444 pixels tall on a screen of 1000): its
// text is shown in a scroll area as high as the screen leaves beside the box's buttons and
// title bar. The box's own label keeps the text, hidden. Boxes that fit stay as they are.
void FitTallBoxToScreen(QMessageBox& box, QScreen* screen) {
  auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
  auto* grid = qobject_cast<QGridLayout*>(box.layout());
  if (!screen || !label || !grid) return;
  const QRect avail = screen->availableGeometry();
  // The width the box wraps its text at: that of the longest line, at most half the screen and
  // at most 500 pixels, as a message box wraps it.
  const int wrapAt = std::min(avail.width() / 2, 500);
  auto* text = new QLabel;
  text->setTextFormat(box.textFormat());
  text->setText(box.text());
  text->setFont(label->font());
  text->setTextInteractionFlags(Qt::TextSelectableByMouse);
  const int natural = text->sizeHint().width();
  text->setWordWrap(true);
  const int width = std::min(natural, wrapAt);
  const int textHeight = text->heightForWidth(width);
  // What the box adds to its text: icon column aside, the buttons, margins and spacing; and the
  // window's title bar and frame, about 60 pixels.
  const int chrome = std::max(0, box.sizeHint().height() - label->sizeHint().height()) + 60;
  const int room = avail.height() - chrome;
  if (textHeight <= room || room < 100) {
    delete text;
    return;
  }
  int row = 0, column = 0, rows = 1, columns = 1;
  grid->getItemPosition(grid->indexOf(label), &row, &column, &rows, &columns);
  label->hide();
  auto* scroll = new QScrollArea(&box);
  scroll->setObjectName(QStringLiteral("talvorn_msgbox_scroll"));
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setWidgetResizable(true);
  scroll->setWidget(text);
  scroll->setFixedSize(width + scroll->verticalScrollBar()->sizeHint().width() + 4, room);
  grid->addWidget(scroll, row, column, rows, columns);
}

// A command-line audio player on PATH, or empty.
std::string audioPlayer() {
  static const std::string player = [] {
    for (const char* p : {"pw-play", "paplay", "aplay"})
      if (!QStandardPaths::findExecutable(p).isEmpty()) return std::string(p);
    return std::string();
  }();
  return player;
}
}  // namespace

QtBackend::QtBackend() : window_(std::make_unique<QtMainWindow>(*this)) { qApp->installEventFilter(this); }

QtBackend::~QtBackend() {
  if (qApp) qApp->removeEventFilter(this);
}

int QtBackend::messageBox(const std::string& text, const std::string& caption, unsigned style, bool owned) {
  if (!OnUiThread()) return onUi<int>(*this, [&] { return messageBox(text, caption, style, owned); });
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  switch (style & MB_ICONMASK) {
    case MB_ICONHAND: icon = QMessageBox::Critical; break;
    case MB_ICONQUESTION: icon = QMessageBox::Question; break;
    case MB_ICONEXCLAMATION: icon = QMessageBox::Warning; break;
    case MB_ICONASTERISK: icon = QMessageBox::Information; break;
    default: break;
  }
  static const std::pair<QMessageBox::StandardButton, int> map[] = {
      {QMessageBox::Ok, IDOK},       {QMessageBox::Cancel, IDCANCEL}, {QMessageBox::Abort, IDABORT},
      {QMessageBox::Retry, IDRETRY}, {QMessageBox::Ignore, IDIGNORE}, {QMessageBox::Yes, IDYES},
      {QMessageBox::No, IDNO}};
  QMessageBox::StandardButtons buttons;
  switch (style & MB_TYPEMASK) {
    case MB_OKCANCEL: buttons = QMessageBox::Ok | QMessageBox::Cancel; break;
    case MB_ABORTRETRYIGNORE: buttons = QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore; break;
    case MB_YESNOCANCEL: buttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel; break;
    case MB_YESNO: buttons = QMessageBox::Yes | QMessageBox::No; break;
    case MB_RETRYCANCEL: buttons = QMessageBox::Retry | QMessageBox::Cancel; break;
    default: buttons = QMessageBox::Ok; break;
  }
  QWidget* parent = owned && window_->isVisible() ? window_.get() : nullptr;
  int r = 0;
  if (style & MB_FIXEDFONT) {
    // A table (a matrix in columns): a fixed-width font without wrapping, scrolled where it
    // does not fit, so that its columns stay aligned.
    QDialog dlg(parent);
    dlg.setWindowTitle(QString::fromStdString(caption));
    auto* layout = new QVBoxLayout(&dlg);
    auto* view = new QPlainTextEdit(QString::fromStdString(text), &dlg);
    view->setReadOnly(true);
    view->setLineWrapMode(QPlainTextEdit::NoWrap);
    view->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    const QFontMetrics fm(view->font());
    int widest = 0, lines = 0;
    for (const QString& line : QString::fromStdString(text).split('\n')) {
      widest = std::max(widest, fm.horizontalAdvance(line));
      ++lines;
    }
    const QSize avail = dlg.screen() ? dlg.screen()->availableSize() * 0.8 : QSize(1000, 700);
    view->setMinimumSize(std::min(widest + 40, avail.width()), std::min(lines * fm.lineSpacing() + 30, avail.height()));
    layout->addWidget(view);
    auto* bb = new QDialogButtonBox(QDialogButtonBox::StandardButtons(buttons.toInt()), &dlg);
    int pressed = 0;
    QObject::connect(bb, &QDialogButtonBox::clicked, &dlg, [&](QAbstractButton* b) {
      pressed = static_cast<int>(bb->standardButton(b));
      dlg.accept();
    });
    layout->addWidget(bb);
    dlg.exec();
    r = pressed;
  } else {
    QMessageBox box(icon, QString::fromStdString(caption), QString::fromStdString(text), buttons, parent);
    FitTallBoxToScreen(box, parent ? parent->screen() : QGuiApplication::primaryScreen());
    r = box.exec();
  }
  for (auto& [qb, id] : map)
    if (r == qb) return id;
  // Closed by the title bar: Cancel where there is one, else the only button.
  return (buttons & QMessageBox::Cancel) ? IDCANCEL : (buttons & QMessageBox::No) ? IDNO : IDOK;
}

bool QtBackend::inputDialog(const std::string& caption, const std::string& prompt, std::string& text) {
  if (!OnUiThread()) return onUi<bool>(*this, [&] { return inputDialog(caption, prompt, text); });
  QInputDialog dlg(window_->isVisible() ? window_.get() : nullptr);
  dlg.setWindowTitle(QString::fromStdString(caption));
  dlg.setLabelText(QString::fromStdString(prompt));
  dlg.setTextValue(QString::fromStdString(text));
  if (dlg.exec() != QDialog::Accepted) return false;
  text = dlg.textValue().toStdString();
  return true;
}

std::vector<std::string> QtBackend::openFileDialog(const OpenFileRequest& req) {
  if (!OnUiThread()) return onUi<std::vector<std::string>>(*this, [&] { return openFileDialog(req); });
  QFileDialog dlg(window_.get(), QString::fromStdString(req.title), QString::fromStdString(req.initialFolder),
                  filterString(req.filters));
  dlg.setAcceptMode(QFileDialog::AcceptOpen);
  dlg.setFileMode(req.multiple ? QFileDialog::ExistingFiles
                               : req.mustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  std::vector<std::string> out;
  if (dlg.exec() == QDialog::Accepted)
    for (const QString& f : dlg.selectedFiles()) out.push_back(f.toStdString());
  return out;
}

std::string QtBackend::saveFileDialog(const SaveFileRequest& req) {
  if (!OnUiThread()) return onUi<std::string>(*this, [&] { return saveFileDialog(req); });
  QFileDialog dlg(window_.get(), QString::fromStdString(req.title), QString::fromStdString(req.initialFolder),
                  filterString(req.filters));
  dlg.setAcceptMode(QFileDialog::AcceptSave);
  dlg.setDefaultSuffix(QString::fromStdString(req.defaultExtension));
  dlg.setOption(QFileDialog::DontConfirmOverwrite, !req.askOverwrite);
  if (!req.suggestedName.empty()) dlg.selectFile(QString::fromStdString(req.suggestedName));
  if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return {};
  return dlg.selectedFiles().front().toStdString();
}

void QtBackend::setClipboardText(const std::string& text) {
  if (!OnUiThread()) {
    runOnUiThread([this, text] { setClipboardText(text); }, true);
    return;
  }
  QGuiApplication::clipboard()->setText(QString::fromStdString(text));
}
std::string QtBackend::clipboardText() {
  if (!OnUiThread()) return onUi<std::string>(*this, [&] { return clipboardText(); });
  return QGuiApplication::clipboard()->text().toStdString();
}

void QtBackend::setClipboardPicture(const gdi::Metafile& picture, int widthHundredthsMm,
                                    int heightHundredthsMm) {
  if (!OnUiThread()) {
    runOnUiThread([&] { setClipboardPicture(picture, widthHundredthsMm, heightHundredthsMm); }, true);
    return;
  }
  // At 96 pixels per inch, as a pasted picture appears at its size.
  int w = std::max(1, static_cast<int>(widthHundredthsMm / 2540.0 * 96 + 0.5));
  int h = std::max(1, static_cast<int>(heightHundredthsMm / 2540.0 * 96 + 0.5));
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(Qt::white);
  gdi::SvgDC svg(w, h);
  {
    QPainterDC dc(img);
    for (gdi::DC* d : {static_cast<gdi::DC*>(&dc), static_cast<gdi::DC*>(&svg)}) {
      d->SetMapMode(gdi::MM_ANISOTROPIC);
      d->SetWindowExt(gdi::kLogicalWidth, gdi::kLogicalHeight);
      d->SetViewportExt(w, h);
      d->PlayMetafile(picture);
    }
  }
  auto* data = new QMimeData;
  data->setImageData(img);
  data->setData("image/svg+xml", QByteArray::fromStdString(svg.Document()));
  QGuiApplication::clipboard()->setMimeData(data);
}

void QtBackend::beep(unsigned) {
  if (OnUiThread()) QApplication::beep();
}

void QtBackend::playSound(const std::string& path, bool sync) {
  std::string player = audioPlayer();
  if (player.empty() || !QFile::exists(QString::fromStdString(path))) return;  // silent
  if (sync) {
    int code = 0;
    RunProcess({player, path}, &code);
  } else {
    StartProcess({player, path});
  }
}

void QtBackend::setCursor(Cursor c) {
  if (!OnUiThread()) return;
  static const Qt::CursorShape shapes[] = {Qt::ArrowCursor, Qt::CrossCursor, Qt::WaitCursor, Qt::SizeHorCursor};
  if (QWidget* w = window_->centralWidget()) w->setCursor(shapes[static_cast<int>(c)]);
}

void QtBackend::pump() {
  polling_ = true;
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  polling_ = false;
}

bool QtBackend::pollKey(int* charCode) {
  if (!OnUiThread()) return false;
  pump();
  if (keys_.empty()) return false;
  KeyEvent k = keys_.front();
  keys_.pop_front();
  if (charCode) *charCode = k.ch;
  return true;
}

bool QtBackend::peekKey() {
  if (!OnUiThread()) return false;
  pump();
  return !keys_.empty();
}

void QtBackend::requestQuit(int exitCode) {
  quit_ = true;
  exitCode_ = exitCode;
  if (OnUiThread() && !window_->InCommand() && QCoreApplication::instance())
    QApplication::exit(exitCode);  // outside a command: the loop ends at once
}

bool QtBackend::eventFilter(QObject* watched, QEvent* e) {
  if (!polling_) return false;
  switch (e->type()) {
    case QEvent::KeyPress: {
      auto* k = static_cast<QKeyEvent*>(e);
      // System keys (Alt combinations, Alt itself, F10) do not interrupt; a held key counts once.
      bool system = (k->modifiers() & Qt::AltModifier) || k->key() == Qt::Key_Alt || k->key() == Qt::Key_F10;
      if (!system && !k->isAutoRepeat()) keys_.push_back(ToKeyEvent(*k));
      return true;
    }
    case QEvent::Close:
      if (watched == window_.get()) {
        window_->RequestCloseLater();
        return true;
      }
      return false;
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
      return true;  // no input is dispatched into a running command
    default:
      return false;  // paint, timers, resizes and queued calls go on
  }
}

void QtBackend::runDialog(Dialog& d) {
  if (!OnUiThread()) {
    runOnUiThread([&] { runDialog(d); }, true);
    return;
  }
  RunTemplateDialog(d, window_->isVisible() ? window_.get() : nullptr);
}

void QtBackend::runOnUiThread(std::function<void()> fn, bool wait) {
  if (OnUiThread()) {
    fn();
    return;
  }
  QMetaObject::invokeMethod(this, std::move(fn), wait ? Qt::BlockingQueuedConnection : Qt::QueuedConnection);
}

}  // namespace plat::qt
