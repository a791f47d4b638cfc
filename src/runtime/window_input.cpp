// The user's input and its simulation. One filter on the application hands every key, mouse and
// focus event of our windows to their inner objects, which turn them into events of the window
// procedure (alerted keys, Escape, Enter for the default button, entering and leaving controls);
// type(), choose() and press() make the same input for tests and scripted use.

#include "runtime/window_impl.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>

namespace rt {

namespace {

int mouseCode(Qt::MouseButton b, bool twice) {
  switch (b) {
  case Qt::LeftButton: return twice ? Key::MouseLeft2 : Key::MouseLeft;
  case Qt::RightButton: return twice ? Key::MouseRight2 : Key::MouseRight;
  case Qt::MiddleButton: return Key::MouseCenter;
  default: return Key::None;
  }
}

static_assert(Key::Insert == Qt::Key_Insert && Key::Delete == Qt::Key_Delete &&
              Key::PageUp == Qt::Key_PageUp && Key::PageDown == Qt::Key_PageDown &&
              Key::Enter == Qt::Key_Return && Key::Escape == Qt::Key_Escape);

// One filter on the application sees every key, mouse and focus event once per receiving widget
// and hands those of our windows to their inner objects.
class InputFilter : public QObject {
public:
  static void install() {
    static InputFilter* filter = nullptr;
    if (!filter) {
      filter = new InputFilter;
      filter->setParent(qApp);
      qApp->installEventFilter(filter);
    }
  }
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::ShortcutOverride) {
      // A window's menu keys come before a control's own use of the same keys (an entry
      // takes Ctrl+U, Ctrl+D, Ctrl+Z for its editing): left unclaimed, the menu item fires.
      if (!o->isWidgetType()) return false;
      auto* top = dynamic_cast<WindowWidget*>(static_cast<QWidget*>(o)->window());
      if (!top || !top->layer) return false;
      const QKeySequence keys(static_cast<QKeyEvent*>(e)->keyCombination());
      if (!static_cast<WindowImpl*>(top->layer)->menuShortcut(keys)) return false;
      e->ignore();
      return true;
    }
    switch (e->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::FocusIn:
    case QEvent::FocusOut: break;
    default: return false;
    }
    if (!o->isWidgetType()) return false;
    auto* w = static_cast<QWidget*>(o);
    auto* top = dynamic_cast<WindowWidget*>(w->window());
    if (!top || !top->layer) return false;
    return static_cast<WindowImpl*>(top->layer)->input(w, e);
  }
};

}  // namespace

void installInputFilter() { InputFilter::install(); }

bool WindowImpl::menuShortcut(const QKeySequence& keys) const {
  for (const ControlState* c : order_)
    if (c->decl.kind == Kind::Item && c->action && c->action->isEnabled() &&
        c->action->shortcut() == keys)
      return true;
  return false;
}

// --- building -----------------------------------------------------------------------------------

int WindowImpl::controlOf(QWidget* w) const {
  for (; w && w != top_; w = w->parentWidget()) {
    const QVariant v = w->property(kControlProperty);
    if (v.isValid()) return v.toInt();
  }
  return 0;
}

bool WindowImpl::alerted(const std::vector<int>& alerts, int code) const {
  for (int a : alerts)
    if (a == code) return true;
  return false;
}

void WindowImpl::onPressed(int number) {
  commitFocused();
  enqueue(Event::Accepted, number);
}

bool WindowImpl::input(QWidget* w, QEvent* e) {
  if (!open_ || quiet_) return false;
  switch (e->type()) {
  case QEvent::KeyPress: {
    // A key is first delivered to the focus widget, then to its parents: take it once.
    QWidget* focus = QApplication::focusWidget();
    if (focus ? w != focus : w != top_) return false;
    auto* k = static_cast<QKeyEvent*>(e);
    const int key = k->key();
    if (key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt || key == Qt::Key_Meta)
      return false;
    const int code =
      key | static_cast<int>(k->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier |
                                               Qt::AltModifier | Qt::MetaModifier));
    gKeyCode = code;
    const int number = controlOf(w);
    if (ControlState* c = find(number); c && alerted(c->decl.alerts, code)) {
      enqueue(Event::AlertKey, number);
      return true;
    }
    if (alerted(windowAlerts_, code)) {
      enqueue(Event::AlertKey, 0);
      return true;
    }
    // Escape closes a dialog (a window without menus), as its close box does.
    if (code == Qt::Key_Escape && !hasMenus()) {
      enqueue(Event::CloseWindow, 0);
      return true;
    }
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && defaultButton_) {
      ControlState* c = find(number);
      if (!c || !c->kind().takesEnter()) {
        ControlState* b = find(defaultButton_);
        if (b && b->widget && b->widget->isEnabled() && b->widget->isVisible()) {
          if (c) finishEdit(*c);
          enqueue(Event::Accepted, defaultButton_);
          return true;
        }
      }
    }
    return false;
  }
  case QEvent::MouseButtonPress:
  case QEvent::MouseButtonDblClick: {
    auto* m = static_cast<QMouseEvent*>(e);
    // A click is first delivered to the deepest widget under it, then to its parents.
    if (w->childAt(m->position().toPoint())) return false;
    const int code = mouseCode(m->button(), e->type() == QEvent::MouseButtonDblClick);
    if (code == Key::None) return false;
    gKeyCode = code;
    const int number = controlOf(w);
    if (ControlState* c = find(number); c && alerted(c->decl.alerts, code)) {
      enqueue(Event::AlertKey, number);
      return true;
    }
    if (alerted(windowAlerts_, code)) {
      enqueue(Event::AlertKey, 0);
      return true;
    }
    return false;
  }
  case QEvent::FocusIn: {
    const auto reason = static_cast<QFocusEvent*>(e)->reason();
    if (reason != Qt::MouseFocusReason && reason != Qt::TabFocusReason &&
        reason != Qt::BacktabFocusReason && reason != Qt::ShortcutFocusReason)
      return false;
    const int number = controlOf(w);
    if (ControlState* c = find(number); c && c->kind().holdsData())
      enqueue(Event::Selected, number);
    return false;
  }
  case QEvent::FocusOut: {
    // A text box has no "editing finished": leaving it ends the edit.
    const int number = controlOf(w);
    if (ControlState* c = find(number); c && c->kind().endsEditOnFocusOut() && w == c->widget)
      finishEdit(*c);
    return false;
  }
  default: return false;
  }
}

// --- Window --------------------------------------------------------------------------------------

// --- simulated input -----------------------------------------------------------------------------

void Window::type(int control, const QString& text) {
  ControlState* c = impl_->find(control);
  if (!c || !impl_->open_ || !impl_->effectiveEnabled(*c) || !impl_->shouldShow(*c)) return;
  c->kind().type(*impl_, *c, text);
}

void Window::choose(int control, int value) {
  ControlState* c = impl_->find(control);
  if (!c || !impl_->open_ || !impl_->effectiveEnabled(*c) || !impl_->shouldShow(*c)) return;
  c->kind().choose(*impl_, *c, value);
}

void Window::press(int control) {
  ControlState* c = impl_->find(control);
  if (!c || !impl_->open_) return;
  if (c->action && c->decl.kind == Kind::Item) {
    if (c->action->isEnabled() && c->action->isVisible()) c->action->trigger();
    return;
  }
  if (auto* b = qobject_cast<QAbstractButton*>(c->widget)) {
    if (impl_->shouldShow(*c)) b->click();
  }
}

}  // namespace rt
