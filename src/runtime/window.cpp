// The window of a window procedure: open, close, accept() and the properties of the window and
// its controls. The inside of the window (building, display, the queue) is in window_impl.cpp,
// the input in window_input.cpp, and what differs by the kind of control in control_kinds.cpp.

#include "runtime/window.h"

#include "runtime/list_view.h"
#include "runtime/responder.h"
#include "runtime/window_impl.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QProgressBar>
#include <QTabWidget>

#include <algorithm>

namespace rt {

int gKeyCode = 0;
QString gProgramIcon;
QString gMissingPicture;
// Kept in opening order, so the back is the innermost window that top() returns. The pointers do
// not own their windows: open() adds one and close() takes it out.
std::vector<Window*> gOpen;

int keyCode() { return gKeyCode; }
void setKeyCode(int code) { gKeyCode = code; }
void setProgramIcon(const QString& file) { gProgramIcon = file; }
void setMissingPicture(const QString& file) { gMissingPicture = file; }

const char* eventName(Event e) {
  switch (e) {
  case Event::None: return "None";
  case Event::Accepted: return "Accepted";
  case Event::NewSelection: return "NewSelection";
  case Event::Selected: return "Selected";
  case Event::AlertKey: return "AlertKey";
  case Event::Rejected: return "Rejected";
  case Event::OpenWindow: return "OpenWindow";
  case Event::CloseWindow: return "CloseWindow";
  case Event::LoseFocus: return "LoseFocus";
  case Event::GainFocus: return "GainFocus";
  case Event::Timer: return "Timer";
  case Event::Resized: return "Resized";
  }
  // Reached only by a value that is no enumerator, such as a cast integer. The switch has no
  // default, so a compiler that checks enum switches can point out a new event without a name.
  return "?";
}

// Members are initialised in their declared order, so layout_ is filled before WindowImpl receives
// the reference, while event_ and control_ are not yet set. The constructor of WindowImpl must
// therefore not read those two.
Window::Window(Layout layout)
  : layout_(std::move(layout)), impl_(std::make_unique<WindowImpl>(*this)) {}

// impl_ is still alive in the destructor's body, which close() needs for the teardown.
Window::~Window() { close(); }

void Window::open() {
  if (impl_->open_) return;
  // A window opened a second time must not show the last event of its earlier run.
  event_ = Event::None;
  control_ = 0;
  impl_->open();
  // Added only after the building is done, so top() still gives the previous window while
  // impl_->open() runs.
  gOpen.push_back(this);
}

void Window::close() {
  // Makes a repeated close harmless, such as the destructor's after an explicit one. A window that
  // is no longer marked open but still has its top widget is torn down all the same.
  if (!impl_->open_ && !impl_->top_) return;
  impl_->teardown();
  // Erased by value rather than popped, because the window being closed need not be the last one
  // opened.
  gOpen.erase(std::remove(gOpen.begin(), gOpen.end(), this), gOpen.end());
  // Told last, so that the responder finds the widgets gone and top() already giving the window
  // below.
  if (Responder* r = Responder::current()) r->onClose(*this);
}

bool Window::isOpen() const { return impl_->open_; }

Window* Window::top() { return gOpen.empty() ? nullptr : gOpen.back(); }

// Delivers one queued event per call. With an empty queue it first lets Qt handle what is pending,
// then asks the responder, and only then blocks in a nested event loop. Handlers that run
// meanwhile may close the window, so open_ is tested again after each of these steps.
bool Window::accept() {
  WindowImpl& w = *impl_;
  if (!w.open_) return false;
  // Set by the previous call when it delivered CloseWindow and not cleared by cancelClose(). It is
  // looked at before the queue: with CloseWindow and Timer queued, the first call delivers
  // CloseWindow, the second closes the window, and the Timer is never delivered.
  if (w.closePending_) {
    close();
    return false;
  }
  // create(), setPosition() and setScrollBars() only mark the tab order as stale, so many changes
  // between two calls cost one reordering here.
  if (w.tabsDirty_) w.orderTabs();
  while (w.queue_.empty()) {
    // What is already on its way (posted events, queued signals) comes first.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    if (!w.open_) return false;
    if (!w.queue_.empty()) break;
    if (Responder* r = Responder::current()) {
      // True means the responder has acted, so everything is checked again from the start instead
      // of blocking. False falls through to the wait.
      if (r->onWait(*this)) continue;
    }
    if (!w.open_) return false;
    if (!w.queue_.empty()) break;
    QEventLoop loop;
    // The loop is a local object, so loop_ points to it only while exec() runs and is cleared
    // before the object goes away. If exec() returns with nothing queued, the outer loop simply
    // waits again.
    w.loop_ = &loop;
    loop.exec(QEventLoop::AllEvents);
    w.loop_ = nullptr;
    if (!w.open_) return false;
  }
  // The binding copies the front element, so e and c stay valid after pop_front().
  const auto [e, c] = w.queue_.front();
  w.queue_.pop_front();
  event_ = e;
  control_ = c;
  // Only a mark: the window remains open while its procedure handles the event, which leaves it
  // the chance to call cancelClose().
  if (e == Event::CloseWindow) w.closePending_ = true;
  return true;
}

// Works only between the delivery of CloseWindow and the next accept(). Called while the event is
// still queued it changes nothing, as accept() sets the mark on delivery.
void Window::cancelClose() { impl_->closePending_ = false; }

void Window::post(Event event, int control) { impl_->enqueue(event, control); }

void Window::display() {
  if (!impl_->open_) return;
  // quiet_ brackets the program's own changes, which must raise no events. It is a counter and not
  // a flag, so when such stretches nest, only the end of the outermost brings it back to zero.
  // Each increment needs its decrement on every way out.
  ++impl_->quiet_;
  for (auto& [n, c] : impl_->controls_) impl_->displayControl(*c);
  --impl_->quiet_;
}

void Window::display(int first, int last) {
  if (!impl_->open_) return;
  ++impl_->quiet_;
  impl_->forRange(first, last, [this](ControlState& c) { impl_->displayControl(c); });
  --impl_->quiet_;
}

void Window::update(int first, int last) {
  if (!impl_->open_) return;
  impl_->forRange(first, last, [this](ControlState& c) { impl_->commit(c); });
}

// The controls' widgets are set only when one of the flags changed, and only those of the range
// and of the controls inside them: every other control's state was applied when its own flag or
// a parent's last changed, and a command enables or disables the same buttons at every step.
void Window::enable(int first, int last) {
  bool changed = false;
  impl_->forRange(first, last, [&changed](ControlState& c) {
    // The old flag has to be read before it is overwritten. With control 3 enabled and 4 disabled,
    // enable(3, 4) finds a change at 4 and applies it; the same call repeated finds none and
    // leaves the widgets alone.
    changed = changed || !c.enabled;
    c.enabled = true;
  });
  if (changed && impl_->open_) impl_->applyEnabled(first, last);
}

void Window::disable(int first, int last) {
  bool changed = false;
  impl_->forRange(first, last, [&changed](ControlState& c) {
    changed = changed || c.enabled;
    c.enabled = false;
  });
  if (changed && impl_->open_) impl_->applyEnabled(first, last);
}

void Window::hide(int first, int last) {
  impl_->forRange(first, last, [](ControlState& c) { c.hidden = true; });
  // Set before applyVisibility(), and also when the window is not open. Unlike enable(), this does
  // not check whether a flag really changed, and applyVisibility() is given no range.
  impl_->visibilityStale_ = true;
  if (impl_->open_) impl_->applyVisibility();
}

void Window::unhide(int first, int last) {
  impl_->forRange(first, last, [](ControlState& c) { c.hidden = false; });
  impl_->visibilityStale_ = true;
  if (impl_->open_) impl_->applyVisibility();
}

// Answers with the effective state rather than the control's own flag, which is not enough when a
// parent is disabled. An unknown number counts as not enabled.
bool Window::isEnabled(int control) const {
  const ControlState* c = impl_->find(control);
  return c && impl_->effectiveEnabled(*c);
}

// An unknown number counts as hidden. For a known one shouldShow() decides, not the hidden flag by
// itself.
bool Window::isHidden(int control) const {
  const ControlState* c = impl_->find(control);
  return !c || !impl_->shouldShow(*c);
}

void Window::select(int control) {
  ControlState* c = impl_->find(control);
  if (!c || !impl_->open_) return;
  ++impl_->quiet_;
  // What selecting means depends on the kind of control: a tab is chosen, others take the focus.
  // The kind object decides, so no switch is needed here.
  c->kind().select(*impl_, *c);
  --impl_->quiet_;
}

void Window::selectRow(int list, int row) {
  ControlState* c = impl_->find(list);
  // The kind is tested as well as the model because setList() also serves combo boxes, and the
  // cast to ListView below is unchecked.
  if (!c || !c->model || c->decl.kind != Kind::List) return;
  auto* v = static_cast<ListView*>(c->widget.data());
  ++impl_->quiet_;
  c->model->sync();  // a row just added to the list can be selected at once
  // Rows count from 1 here and from 0 in the model: with four rows, row 3 becomes index 2, while 0
  // or 5 takes the other branch and clears the selection.
  if (row >= 1 && row <= c->model->rowCount()) {
    c->row = row;
    const QModelIndex index = c->model->index(row - 1, 0);
    v->setCurrentIndex(index);
    v->scrollTo(index);
    v->setFocus(Qt::OtherFocusReason);
  } else {
    c->row = 0;
    // Both calls are needed: clearSelection() leaves the current index in place, and the invalid
    // index removes that too. The focus is not moved in this case.
    v->clearSelection();
    v->setCurrentIndex(QModelIndex());
  }
  --impl_->quiet_;
}

int Window::selectedRow(int list) const {
  const ControlState* c = impl_->find(list);
  return c && c->decl.kind == Kind::List ? c->row : 0;
}

void Window::selectText(int entry, int from, int length) {
  ControlState* c = impl_->find(entry);
  if (!c) return;
  QLineEdit* e = qobject_cast<QLineEdit*>(c->widget);
  // A combo box is edited through its inner line edit. One that is not editable has none, so the
  // call ends at the null test below.
  if (auto* box = qobject_cast<QComboBox*>(c->widget)) e = box->lineEdit();
  if (!e) return;
  ++impl_->quiet_;
  e->setFocus(Qt::OtherFocusReason);
  // Turns the 1-based start into Qt's 0-based one: from 3 with length 2 gives setSelection(2, 2),
  // the third and fourth characters. A start of 0 or less is taken as the first character. It
  // follows setFocus() so that nothing done on gaining the focus can undo the selection.
  e->setSelection(std::max(0, from - 1), length);
  --impl_->quiet_;
}

void Window::create(const Control& control) {
  // Before the window is open there is nothing to build on, so the control just joins the declared
  // layout.
  if (!impl_->open_) {
    layout_.controls.push_back(control);
    return;
  }
  // A number belongs to one control, so an existing one is replaced. Controls numbered 0 cannot be
  // addressed and replace nothing.
  if (control.number) impl_->destroyControl(control.number);
  ControlState* c = impl_->build(control);
  ++impl_->quiet_;
  // Puts the new widget above the siblings it may overlap.
  if (c->widget && c->kind().isWidget()) c->widget->raise();
  impl_->applyVisibility();
  impl_->applyEnabled();
  impl_->displayControl(*c);
  --impl_->quiet_;
  impl_->tabsDirty_ = true;
}

void Window::destroy(int first, int last) {
  // Covers both "first only" and a reversed range: destroy(7, 3) removes just control 7.
  if (last == 0 || last < first) last = first;
  // The numbers are collected first because destroying a control can change the map, which would
  // invalidate the iterator of a loop over it.
  std::vector<int> numbers;
  for (auto it = impl_->controls_.lower_bound(first);
       it != impl_->controls_.end() && it->first <= last; ++it)
    numbers.push_back(it->first);
  for (int n : numbers) impl_->destroyControl(n);
  if (impl_->open_) impl_->applyVisibility();
}

bool Window::exists(int control) const { return impl_->find(control) != nullptr; }

QString Window::caption() const {
  return impl_->top_ ? impl_->top_->windowTitle() : layout_.caption;
}

void Window::setCaption(const QString& caption) {
  // Stored in the layout as well, since caption() reads it from there when no top widget exists.
  layout_.caption = caption;
  if (impl_->top_) impl_->top_->setWindowTitle(caption);
}

QString Window::text(int control) const {
  const ControlState* c = impl_->find(control);
  if (!c) return {};
  return c->kind().text(*impl_, *c);
}

void Window::setText(int control, const QString& text) {
  ControlState* c = impl_->find(control);
  if (!c) return;
  // The declaration follows the change, so it agrees with what the kind object then puts on the
  // widget.
  c->decl.text = text;
  ++impl_->quiet_;
  c->kind().setText(*impl_, *c, text);
  --impl_->quiet_;
}

Rect Window::position(int control) const {
  const ControlState* c = impl_->find(control);
  // A control without a widget of its own to measure reports its declared place, and an unknown
  // one an empty Rect.
  if (!c || !c->widget || !c->kind().isWidget()) return c ? c->decl.at : Rect{};
  return impl_->units_.toUnits(c->widget->geometry());
}

void Window::setPosition(int control, const Rect& at) {
  ControlState* c = impl_->find(control);
  if (!c) return;
  // Read before decl.at is overwritten, because position() may itself fall back on decl.at. For a
  // control of 50 by 12, setting {10, 20, 0, 14} keeps the width and gives {10, 20, 50, 14}.
  const Rect now = position(control);
  c->decl.at =
    Rect{at.x, at.y, at.width ? at.width : now.width, at.height ? at.height : now.height};
  impl_->place(*c);
  impl_->tabsDirty_ = true;
}

Rect Window::geometry() const {
  if (!impl_->top_ || !impl_->client_) return layout_.at;
  // The origin is that of the client area, so the frame, menu bar and toolbars are not part of the
  // result.
  const QPoint origin = impl_->client_->mapToGlobal(QPoint(0, 0));
  return impl_->units_.toUnits(QRect(origin, impl_->client_->size()));
}

void Window::setSize(int width, int height) {
  layout_.at.width = width;
  layout_.at.height = height;
  WindowWidget* top = impl_->top_;
  if (!top) return;
  const QSize target(impl_->units_.toPixelsX(width), impl_->units_.toPixelsY(height));
  // Adds to the whole window what the client area has to gain, so the bars around it keep their
  // space. With a top widget of 420 by 350, a client of 400 by 300 and a target of 500 by 300, the
  // total is 520 by 350.
  const QSize total = top->size() + (target - impl_->client_->size());
  if (layout_.flags & Flag::Resizable) {
    top->resize(total);
  } else {
    // A fixed size is both minimum and maximum, so resize() could not change it; the limits
    // themselves have to move.
    top->setFixedSize(total);
  }
  // The client area follows at once, so the next geometry() reads the new size.
  if (QLayout* l = top->layout()) l->activate();
}

void Window::setIcon(int control, const QString& file) {
  if (control == 0) {
    layout_.icon = file;
    if (impl_->top_) impl_->top_->setWindowIcon(QIcon(file));
    return;
  }
  ControlState* c = impl_->find(control);
  if (!c) return;
  c->decl.icon = file;
  if (c->action) {
    c->action->setIcon(QIcon(file));
  } else if (auto* b = qobject_cast<QAbstractButton*>(c->widget)) {
    b->setIcon(QIcon(file));
  } else if (c->decl.kind == Kind::Tab) {
    // A tab's icon belongs to the tab bar of its sheet, not to the page widget, so the parent is
    // looked up and the page's index in it is used.
    if (ControlState* sheet = impl_->find(c->decl.parent))
      if (auto* s = qobject_cast<QTabWidget*>(sheet->widget))
        s->setTabIcon(s->indexOf(c->widget), QIcon(file));
  }
}

void Window::setTip(int control, const QString& tip) {
  ControlState* c = impl_->find(control);
  if (!c) return;
  c->decl.tip = tip;
  if (c->action) {
    c->action->setToolTip(tip);
  } else if (c->widget) {
    c->widget->setToolTip(tip);
  }
}

void Window::setAccessibleName(int control, const QString& name) {
  // The name is held by the widget alone, so the call has no effect on a control without one.
  ControlState* c = impl_->find(control);
  if (c && c->widget) c->widget->setAccessibleName(name);
}

void Window::setLabel(int control, int label) {
  const ControlState* c = impl_->find(control);
  const ControlState* l = impl_->find(label);
  if (!c || !l || !c->widget) return;
  // The relation is stored on the label, so only a control shown by a QLabel can serve. Qt also
  // moves the focus to the buddy when the label's mnemonic is pressed.
  if (auto* text = qobject_cast<QLabel*>(l->widget)) text->setBuddy(c->widget);
}

QString Window::accessibleName(int control) const {
  const ControlState* c = impl_->find(control);
  return c && c->widget ? c->widget->accessibleName() : QString();
}

void Window::setTimer(int hundredths) {
  // A negative interval counts as 0, which stops the timer.
  impl_->interval_ = std::max(0, hundredths);
  layout_.timer = impl_->interval_;
  if (!impl_->open_) return;
  if (impl_->interval_ > 0) {
    // QTimer takes milliseconds, so 250 hundredths become 2500.
    impl_->timer_.start(impl_->interval_ * 10);
  } else {
    impl_->timer_.stop();
  }
}

int Window::timer() const { return impl_->interval_; }

void Window::fireTimer() { impl_->enqueue(Event::Timer, 0); }

void Window::setList(int control, const ListSource& source) {
  ControlState* c = impl_->find(control);
  if (!c || !c->model) return;
  c->decl.from = source;
  if (c->decl.kind == Kind::List) {
    // The old row number means nothing in the new source, so the list starts with no row selected.
    c->row = 0;
    // A list of one column or none shows no header.
    static_cast<ListView*>(c->widget.data())->setHeaderHidden(source.columns <= 1);
  }
  ++impl_->quiet_;
  c->model->setSource(source);
  --impl_->quiet_;
}

void Window::setImage(int control, const QString& file) {
  ControlState* c = impl_->find(control);
  if (!c || c->decl.kind != Kind::Image) return;
  // image() returns this name as given, even when the missing picture is shown in its place.
  c->decl.file = file;
  impl_->loadImage(*c, file);
}

QString Window::image(int control) const {
  const ControlState* c = impl_->find(control);
  if (!c || c->decl.kind != Kind::Image) return {};
  return c->decl.file;
}

QSize Window::naturalSize(int control) const {
  const ControlState* c = impl_->find(control);
  if (!c || c->decl.kind != Kind::Image) return {};
  const QSize px = c->picture.size();
  // An image control without a picture gives 0 by 0, whereas a number that is no image control
  // gives the invalid default QSize above.
  if (px.isEmpty()) return QSize(0, 0);
  return QSize(impl_->units_.toUnitsX(px.width()), impl_->units_.toUnitsY(px.height()));
}

void Window::setPictureSize(int control, int width, int height) {
  ControlState* c = impl_->find(control);
  if (!c || c->decl.kind != Kind::Image) return;
  static_cast<ImageBox*>(c->widget.data())
    ->setPictureSize(QSize(impl_->units_.toPixelsX(width), impl_->units_.toPixelsY(height)));
}

void Window::setScrollBars(int control, bool horizontal, bool vertical) {
  ControlState* c = impl_->find(control);
  if (!c || c->decl.kind != Kind::Image) return;
  // Clears both scroll flags, then sets the wanted ones and leaves the other flags alone: with
  // VScroll set, a call with (true, false) leaves HScroll only.
  c->decl.flags = (c->decl.flags & ~(Flag::HScroll | Flag::VScroll)) |
                  (horizontal ? Flag::HScroll : 0u) | (vertical ? Flag::VScroll : 0u);
  static_cast<ImageBox*>(c->widget.data())->setScrollBars(horizontal, vertical);
  impl_->tabsDirty_ = true;  // a picture that scrolls takes the focus
}

void Window::setPointer(int control, const QString& file) {
  ControlState* c = impl_->find(control);
  if (!c || !c->widget) return;
  QWidget* target = c->widget;
  // The picture is drawn by the inner view, so the cursor goes there. ImageBox has no Q_OBJECT,
  // which qobject_cast needs, hence dynamic_cast.
  if (auto* box = dynamic_cast<ImageBox*>(c->widget.data())) target = box->view();
  if (file.isEmpty()) {
    target->unsetCursor();
    return;
  }
  const QPixmap pointer(file);
  // A file that cannot be read as a picture is treated like an empty name.
  if (pointer.isNull()) {
    target->unsetCursor();
  } else {
    target->setCursor(QCursor(pointer));
  }
}

void Window::setBackground(int control, const QString& colour) {
  ControlState* c = impl_->find(control);
  if (!c || !c->widget) return;
  QWidget* target = c->widget;
  if (auto* box = dynamic_cast<ImageBox*>(c->widget.data())) target = box->viewport();
  QPalette p = target->palette();
  const QColor chosen(colour);
  if (colour.isEmpty() || !chosen.isValid()) {
    // An empty or unknown colour goes back to the default palette, except that a box is white by
    // default.
    p = QPalette();
    if (c->decl.kind == Kind::Box) p.setColor(QPalette::Window, Qt::white);
  } else {
    // Plain widgets fill with the Window role, while text and item views use Base, so both are
    // set.
    p.setColor(QPalette::Window, chosen);
    p.setColor(QPalette::Base, chosen);
  }
  target->setPalette(p);
  // Without this a plain QWidget does not paint its Window colour.
  target->setAutoFillBackground(true);
}

void Window::setRange(int control, int low, int high) {
  ControlState* c = impl_->find(control);
  if (!c) return;
  c->decl.low = low;
  c->decl.high = high;
  ++impl_->quiet_;
  // The cast gives null for a null widget or another type, so controls that are neither a spin box
  // nor a progress bar only record the range.
  if (auto* s = dynamic_cast<SpinBox*>(c->widget.data())) s->setLogicalRange(low, high);
  if (auto* p = qobject_cast<QProgressBar*>(c->widget)) p->setRange(low, high);
  --impl_->quiet_;
}

int Window::low(int control) const {
  const ControlState* c = impl_->find(control);
  if (!c) return 0;
  // The logical limit, not QSpinBox's minimum(), because a SpinBox accepts typed values outside
  // its range so that they can be reported as rejected.
  if (auto* s = dynamic_cast<const SpinBox*>(c->widget.data())) return s->low();
  if (auto* p = qobject_cast<const QProgressBar*>(c->widget)) return p->minimum();
  return c->decl.low;
}

int Window::high(int control) const {
  const ControlState* c = impl_->find(control);
  if (!c) return 0;
  if (auto* s = dynamic_cast<const SpinBox*>(c->widget.data())) return s->high();
  if (auto* p = qobject_cast<const QProgressBar*>(c->widget)) return p->maximum();
  return c->decl.high;
}

std::int64_t Window::value(int control) const {
  const ControlState* c = impl_->find(control);
  // Some kinds can give their value without a widget; those that need one give 0 until it exists.
  if (!c || (c->kind().requiresWidget() && !c->widget)) return 0;
  return c->kind().value(*c);
}

void Window::setStatus(int zone, const QString& text) {
  // Zones count from 1, so with three zones 1 to 3 are valid and others are ignored. The test
  // precedes the cast, which would turn a negative number into a huge index.
  if (zone >= 1 && zone <= static_cast<int>(impl_->zones_.size()))
    impl_->zones_[static_cast<std::size_t>(zone) - 1]->setText(text);
}

QString Window::status(int zone) const {
  if (zone >= 1 && zone <= static_cast<int>(impl_->zones_.size()))
    return impl_->zones_[static_cast<std::size_t>(zone) - 1]->text();
  return {};
}

void Window::showAsLink(int control) {
  QWidget* link = widget(control);
  if (!link) return;
  QFont font = link->font();
  font.setUnderline(true);
  link->setFont(font);
  QPalette palette = link->palette();
  // foregroundRole() is the role this widget draws its text with, which differs between, say,
  // labels and buttons.
  palette.setColor(link->foregroundRole(), palette.color(QPalette::Link));
  link->setPalette(palette);
  link->setCursor(Qt::PointingHandCursor);
}

void Window::setChecked(int control, bool checked) {
  ControlState* c = impl_->find(control);
  if (!c) return;
  ++impl_->quiet_;
  // A menu item is set through its action and a check box through its button; whichever the
  // control lacks is skipped.
  if (c->action && c->action->isCheckable()) c->action->setChecked(checked);
  if (auto* b = qobject_cast<QAbstractButton*>(c->widget)) b->setChecked(checked);
  --impl_->quiet_;
}

bool Window::isChecked(int control) const {
  const ControlState* c = impl_->find(control);
  if (!c) return false;
  if (c->action) return c->action->isChecked();
  if (auto* b = qobject_cast<QAbstractButton*>(c->widget)) return b->isChecked();
  return false;
}

void Window::alert(int key, int control) {
  // Window-wide alerts live in windowAlerts_ while the window is open and in the layout otherwise,
  // so alerts set on an open window leave layout_.alerts as it was. A control's alerts are kept in
  // its declaration.
  std::vector<int>* alerts = impl_->open_ ? &impl_->windowAlerts_ : &layout_.alerts;
  if (control != 0) {
    ControlState* c = impl_->find(control);
    if (!c) return;
    alerts = &c->decl.alerts;
  }
  // A key already in the list is not added again.
  if (std::find(alerts->begin(), alerts->end(), key) == alerts->end()) alerts->push_back(key);
}

void Window::unalert(int key, int control) {
  std::vector<int>* alerts = impl_->open_ ? &impl_->windowAlerts_ : &layout_.alerts;
  if (control != 0) {
    ControlState* c = impl_->find(control);
    if (!c) return;
    alerts = &c->decl.alerts;
  }
  alerts->erase(std::remove(alerts->begin(), alerts->end(), key), alerts->end());
}

DialogUnits Window::units() const {
  // Before the widgets exist, the units are worked out from the font the layout asks for. A blank
  // face or a size of 0 or less keeps the application's own.
  if (impl_->top_) return impl_->units_;
  QFont f = QApplication::font();
  if (!layout_.font.face.isEmpty()) f.setFamily(layout_.font.face);
  if (layout_.font.size > 0) f.setPointSize(layout_.font.size);
  return DialogUnits(f);
}

QWidget* Window::widget(int control) const {
  if (control == 0) return impl_->top_;
  const ControlState* c = impl_->find(control);
  if (!c) return nullptr;
  // The menu is tested before the action, so a control that has both gives its own menu and not
  // the widget that holds its entry.
  if (c->menu) return c->menu;
  if (c->action) {
    const auto widgets = c->action->associatedObjects();
    // An action is no widget, so the first widget it was added to stands for it; an action added
    // to none gives nullptr.
    for (QObject* o : widgets)
      if (auto* w = qobject_cast<QWidget*>(o)) return w;
    return nullptr;
  }
  return c->widget;
}

}  // namespace rt
