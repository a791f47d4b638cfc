#pragma once
// Widgets of the window layer that Qt does not have as such. Internal to the layer.

#include <QMainWindow>
#include <QPicture>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QSpinBox>
#include <QWidget>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>

namespace rt {

// A picture loaded from a file: a raster image (every format Qt reads) or a vector page image
// (a QPicture file, as the reports write them).
class LoadedPicture {
public:
  bool load(const QString& file);
  bool isNull() const { return pixmap_.isNull() && !picture_; }
  QSize size() const;  // natural size in pixels
  void draw(QPainter& painter, const QRect& target) const;
  void clear();

private:
  QPixmap pixmap_;
  std::shared_ptr<QPicture> picture_;
};

// Draws a picture fitted into its rectangle, keeping its proportions, centred.
class ImageView : public QWidget {
public:
  explicit ImageView(QWidget* parent = nullptr) : QWidget(parent) {}
  void setPicture(const LoadedPicture& picture) {
    picture_ = picture;
    update();
  }
  const LoadedPicture& picture() const { return picture_; }

protected:
  void paintEvent(QPaintEvent*) override;

private:
  LoadedPicture picture_;
};

// The image control: a scroll area around the picture. Without scroll bars the picture fills the
// control; with them it is drawn at its own displayed size and scrolls.
class ImageBox : public QScrollArea {
public:
  explicit ImageBox(QWidget* parent = nullptr);
  ImageView* view() const { return view_; }
  void setScrollBars(bool horizontal, bool vertical);
  void setPictureSize(const QSize& pixels);  // displayed size when scrolling
  bool scrolls() const { return scrolls_; }
  QString file;   // as given
  QString shown;  // the file actually shown (the missing picture when `file` failed)
  // What the files `file` and `shown` were on the disk when the picture was loaded: shown again
  // with both as they were, the picture is kept rather than read and decoded again.
  struct Stamp {
    bool exists = false;
    std::uintmax_t size = 0;
    std::filesystem::file_time_type time{};
    bool operator==(const Stamp&) const = default;
  };
  static Stamp stampOf(const QString& path);
  bool loaded = false;  // the picture was loaded at least once
  Stamp fileStamp;
  Stamp shownStamp;

private:
  ImageView* view_;
  bool scrolls_ = false;
};

// A spin box whose arrows keep to the control's range but whose typed value may lie outside it,
// so that the window can report it as rejected.
class SpinBox : public QSpinBox {
public:
  explicit SpinBox(QWidget* parent = nullptr);
  void setLogicalRange(int low, int high);
  int low() const { return low_; }
  int high() const { return high_; }
  void stepBy(int steps) override;
  bool stepping() const { return stepping_; }  // true while the arrows change the value

protected:
  StepEnabled stepEnabled() const override;

private:
  int low_ = 0;
  int high_ = 100;
  bool stepping_ = false;
};

// A text box that takes no more than its variable holds: `limit` bytes, a line break counting
// two (the record keeps it as CR LF); 0 means no limit. Typing beyond it is refused with a beep,
// a paste is cut to the room left.
class LimitedTextEdit : public QPlainTextEdit {
public:
  explicit LimitedTextEdit(QWidget* parent = nullptr) : QPlainTextEdit(parent) {}
  void setLimit(int bytes) { limit_ = bytes; }
  int room() const;  // bytes still free (a large number without a limit)

protected:
  void keyPressEvent(QKeyEvent* event) override;
  void insertFromMimeData(const QMimeData* source) override;
  void inputMethodEvent(QInputMethodEvent* event) override;  // composed characters

private:
  int limit_ = 0;
};

// The top-level widget of a window: hands the close box, resizing and activation to the window.
class WindowWidget : public QMainWindow {
public:
  std::function<bool()> onCloseBox;  // true: let it close
  std::function<void()> onResized;
  std::function<void(bool active)> onActivation;
  QObject* layer = nullptr;  // the window's inner object, for the layer's input filter

protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool event(QEvent* event) override;
};

}  // namespace rt
