#include "platform/qt/QtPrompter.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QThread>
#include <QWindow>
#include <condition_variable>

#include "platform/FaceGeometry.h"
#include "platform/qt/FaceLayout.h"

namespace deskwand {

struct QtPrompter::Pending {
  std::mutex mutex;
  std::condition_variable done;
  bool answered = false;
  Answer answer = Answer::Cancel;

  void give(Answer a) {
    {
      std::lock_guard lock(mutex);
      if (answered) return;
      answered = true;
      answer = a;
    }
    done.notify_all();
  }
};

namespace {

QMessageBox::StandardButtons ToButtons(Buttons b) {
  switch (b) {
    case Buttons::Ok:
      return QMessageBox::Ok;
    case Buttons::OkCancel:
      return QMessageBox::Ok | QMessageBox::Cancel;
    case Buttons::YesNo:
      return QMessageBox::Yes | QMessageBox::No;
    case Buttons::YesNoCancel:
      return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case Buttons::RetryCancel:
      return QMessageBox::Retry | QMessageBox::Cancel;
    case Buttons::AbortRetryIgnore:
      return QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore;
  }
  return QMessageBox::Ok;
}

QMessageBox::Icon ToIcon(Icon i) {
  switch (i) {
    case Icon::None:
      return QMessageBox::NoIcon;
    case Icon::Stop:
      return QMessageBox::Critical;
    case Icon::Exclamation:
      return QMessageBox::Warning;
    case Icon::Question:
      return QMessageBox::Question;
    case Icon::Information:
      return QMessageBox::Information;
  }
  return QMessageBox::NoIcon;
}

// What closing the box without a button means, as on the handheld.
Answer EscapeAnswer(Buttons b) {
  switch (b) {
    case Buttons::Ok:
      return Answer::Ok;
    case Buttons::YesNo:
      return Answer::No;
    case Buttons::AbortRetryIgnore:
      return Answer::Abort;
    default:
      return Answer::Cancel;
  }
}

// A word too long for any line gets a break opportunity (a zero-width space)
// after each of its characters, so the label wraps it anywhere.
QString BreakableAnywhere(const QString& text) {
  constexpr int kLongWord = 24;
  QString out;
  out.reserve(text.size() * 2);
  int start = 0;
  auto flush = [&](int end) {
    const QStringView word = QStringView(text).mid(start, end - start);
    if (word.size() <= kLongWord) {
      out += word;
      return;
    }
    for (QChar c : word) {
      out += c;
      out += QChar(0x200B);
    }
  };
  for (int i = 0; i < text.size(); ++i) {
    if (!text[i].isSpace()) continue;
    flush(i);
    out += text[i];
    start = i + 1;
  }
  flush(text.size());
  return out;
}

// A message box drawn at the scale of the face it lies over and never wider
// than that face: a line too long for it wraps. QMessageBox sizes itself for
// the desktop screen whenever it is shown or laid out; the face's width is set
// after each of those.
class FaceMessageBox final : public QMessageBox {
 public:
  FaceMessageBox(const Prompt& prompt, QWidget* owner)
      : QMessageBox(ToIcon(prompt.icon), QString::fromStdString(prompt.caption),
                    QString::fromStdString(prompt.text), ToButtons(prompt.buttons), owner),
        scale_(FaceLayout::ScaleOf(owner)) {
    QFont font = QApplication::font();
    font.setPixelSize(11 * scale_);
    setFont(font);
  }

 protected:
  bool event(QEvent* e) override {
    const bool handled = QMessageBox::event(e);
    if (e->type() == QEvent::LayoutRequest || e->type() == QEvent::FontChange) FitIntoFace();
    return handled;
  }
  void showEvent(QShowEvent* e) override {
    QMessageBox::showEvent(e);
    FitIntoFace();
  }

 private:
  void FitIntoFace() {
    if (!isVisible() || !layout()) return;
    const int limit = kFaceWidth * scale_;
    if (width() > limit) {
      if (auto* text = findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
        text->setWordWrap(true);
        if (!text->text().contains(QChar(0x200B))) text->setText(BreakableAnywhere(text->text()));
      }
      layout()->activate();
      const int height = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(limit)
                                                       : layout()->totalMinimumSize().height();
      setFixedSize(limit, height);
    }
    // Centred over the face (its frame over the face, as move() places frames).
    if (QWidget* owner = parentWidget()) {
      const QRect face = owner->window()->geometry();
      const QSize frame = frameGeometry().size();
      move(face.x() + (face.width() - frame.width()) / 2,
           face.y() + (face.height() - frame.height()) / 2);
    }
  }

  int scale_;
};

}  // namespace

QtPrompter::QtPrompter() {
  // Worker threads cannot ask Qt which window is active; keep the answer current here.
  QObject::connect(qApp, &QGuiApplication::focusWindowChanged, this,
                   [this] { noteActiveWindow(); });
}

QtPrompter::~QtPrompter() {
  std::lock_guard lock(mutex_);
  for (auto& weak : pending_)
    if (auto p = weak.lock()) p->give(Answer::Cancel);
}

void QtPrompter::setMainWindow(QWidget* window) {
  mainWidget_ = window;
  main_ = IdOf(window);
  noteActiveWindow();
}

QWidget* QtPrompter::WidgetOf(WindowId id) {
  if (id == kNoWindow) return nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (IdOf(w) == id) return w;
  return nullptr;
}

WindowId QtPrompter::ownerOf(QWidget* active) const {
  if (!active || active == mainWidget_.data()) return main_.load();
  return IdOf(active);
}

void QtPrompter::noteActiveWindow() {
  lastOwner_ = ownerOf(QApplication::activeWindow());
}

WindowId QtPrompter::errorBoxOwner() {
  if (QThread::currentThread() == thread()) {
    noteActiveWindow();
  }
  return lastOwner_.load();
}

QMessageBox* QtPrompter::MakeBox(const Prompt& prompt, QWidget* owner) {
  auto* box = new FaceMessageBox(prompt, owner);
  box->setTextFormat(Qt::PlainText);
  // Application-modal, owner or not: where the program draws its own window
  // frames (Wayland), a window-modal box loses its frame and caption.
  box->setWindowModality(Qt::ApplicationModal);
  return box;
}

Answer QtPrompter::ToAnswer(int standardButton) {
  switch (standardButton) {
    case QMessageBox::Ok:
      return Answer::Ok;
    case QMessageBox::Cancel:
      return Answer::Cancel;
    case QMessageBox::Abort:
      return Answer::Abort;
    case QMessageBox::Retry:
      return Answer::Retry;
    case QMessageBox::Ignore:
      return Answer::Ignore;
    case QMessageBox::Yes:
      return Answer::Yes;
    case QMessageBox::No:
      return Answer::No;
    default:
      return Answer::Cancel;
  }
}

Answer QtPrompter::askHere(const Prompt& prompt) {
  QWidget* owner = WidgetOf(prompt.owner);
  std::unique_ptr<QMessageBox> box(MakeBox(prompt, owner));
  const int result = box->exec();
  const Answer answer = ToAnswer(result);
  if (answer == Answer::Cancel && !box->clickedButton()) return EscapeAnswer(prompt.buttons);
  return answer;
}

void QtPrompter::refuseWorkerBoxes() {
  std::vector<std::weak_ptr<Pending>> waiting;
  {
    std::lock_guard lock(mutex_);
    refusing_ = true;
    waiting.swap(pending_);
  }
  for (auto& weak : waiting)
    if (auto p = weak.lock()) p->give(Answer::Cancel);
}

Answer QtPrompter::ask(const Prompt& prompt) {
  if (QThread::currentThread() == thread()) return askHere(prompt);
  auto pending = std::make_shared<Pending>();
  {
    std::lock_guard lock(mutex_);
    if (refusing_) return EscapeAnswer(prompt.buttons);
    std::erase_if(pending_, [](const std::weak_ptr<Pending>& p) { return p.expired(); });
    pending_.push_back(pending);
  }
  QMetaObject::invokeMethod(
      this,
      [this, prompt, pending] {
        {
          std::lock_guard lock(pending->mutex);
          if (pending->answered) return;  // refused meanwhile: its asker has gone on
        }
        pending->give(askHere(prompt));
      },
      Qt::QueuedConnection);
  std::unique_lock wait(pending->mutex);
  pending->done.wait(wait, [&] { return pending->answered; });
  return pending->answer;
}

}  // namespace deskwand
