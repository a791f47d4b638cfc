// The inside of a window: building it and its controls, showing variables in controls and taking
// edits back, visibility and enabling, destroying controls, and the event queue. What differs by
// the kind of control is asked of its adapter (control_kinds.cpp).

#include "runtime/window_impl.h"
#include "runtime/list_view.h"
#include "runtime/text.h"

#include <QApplication>
#include <QLayout>
#include <QMainWindow>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QTabWidget>

#include <algorithm>

namespace rt {

namespace {

// The declared name wins; without one, control number 12 becomes "c12", and a control with neither
// gets an empty object name.
QString objectNameOf(const Control& c) {
  if (!c.name.isEmpty()) return c.name;
  return c.number ? QStringLiteral("c%1").arg(c.number) : QString();
}

// The name screen readers and desktop automation know a control by: its caption without the
// mnemonic's ampersand, else its tool tip (an icon button's, a letter button's letter).
QString accessibleNameOf(const Control& decl) {
  QString name;
  for (qsizetype i = 0; i < decl.text.size(); ++i) {
    // An ampersand is dropped and the character after it taken as it stands, so "&Save" gives
    // "Save" and "A && B" gives "A & B". One at the very end has nothing to mark and is kept.
    if (decl.text[i] == u'&' && i + 1 < decl.text.size()) ++i;
    name += decl.text[i];
  }
  return name.isEmpty() ? decl.tip : name;
}

}  // namespace

QString toEditorText(QString t) { return t.replace(QStringLiteral("\r\n"), QStringLiteral("\n")); }
// Existing CR LF pairs are first reduced to LF, so that text mixing both kinds of break does not
// end up with CR CR LF: "a\r\nb\nc" becomes "a\r\nb\r\nc".
QString fromEditorText(QString t) {
  t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return t.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
}

WindowImpl::WindowImpl(Window& owner) : owner_(owner) {
  timer_.setTimerType(Qt::PreciseTimer);
  QObject::connect(&timer_, &QTimer::timeout, this, [this] { enqueue(Event::Timer, 0); });
}

// --- building -----------------------------------------------------------------------------------

QWidget* WindowImpl::hostOf(const Control& decl) const {
  // The toolbar is looked up among the controls built so far, so it has to be declared before the
  // controls it holds; otherwise they land on the client area.
  if (const ControlState* p = find(decl.parent); p && p->decl.kind == Kind::Toolbar)
    return p->strip;
  return client_;
}

// The order matters here: the font fixes the dialog units, the units size every control, and the
// controls must exist before the tab order, visibility and display steps run over them.
void WindowImpl::open() {
  const Layout& layout = owner_.layout_;
  installInputFilter();
  top_ = new WindowWidget;
  top_->layer = this;
  top_->setObjectName(QStringLiteral("window"));
  font_ = QApplication::font();
  if (!layout.font.face.isEmpty()) font_.setFamily(layout.font.face);
  if (layout.font.size > 0) font_.setPointSize(layout.font.size);
  font_.setBold(layout.font.bold);
  font_.setItalic(layout.font.italic);
  top_->setFont(font_);
  units_ = DialogUnits(font_);
  top_->setWindowTitle(layout.caption);
  const QString icon = layout.icon.isEmpty() ? gProgramIcon : layout.icon;
  if (!icon.isEmpty()) top_->setWindowIcon(QIcon(icon));
  if (layout.flags & Flag::NoFrame) top_->setWindowFlag(Qt::FramelessWindowHint);
  if (!gOpen.empty()) top_->setWindowModality(Qt::ApplicationModal);

  client_ = new QWidget;
  client_->setObjectName(QStringLiteral("client"));
  top_->setCentralWidget(client_);
  windowAlerts_ = layout.alerts;

  // Built in declaration order, because build() resolves a parent by its number and finds only
  // what is already there.
  for (const Control& decl : layout.controls) build(decl);
  // A prompt's mnemonic takes the focus to the control declared after it. A prompt without one
  // still names the field declared after it to screen readers (its label, where a drop-down list
  // would otherwise be known by its value).
  for (std::size_t i = 0; i + 1 < order_.size(); ++i) {
    if (order_[i]->decl.kind != Kind::Prompt) continue;
    ControlState* next = order_[i + 1];
    if (!order_[i]->decl.text.contains(u'&') && !next->kind().holdsData()) continue;
    // The cast relies on a prompt's widget being a QLabel. Neighbours without a widget of their
    // own, such as menu items, cannot be a buddy.
    if (next->widget && next->kind().isWidget())
      static_cast<QLabel*>(order_[i]->widget.data())->setBuddy(next->widget);
  }

  if (!layout.statusZones.empty()) {
    QStatusBar* bar = top_->statusBar();
    bar->setSizeGripEnabled(layout.flags & Flag::Resizable);
    for (std::size_t i = 0; i < layout.statusZones.size(); ++i) {
      auto* zone = new QLabel;
      zone->setObjectName(QStringLiteral("status%1").arg(i + 1));
      const int w = layout.statusZones[i];
      // A negative width marks a zone that shares the spare room of the bar; other widths are
      // fixed, in dialog units.
      if (w < 0) {
        bar->addWidget(zone, 1);
      } else {
        zone->setFixedWidth(units_.toPixelsX(w));
        bar->addWidget(zone, 0);
      }
      zones_.push_back(zone);
    }
  }

  const QSize clientSize(units_.toPixelsX(layout.at.width), units_.toPixelsY(layout.at.height));
  // The declared size is that of the client area. Held as its minimum, it makes the window's size
  // hint add the room for menu bar, status bar and toolbars on top; the minimum is released again
  // below unless the layout keeps it.
  client_->setMinimumSize(clientSize);
  top_->resize(top_->sizeHint());
  if (!(layout.flags & Flag::DesignedMinimum)) client_->setMinimumSize(0, 0);
  if (!(layout.flags & Flag::Resizable)) top_->setFixedSize(top_->size());
  // One negative coordinate is enough to centre the window on the primary screen's available area;
  // without a screen it stays where the platform puts it.
  if (layout.at.x < 0 || layout.at.y < 0) {
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
      QRect frame = top_->frameGeometry();
      frame.moveCenter(screen->availableGeometry().center());
      top_->move(frame.topLeft());
    }
  } else {
    top_->move(units_.toPixelsX(layout.at.x), units_.toPixelsY(layout.at.y));
  }
  // Comes after the default place has been set, and before restoreMaximized_ is consulted to
  // choose how the window is shown.
  restorePlace();
  orderTabs();

  // The close box does not close anything by itself: it queues CloseWindow and answers false,
  // leaving the decision to the window procedure. Only while closing_ is set does it answer true.
  top_->onCloseBox = [this] {
    if (closing_) return true;
    enqueue(Event::CloseWindow, 0);
    return false;
  };
  top_->onResized = [this] {
    if (open_ && quiet_ == 0) enqueue(Event::Resized, 0);
  };
  top_->onActivation = [this](bool active) {
    if (open_ && opened_ && quiet_ == 0) enqueue(active ? Event::GainFocus : Event::LoseFocus, 0);
  };

  // Showing the window and filling its controls sets off the same signals as user input; the
  // raised count silences them. It is a counter rather than a flag so that quiet sections can
  // nest.
  ++quiet_;
  applyVisibility();
  applyEnabled();
  for (auto& [n, c] : controls_) displayControl(*c);
  if ((layout.flags & Flag::Maximized) || restoreMaximized_) {
    top_->showMaximized();
  } else {
    top_->show();
  }
  --quiet_;
  open_ = true;
  interval_ = layout.timer;
  // The layout's timer counts hundredths of a second and QTimer milliseconds: 50 becomes 500 ms.
  // Zero or less means no timer.
  if (interval_ > 0) timer_.start(interval_ * 10);
  // Emptied so that OpenWindow is the first event the procedure receives.
  queue_.clear();
  enqueue(Event::OpenWindow, 0);
  opened_ = true;
}

// Also run by the destructor, so it has to cope with a window that was never opened or is already
// closed: top_ is then null and the rest only resets state.
void WindowImpl::teardown() {
  ++quiet_;
  timer_.stop();
  open_ = false;
  closing_ = true;
  if (top_) {
    savePlace();
    // The callbacks capture this object, so they are detached before hiding and deleting the
    // window can call them.
    top_->layer = nullptr;
    top_->onCloseBox = nullptr;
    top_->onResized = nullptr;
    top_->onActivation = nullptr;
    top_->hide();
    // Deleting the top window deletes its child widgets too, and the guarded pointers in the
    // control states turn null. The states themselves are freed only afterwards.
    delete top_.data();
  }
  order_.clear();
  controls_.clear();
  unnumbered_.clear();
  zones_.clear();
  queue_.clear();
  client_ = nullptr;
  closing_ = false;
  closePending_ = false;
  opened_ = false;
  restoreMaximized_ = false;
  --quiet_;
  // Ends a wait in the nested event loop, so that whoever waits there notices the window is gone.
  if (loop_) loop_->quit();
}

ControlState* WindowImpl::build(const Control& decl) {
  auto state = std::make_unique<ControlState>();
  ControlState& c = *state;
  c.decl = decl;
  c.hidden = decl.flags & Flag::Hidden;
  c.enabled = !(decl.flags & Flag::Disabled);
  visibilityStale_ = true;
  BuildContext b;
  b.number = decl.number;
  b.objectName = objectNameOf(decl);
  b.host = hostOf(decl);
  b.parent = find(decl.parent);
  b.px = units_.toPixels(decl.at);

  QFont font = font_;
  if (!decl.font.face.isEmpty()) font.setFamily(decl.font.face);
  if (decl.font.size > 0) font.setPointSize(decl.font.size);
  // Bold and italic can only be added to the window's font; a control cannot switch them off. Face
  // and size replace the window's when given.
  if (decl.font.bold) font.setBold(true);
  if (decl.font.italic) font.setItalic(true);
  const bool ownFont =
    !decl.font.face.isEmpty() || decl.font.size > 0 || decl.font.bold || decl.font.italic;

  const KindAdapter& kind = c.kind();
  // The adapter creates the widget or action first; the common properties below are set on what it
  // left in c.
  kind.build(*this, c, b);

  if (c.widget && kind.isWidget()) {
    if (kind.isPlaced()) c.widget->setObjectName(b.objectName);
    // controlOf() climbs from any inner widget to the first one carrying this property. An
    // unnumbered control carries 0, so the climb stops there and does not reach a control further
    // out.
    c.widget->setProperty(kControlProperty, b.number);
    if (ownFont) c.widget->setFont(font);
    if (!decl.tip.isEmpty()) c.widget->setToolTip(decl.tip);
    if (const QString name = accessibleNameOf(decl); !name.isEmpty())
      c.widget->setAccessibleName(name);
    if (kind.isPlaced()) place(c);
  }
  if (c.menu) c.menu->setAccessibleName(accessibleNameOf(decl));  // the menu as it pops up
  ControlState* raw = state.get();
  // order_ only borrows the pointer; the map or unnumbered_ owns the state. The state lives on the
  // heap, so the pointer survives the move of its owner.
  order_.push_back(raw);
  if (b.number != 0) {
    controls_[b.number] = std::move(state);
  } else {
    unnumbered_.push_back(std::move(state));
  }
  return raw;
}

void WindowImpl::place(ControlState& c) {
  QWidget* w = c.widget;
  if (!w || !c.kind().isPlaced()) return;
  QRect r = units_.toPixels(c.decl.at);
  // Each dimension is filled in separately: with width 0 and height 12, the width comes from the
  // adapter and the declared height stays.
  if (c.decl.at.width == 0 || c.decl.at.height == 0) {
    const QSize unset = c.kind().sizeWhenUnset(c);
    if (c.decl.at.width == 0) r.setWidth(unset.width());
    if (c.decl.at.height == 0) r.setHeight(unset.height());
  }
  w->setGeometry(r);
}

// Null when the tab has no parent, when the parent's widget is gone, or when it is not a tab
// widget.
QTabWidget* WindowImpl::sheetOf(const ControlState& tab) const {
  const ControlState* sheet = find(tab.decl.parent);
  return sheet ? qobject_cast<QTabWidget*>(sheet->widget) : nullptr;
}

// --- display and input ---------------------------------------------------------------------------

void WindowImpl::displayControl(ControlState& c) {
  if (c.kind().requiresWidget() && !c.widget) return;  // gone with its container
  c.kind().display(*this, c);
}

Taken WindowImpl::commit(ControlState& c) {
  const Control& d = c.decl;
  // An unbound or read-only control counts as unedited, so leaving it raises no event and its
  // adapter is not asked.
  if (!d.use.bound() || (d.flags & Flag::ReadOnly)) return Taken::Same;
  return c.kind().commit(*this, c);
}

Taken WindowImpl::takeEditedText(ControlState& c, const QString& text) {
  // Compared with the text last shown, not with the variable, so formatting added by the picture
  // does not count as an edit.
  if (text == c.shown) return Taken::Same;
  // A refused text leaves the variable's display and c.shown alone, so the same text is tried
  // again at the next commit.
  if (!takeText(c.decl.use, c.decl.picture, text)) return Taken::Refused;
  displayQuietly(c);  // shows the value as the picture writes it ("12.5" -> "$12.50")
  return Taken::Changed;
}

// An unchanged control raises nothing, so merely tabbing through fields produces no Accepted.
void WindowImpl::finishEdit(ControlState& c) {
  switch (commit(c)) {
  case Taken::Same: break;
  case Taken::Changed: enqueue(Event::Accepted, c.decl.number); break;
  case Taken::Refused: enqueue(Event::Rejected, c.decl.number); break;
  }
}

// Pressing a button that takes no focus leaves the field being typed in unfinished. onPressed()
// calls this first, so the field's Accepted or Rejected is queued ahead of the button's.
void WindowImpl::commitFocused() {
  QWidget* focus = QApplication::focusWidget();
  if (!focus || !top_ || focus->window() != top_) return;
  ControlState* c = find(controlOf(focus));
  if (c && c->kind().editsText()) finishEdit(*c);
}

// A tab without a sheet counts as current; one whose sheet has lost its widget does not.
bool WindowImpl::tabIsCurrent(const ControlState& tab) const {
  const ControlState* sheet = find(tab.decl.parent);
  if (!sheet) return true;
  auto* s = qobject_cast<QTabWidget*>(sheet->widget);
  return s && s->currentWidget() == tab.widget;
}

bool WindowImpl::shouldShow(const ControlState& c) const {
  if (c.hidden) return false;
  const ControlState* p = find(c.decl.parent);
  // A control naming itself as its parent is treated as having none.
  if (!p || p == &c) return true;
  return p->kind().showsInside(*this, *p);
}

bool WindowImpl::effectiveEnabled(const ControlState& c) const {
  if (!c.enabled) return false;
  const ControlState* p = find(c.decl.parent);
  if (!p || p == &c) return true;
  return p->kind().enablesInside(*this, *p);
}

void WindowImpl::applyVisibility() {
  const auto pages = [this] {
    std::vector<std::pair<QPointer<QTabWidget>, QPointer<QWidget>>> shown;
    for (auto& [n, c] : controls_)
      if (auto* s = qobject_cast<QTabWidget*>(c->widget)) shown.emplace_back(s, s->currentWidget());
    return shown;
  };
  // The page of each sheet is noted before and after, since hiding a tab can make Qt select
  // another page midway.
  const auto before = pages();
  for (auto& [n, c] : controls_) c->kind().applyVisible(*this, *c);
  for (auto& c : unnumbered_) c->kind().applyVisible(*this, *c);
  pagesApplied_ = pages();
  // A shown tab hidden on the way moved its sheet to another page after some controls were set:
  // those are set again the next time.
  visibilityStale_ = pagesApplied_ != before;
}

bool WindowImpl::visibilityApplied() const {
  if (visibilityStale_) return false;
  std::size_t sheets = 0;
  for (const auto& [n, c] : controls_) {
    auto* s = qobject_cast<QTabWidget*>(c->widget);
    if (!s) continue;
    // Sheets are compared pairwise in control-number order, the order in which applyVisibility()
    // recorded them. A destroyed sheet or page reads as null and so differs.
    if (sheets >= pagesApplied_.size() || pagesApplied_[sheets].first != s ||
        pagesApplied_[sheets].second != s->currentWidget())
      return false;
    ++sheets;
  }
  // Catches sheets that have disappeared from the end of the list.
  return sheets == pagesApplied_.size();
}

void WindowImpl::applyEnabled() {
  auto apply = [this](ControlState& c) { c.kind().applyEnabled(*this, c, effectiveEnabled(c)); };
  for (auto& [n, c] : controls_) apply(*c);
  for (auto& c : unnumbered_) apply(*c);
}

void WindowImpl::applyEnabled(int first, int last) {
  // A last of 0, or one below first, means the single control first: (5, 0) covers only 5.
  if (last == 0 || last < first) last = first;
  // A control's enabling follows its own flag and its parents': those in the range, or with a
  // parent in it, are set again.
  const auto touched = [&](const ControlState& c) {
    const ControlState* at = &c;
    // The climb is limited by the number of controls, so parents that refer to each other in a
    // circle cannot keep it going forever.
    for (std::size_t depth = 0; at && depth <= controls_.size(); ++depth) {
      const int n = at->decl.number;
      if (n != 0 && n >= first && n <= last) return true;
      const ControlState* up = find(at->decl.parent);
      if (up == at) break;
      at = up;
    }
    return false;
  };
  // (Every control, numbered or not, is in order_: walked as a vector rather than as the map.)
  for (ControlState* c : order_)
    if (touched(*c)) c->kind().applyEnabled(*this, *c, effectiveEnabled(*c));
}

void WindowImpl::loadImage(ControlState& c, const QString& file) {
  auto* box = static_cast<ImageBox*>(c.widget.data());
  // The same file, unchanged on the disk since it was shown (and, when it could not be read,
  // the same missing picture, also unchanged): the picture shown stays, without a read.
  const ImageBox::Stamp fileStamp = ImageBox::stampOf(file);
  const QString fallback = gMissingPicture;
  if (box->loaded && file == box->file && fileStamp == box->fileStamp &&
      (box->shown == file ||
       (box->shown == fallback && ImageBox::stampOf(fallback) == box->shownStamp))) {
    if (box->scrolls()) box->setPictureSize(c.picture.size());
    return;
  }
  box->file = file;
  box->shown = file;
  if (!c.picture.load(file)) {
    box->shown = fallback;
    if (fallback.isEmpty() || !c.picture.load(fallback)) box->shown.clear();
  }
  box->loaded = true;
  // This stamp was taken before the file was read, so a change made during the read shows up as a
  // difference the next time and the file is loaded again.
  box->fileStamp = fileStamp;
  box->shownStamp = ImageBox::stampOf(box->shown);
  box->view()->setPicture(c.picture);
  if (box->scrolls()) box->setPictureSize(c.picture.size());
}

void WindowImpl::restoreRow(ControlState& c) {
  auto* v = static_cast<ListView*>(c.widget.data());
  const int rows = c.model->rowCount();
  ++quiet_;
  if (c.row >= 1 && rows > 0) {
    // Rows count from 1 and the model from 0. If row 7 was selected and 4 rows remain, row 4 is
    // selected, at model index 3.
    c.row = std::min(c.row, rows);
    v->setCurrentIndex(c.model->index(c.row - 1, 0));
  } else {
    c.row = 0;
  }
  --quiet_;
}

void WindowImpl::onSelectionChanged(ControlState& c, int row) {
  // Selections made by the program, such as restoreRow(), run quiet and stop here.
  if (quiet_ || !open_) return;
  if (row == c.row) return;
  c.row = row;
  enqueue(Event::NewSelection, c.decl.number);
}

void WindowImpl::destroyControl(int number) {
  auto it = controls_.find(number);
  if (it == controls_.end()) return;
  visibilityStale_ = true;
  // What lies inside it goes first (a sheet's tabs, a toolbar's or a group's controls, a menu's items).
  std::vector<int> inside;
  // The numbers are collected first because each nested call erases from the map being walked.
  // Leaving out the control's own number keeps one that is its own parent from recursing.
  for (const auto& [n, child] : controls_)
    if (child->decl.parent == number && n != number) inside.push_back(n);
  for (int n : inside) destroyControl(n);
  it = controls_.find(number);
  if (it == controls_.end()) return;
  ControlState& c = *it->second;
  ++quiet_;
  c.kind().destroy(*this, c);
  // Removed from order_ while the state still exists; erasing the map entry frees it.
  order_.erase(std::remove(order_.begin(), order_.end(), &c), order_.end());
  controls_.erase(it);
  // Enter must not look for a default button that no longer exists.
  if (defaultButton_ == number) defaultButton_ = 0;
  --quiet_;
}

// --- events --------------------------------------------------------------------------------------

void WindowImpl::enqueue(Event e, int control) {
  if (!open_ && e != Event::OpenWindow) return;
  // Timer, resize and focus changes carry no data: one pending of each is enough.
  if (e == Event::Timer || e == Event::Resized || e == Event::GainFocus || e == Event::LoseFocus) {
    for (const auto& [pe, pc] : queue_)
      if (pe == e) return;
  }
  // Only directly repeated entries are merged: Selected 5 twice in a row counts once, but with an
  // Accepted between them both stay.
  if (e == Event::Selected && !queue_.empty() && queue_.back() == std::make_pair(e, control))
    return;
  queue_.emplace_back(e, control);
  // Wakes a wait in the nested loop so the new event can be taken from the queue.
  if (loop_) loop_->quit();
}

}  // namespace rt
