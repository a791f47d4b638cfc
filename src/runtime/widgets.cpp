/*
 * Holds the widgets that windows are built from: a picture in a scroll area, a spin box, a
 * length-limited text edit and the top-level window. A picture is loaded as pixels or as recorded
 * drawing commands and painted to fit the view's rectangle, so the size given to the view decides
 * its scale. The input widgets step in ahead of Qt's own handlers to enforce their limits, and the
 * window passes close, resize and activation events to optional callbacks.
 */
#include "runtime/widgets.h"

#include "runtime/picture_formats.h"

#include "runtime/picture_reader.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTextCursor>

namespace rt {

// --- LoadedPicture -------------------------------------------------------------------------------

bool LoadedPicture::load(const QString& file) {
  // The old picture goes first, so a failed load leaves this object empty and not showing the
  // previous file.
  clear();
  if (file.trimmed().isEmpty()) return false;
  const QImage image = readPicture(file);  // Qt's readers; PCX and WMF through Magick++
  if (!image.isNull()) {
    pixmap_ = QPixmap::fromImage(image);
    return true;
  }
  // A page image: a QPicture file, which begins with its format's mark.
  QFile in(file);
  if (!in.open(QIODevice::ReadOnly) || in.read(4) != QByteArrayLiteral("QPIC")) return false;
  in.close();
  auto picture = std::make_shared<QPicture>();
  // A picture with empty bounds is refused because draw() divides by their width and height.
  if (picture->load(file) && !picture->boundingRect().isEmpty()) {
    picture_ = std::move(picture);
    return true;
  }
  return false;
}

void LoadedPicture::clear() {
  pixmap_ = QPixmap();
  picture_.reset();
}

QSize LoadedPicture::size() const {
  if (!pixmap_.isNull()) return pixmap_.size();
  if (picture_) return picture_->boundingRect().size();
  return {};
}

void LoadedPicture::draw(QPainter& painter, const QRect& target) const {
  if (isNull() || target.isEmpty()) return;
  const QSize natural = size();
  // The picture is scaled up or down to the largest size that fits, then centred: 400 by 200 in a
  // 100 by 100 target becomes 100 by 50, placed 25 pixels down. A very thin picture can round to
  // no height or width, and nothing is drawn.
  QSize fitted = natural.scaled(target.size(), Qt::KeepAspectRatio);
  if (fitted.isEmpty()) return;
  const QRect place(target.x() + (target.width() - fitted.width()) / 2,
                    target.y() + (target.height() - fitted.height()) / 2, fitted.width(),
                    fitted.height());
  if (!pixmap_.isNull()) {
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(place, pixmap_);
    return;
  }
  const QRect bounds = picture_->boundingRect();
  painter.save();
  painter.translate(place.topLeft());
  painter.scale(static_cast<double>(place.width()) / bounds.width(),
                static_cast<double>(place.height()) / bounds.height());
  // Painter transformations apply to the drawing in reverse order of these calls: the picture's
  // own top left corner is moved to the origin, then scaled, then moved to its place. Save and
  // restore keep them from affecting later painting.
  painter.translate(-bounds.topLeft());
  painter.drawPicture(0, 0, *picture_);
  painter.restore();
}

// --- ImageView / ImageBox ------------------------------------------------------------------------

ImageBox::Stamp ImageBox::stampOf(const QString& path) {
  Stamp stamp;
  // A picture built into the program (":/...") has no file on the disk and never changes.
  if (path.isEmpty() || path.startsWith(u':')) return stamp;
  std::error_code error;
  const std::filesystem::path file(path.toStdU16String());
  const auto status = std::filesystem::status(file, error);
  if (error || !std::filesystem::is_regular_file(status)) return stamp;
  stamp.size = std::filesystem::file_size(file, error);
  // A fresh stamp is returned because the size field has just been given the error value. The
  // error_code overloads report a file that vanishes between these calls without throwing.
  if (error) return {};
  stamp.time = std::filesystem::last_write_time(file, error);
  if (error) return {};
  stamp.exists = true;
  return stamp;
}

void ImageView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  picture_.draw(painter, rect());
}

ImageBox::ImageBox(QWidget* parent) : QScrollArea(parent), view_(new ImageView) {
  setFrameShape(QFrame::NoFrame);
  // The scroll area takes ownership of the view. While the widget is resizable the view follows
  // the box, which makes the picture fit it.
  setWidget(view_);
  setWidgetResizable(true);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setAlignment(Qt::AlignCenter);
  setBackgroundRole(QPalette::Window);
}

void ImageBox::setScrollBars(bool horizontal, bool vertical) {
  scrolls_ = horizontal || vertical;
  setHorizontalScrollBarPolicy(horizontal ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(vertical ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
  // With scroll bars the view must keep its own size, so automatic resizing is switched off before
  // it gets the picture's natural size. Without them the scroll area sizes the view.
  setWidgetResizable(!scrolls_);
  if (scrolls_) view_->resize(view_->picture().size());
}

void ImageBox::setPictureSize(const QSize& pixels) {
  if (scrolls_) view_->resize(pixels);
}

// --- SpinBox -------------------------------------------------------------------------------------

SpinBox::SpinBox(QWidget* parent) : QSpinBox(parent) {
  // Typed values may leave the range (and are then rejected by the window); the arrows may not.
  setRange(-999999999, 999999999);
  // With tracking off, the value change is signalled when typing is finished, not at each digit.
  setKeyboardTracking(false);
  setLogicalRange(0, 100);
}

void SpinBox::setLogicalRange(int low, int high) {
  low_ = low;
  // The upper bound is raised to the lower one if needed, because std::clamp in stepBy() requires
  // ordered bounds: 5 to 2 becomes 5 to 5.
  high_ = std::max(low, high);
}

void SpinBox::stepBy(int steps) {
  // A typed value outside the logical range is brought back by a step: with 0 to 100, stepping
  // down from 150 lands on 100, not 149.
  const int target = std::clamp(value() + steps, low_, high_);
  if (target == value()) return;
  // setValue() emits its signals before it returns, so the flag is set exactly while a change made
  // by stepping is being reported.
  stepping_ = true;
  setValue(target);
  stepping_ = false;
}

QAbstractSpinBox::StepEnabled SpinBox::stepEnabled() const {
  StepEnabled e = StepNone;
  if (value() < high_) e |= StepUpEnabled;
  if (value() > low_) e |= StepDownEnabled;
  return e;
}

// --- LimitedTextEdit -----------------------------------------------------------------------------

namespace {

// Each line break counts twice, so "ab" and "cd" on two lines take 6.
int storedLength(const QString& text) { return static_cast<int>(text.size() + text.count(u'\n')); }

// How many characters from the start of text fit in room stored characters (a line break is
// stored as two, as storedLength counts).
qsizetype fittingLength(const QString& text, int room) {
  qsizetype keep = 0;
  while (keep < text.size()) {
    const int needs = text.at(keep) == u'\n' ? 2 : 1;
    if (needs > room) break;
    room -= needs;
    ++keep;
  }
  return keep;
}

}  // namespace

int LimitedTextEdit::room() const {
  if (limit_ <= 0) return 1 << 30;
  const QString selected = textCursor().selectedText().replace(QChar::ParagraphSeparator, u'\n');
  // Selected text counts as free since the insertion replaces it. With limit 10, 6 stored and 4 of
  // them selected, the room is 8. Qt marks line breaks in a selection with paragraph separators,
  // which are turned into newlines above so that they count as two.
  return limit_ - storedLength(toPlainText()) + storedLength(selected);
}

void LimitedTextEdit::keyPressEvent(QKeyEvent* event) {
  const QString typed = event->text();
  // Only keys that add text are checked. Arrows, deletion and shortcuts yield no printable text
  // and pass through even when the field is full.
  const bool adds = (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) ||
                    (!typed.isEmpty() && (typed.at(0).isPrint() || typed.at(0) == u'\t'));
  if (adds && !isReadOnly()) {
    const int needs =
      (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) ? 2 : storedLength(typed);
    if (needs > room()) {
      QApplication::beep();
      event->accept();
      return;
    }
  }
  QPlainTextEdit::keyPressEvent(event);
}

void LimitedTextEdit::insertFromMimeData(const QMimeData* source) {
  if (!source || !source->hasText() || limit_ <= 0) {
    QPlainTextEdit::insertFromMimeData(source);
    return;
  }
  QString text = source->text();
  // Line breaks are reduced to one character first, otherwise a pasted "\r\n" would count as
  // three. As much of the start as fits is inserted, with a beep if anything is lost.
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  const qsizetype keep = fittingLength(text, room());
  if (keep < text.size()) QApplication::beep();
  textCursor().insertText(text.left(keep));
}

void LimitedTextEdit::inputMethodEvent(QInputMethodEvent* event) {
  const QString commit = event->commitString();
  if (limit_ <= 0 || isReadOnly() || commit.isEmpty() || storedLength(commit) <= room()) {
    QPlainTextEdit::inputMethodEvent(event);
    return;
  }
  // What an input method composes is cut to the room left, as a paste is.
  const qsizetype keep = fittingLength(commit, room());
  QApplication::beep();
  // The event's text is replaced by sending a new one, which keeps the composition text,
  // attributes and replacement range of the original.
  QInputMethodEvent cut(event->preeditString(), event->attributes());
  cut.setCommitString(commit.left(keep), event->replacementStart(), event->replacementLength());
  QPlainTextEdit::inputMethodEvent(&cut);
}

// --- WindowWidget --------------------------------------------------------------------------------

void WindowWidget::closeEvent(QCloseEvent* event) {
  // Without a callback the window closes; with one, returning false keeps it open.
  if (!onCloseBox || onCloseBox()) {
    event->accept();
  } else {
    event->ignore();
  }
}

void WindowWidget::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  // Spontaneous events come from the window system, so resizing done by the program itself does
  // not call back.
  if (onResized && event->spontaneous()) onResized();
}

bool WindowWidget::event(QEvent* event) {
  if (onActivation) {
    if (event->type() == QEvent::WindowActivate) onActivation(true);
    if (event->type() == QEvent::WindowDeactivate) onActivation(false);
  }
  // Activation events are passed on as well, so the base class still does its own handling.
  return QMainWindow::event(event);
}

}  // namespace rt
