// One adapter per control kind: how a control of the kind is built, shown, read back, hidden,
// disabled, destroyed, named and given simulated input. The window (window_impl.cpp) asks a
// control's adapter and never switches over kinds.

#include "runtime/list_view.h"
#include "runtime/text.h"
#include "runtime/window_impl.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>

#include <algorithm>

namespace rt {

// The icon is 6 pixels smaller than the control, but at least 8, and an unset side counts as 24.
// Beside a text the height alone gives the square, otherwise the smaller side does: a control of
// 20 by 40 gets 34 by 34 with a text and 14 by 14 without.
QSize BuildContext::iconSize(bool withText) const {
  const int h = std::max(8, (px.height() > 0 ? px.height() : 24) - 6);
  const int w = std::max(8, (px.width() > 0 ? px.width() : 24) - 6);
  return withText ? QSize(h, h) : QSize(std::min(w, h), std::min(w, h));
}

// --- what most kinds do ------------------------------------------------------------------------

QSize KindAdapter::sizeWhenUnset(const ControlState& c) const { return c.widget->sizeHint(); }

// The window decides whether the control should show. The widget is tested because some controls
// have none, such as an option group without a size.
void KindAdapter::applyVisible(WindowImpl& w, ControlState& c) const {
  if (c.widget) c.widget->setVisible(w.shouldShow(c));
}

// The state is worked out by the caller and taken as it is given, without a look at c.enabled. The
// menu entries do the opposite.
void KindAdapter::applyEnabled(WindowImpl&, ControlState& c, bool on) const {
  if (c.widget) c.widget->setEnabled(on);
}

// Asked of the parent's adapter about the controls inside it: as a rule they show when the parent
// should. Menus, toolbars and tabs answer differently.
bool KindAdapter::showsInside(const WindowImpl& w, const ControlState& parent) const {
  return w.shouldShow(parent);
}

bool KindAdapter::enablesInside(const WindowImpl& w, const ControlState& parent) const {
  return w.effectiveEnabled(parent);
}

// Deleting a null pointer does nothing, so a control that has no widget passes through here too.
void KindAdapter::destroy(WindowImpl&, ControlState& c) const { delete c.widget; }

// Gives the keyboard focus to the widget. Tabs replace this, since selecting a tab means turning
// the sheet to it.
void KindAdapter::select(WindowImpl&, ControlState& c) const {
  if (c.widget) c.widget->setFocus(Qt::OtherFocusReason);
}

namespace {

// A simulated edit: the text goes in without raising events; the edit then ends as a person's
// would.
template <class Put>
void typeQuietly(WindowImpl& w, ControlState& c, Put put) {
  // quiet_ is a count and not a switch, so quiet stretches can lie inside each other. Each raise
  // needs its own lowering, and finishEdit runs only after this one has been taken back.
  ++w.quiet_;
  put();
  --w.quiet_;
  w.finishEdit(c);
}

// The longest text an entry or combo box takes: its declared width, else its text variable's.
int textWidth(const Control& decl) {
  // A result of 0 means no limit, and the callers then set none. A control bound to a String<100>
  // without a declared width gives 100; with a declared width of 40 it gives 40.
  int width = decl.width;
  if (width == 0 && decl.use.type() == Binding::Type::Text)
    width = static_cast<int>(decl.use.width());
  return width;
}

// --- menus -------------------------------------------------------------------------------------

// A menu or a menu item: a QAction, shown and enabled by the program's own state.
class MenuEntryAdapter : public KindAdapter {
public:
  // An entry is a QAction and leaves c.widget unset, so whatever the base class does through the
  // widget is done through c.action in this class.
  bool isWidget() const override { return false; }
  void applyVisible(WindowImpl&, ControlState& c) const override {
    if (c.action) c.action->setVisible(!c.hidden);
  }
  // The state handed in is not used. The action gets the entry's own c.enabled, so disabling a
  // menu does not change the state of its items.
  void applyEnabled(WindowImpl&, ControlState& c, bool) const override {
    if (c.action) c.action->setEnabled(c.enabled);
  }
  // The action holds the current text once it is built; before that the declared text stands in.
  QString text(const WindowImpl&, const ControlState& c) const override {
    return c.action ? c.action->text() : c.decl.text;
  }
  void setText(WindowImpl&, ControlState& c, const QString& text) const override {
    if (c.action) c.action->setText(text);
  }
};

class MenuAdapter : public MenuEntryAdapter {
public:
  void build(WindowImpl& w, ControlState& c, const BuildContext& b) const override {
    QMenu* menu = nullptr;
    // A menu inside another menu becomes its submenu; any other goes on the window's menu bar.
    if (b.parent && b.parent->menu) {
      menu = b.parent->menu->addMenu(c.decl.text);
    } else {
      menu = w.top_->menuBar()->addMenu(c.decl.text);
    }
    menu->setObjectName(b.objectName);
    // The menu and its action are two objects, so the action's name gets a suffix and a search by
    // name can tell them apart. An unnamed menu leaves both without a name.
    menu->menuAction()->setObjectName(
      b.objectName.isEmpty() ? QString() : b.objectName + QStringLiteral("_menu"));
    // Both are kept: the menu so that entries built later can be added to it through
    // b.parent->menu, the action so that the inherited methods can show, enable and rename it.
    c.menu = menu;
    c.action = menu->menuAction();
  }
  // A menu's items are shown with it; a menu's own state covers their enabling.
  bool showsInside(const WindowImpl&, const ControlState& parent) const override {
    return !parent.hidden;
  }
  bool enablesInside(const WindowImpl&, const ControlState&) const override { return true; }
  // The menu owns its menuAction, so deleting the menu takes the action along. Deleting c.action
  // as well would free it twice.
  void destroy(WindowImpl&, ControlState& c) const override { delete c.menu; }
};

class ItemAdapter : public MenuEntryAdapter {
public:
  void build(WindowImpl& w, ControlState& c, const BuildContext& b) const override {
    const Control& decl = c.decl;
    QAction* a = nullptr;
    // The parent menu must be built before its items; an item without one is put straight on the
    // menu bar.
    if (b.parent && b.parent->menu) {
      a = b.parent->menu->addAction(decl.text);
    } else {
      a = w.top_->menuBar()->addAction(decl.text);
    }
    a->setObjectName(b.objectName);
    if (!decl.key.isEmpty()) {
      a->setShortcut(QKeySequence(decl.key));
      // The shortcut works while this window is the active one, wherever the focus is inside it.
      a->setShortcutContext(Qt::WindowShortcut);
    }
    if (!decl.icon.isEmpty()) a->setIcon(QIcon(decl.icon));
    if (!decl.tip.isEmpty()) {
      a->setToolTip(decl.tip);
      // Pointing at the item writes its tip into the first of the window's zones, if there is one.
      // The tip is captured as a copy, so the handler does not depend on the declaration.
      QObject::connect(a, &QAction::hovered, &w, [&w, tip = decl.tip] {
        if (!w.zones_.empty()) w.zones_[0]->setText(tip);
      });
    }
    if (decl.flags & Flag::Check) a->setCheckable(true);
    // The handler keeps a reference to c, as those of the other kinds do. The ControlState must
    // therefore stay at its address as long as the action or widget exists.
    QObject::connect(a, &QAction::triggered, &w, [&w, number = b.number, &c](bool checked) {
      if (!w.listening()) return;
      // The variable is set before onPressed, so what runs for the item already finds the new
      // check state in it.
      if (c.decl.flags & Flag::Check) c.decl.use.setNumber(checked ? 1 : 0);
      w.onPressed(number);
    });
    c.action = a;
  }
  void display(WindowImpl&, ControlState& c) const override {
    const Binding& use = c.decl.use;
    // setChecked does not raise triggered, so showing the variable does not come back through the
    // handler above as if the user had chosen the item.
    if (use.bound() && c.action && c.action->isCheckable()) c.action->setChecked(use.number() != 0);
  }
  void destroy(WindowImpl&, ControlState& c) const override { delete c.action; }
  void choose(WindowImpl&, ControlState& c, int value) const override {
    // trigger() takes the same way as a click, through the handler above. Only a real change
    // triggers: value 5 checks an unchecked item, and on a checked one it does nothing.
    if (c.action && c.action->isCheckable() && c.action->isChecked() != (value != 0))
      c.action->trigger();
  }
};

// Leaves nothing in the ControlState, so there is nothing to show, hide or enable later, and both
// methods are empty. The line belongs to its menu and goes with it; without a parent menu none is
// made.
class SeparatorAdapter : public KindAdapter {
public:
  bool isWidget() const override { return false; }
  void build(WindowImpl&, ControlState&, const BuildContext& b) const override {
    if (b.parent && b.parent->menu) b.parent->menu->addSeparator();
  }
  void applyVisible(WindowImpl&, ControlState&) const override {}
  void applyEnabled(WindowImpl&, ControlState&, bool) const override {}
};

class ToolbarAdapter : public KindAdapter {
public:
  bool isPlaced() const override { return false; }
  void build(WindowImpl& w, ControlState& c, const BuildContext& b) const override {
    QToolBar* bar = w.top_->addToolBar(c.decl.text);
    bar->setObjectName(b.objectName);
    bar->setMovable(false);
    bar->setFloatable(false);
    // The bar gets one plain widget of fixed size instead of separate tool buttons, which keeps
    // its area as declared whatever lies on it.
    auto* strip = new QWidget;
    strip->setObjectName(b.objectName.isEmpty() ? QString()
                                                : b.objectName + QStringLiteral("_strip"));
    // Without a width of its own the strip is as wide as the window's layout. Its height is at
    // least that of 16 layout units, even when a smaller one or none is declared.
    strip->setFixedSize(
      b.px.width() > 0 ? b.px.width() : w.units_.toPixelsX(w.owner_.layout().at.width),
      std::max(b.px.height(), w.units_.toPixelsY(16)));
    // The bar takes over the strip, so deleting the bar through c.widget deletes the strip too.
    bar->addWidget(strip);
    c.toolbar = bar;
    c.strip = strip;
    c.widget = bar;
  }
  // Follows only the toolbar's own hidden flag; shouldShow is not asked.
  void applyVisible(WindowImpl&, ControlState& c) const override {
    if (c.toolbar) c.toolbar->setVisible(!c.hidden);
  }
  bool showsInside(const WindowImpl&, const ControlState& parent) const override {
    return !parent.hidden;
  }
};

// --- buttons and texts -------------------------------------------------------------------------

// A control whose text is its button's (push button, check box, radio button).
class ButtonLikeAdapter : public KindAdapter {
public:
  // QAbstractButton is the common base of the push, check, radio and tool buttons used here, so
  // one cast serves them all. The widget is not tested: build() must have run.
  QString text(const WindowImpl&, const ControlState& c) const override {
    return static_cast<QAbstractButton*>(c.widget.data())->text();
  }
  void setText(WindowImpl&, ControlState& c, const QString& text) const override {
    static_cast<QAbstractButton*>(c.widget.data())->setText(text);
  }
};

class ButtonAdapter : public ButtonLikeAdapter {
public:
  bool takesEnter() const override { return true; }
  void build(WindowImpl& w, ControlState& c, const BuildContext& b) const override {
    const Control& decl = c.decl;
    auto* button = new QPushButton(decl.text, b.host);
    if (!decl.icon.isEmpty()) {
      button->setIcon(QIcon(decl.icon));
      button->setIconSize(b.iconSize(!decl.text.isEmpty()));
    }
    button->setFlat(decl.flags & Flag::Flat);
    // Qt would otherwise let a focused button in a dialog act as the default for Enter. With this
    // off, only a button flagged Default has that role.
    button->setAutoDefault(false);
    if (decl.flags & Flag::Default) {
      button->setDefault(true);
      // When several buttons are flagged, the one built last is the one remembered.
      w.defaultButton_ = b.number;
    }
    QObject::connect(button, &QPushButton::clicked, &w, [&w, number = b.number] {
      // A press that comes while the window is not listening is dropped, not kept for later.
      if (!w.listening()) return;
      w.onPressed(number);
    });
    c.widget = button;
  }
};

// A prompt (fixed text) or a string (text shown from its variable).
class LabelAdapter : public KindAdapter {
public:
  // One class serves two kinds: false makes a prompt, which keeps its text until setText changes
  // it, and true makes a string, which follows its variable at each display.
  explicit LabelAdapter(bool fromVariable) : fromVariable_(fromVariable) {}
  void build(WindowImpl&, ControlState& c, const BuildContext& b) const override {
    const Control& decl = c.decl;
    auto* l = new QLabel(decl.text, b.host);
    // A variable can hold any characters. Without this, QLabel would guess the format, and a text
    // that looks like markup would be drawn as rich text.
    if (fromVariable_) l->setTextFormat(Qt::PlainText);
    Qt::Alignment align = Qt::AlignVCenter;
    // Centered is asked first, so it wins when both flags are set.
    align |= (decl.flags & Flag::Centered)       ? Qt::AlignHCenter
             : (decl.flags & Flag::RightAligned) ? Qt::AlignRight
                                                 : Qt::AlignLeft;
    l->setAlignment(align);
    c.widget = l;
  }
  void display(WindowImpl&, ControlState& c) const override {
    if (fromVariable_ && c.decl.use.bound())
      static_cast<QLabel*>(c.widget.data())->setText(shownText(c.decl.use, c.decl.picture));
  }
  QString text(const WindowImpl&, const ControlState& c) const override {
    return static_cast<QLabel*>(c.widget.data())->text();
  }
  void setText(WindowImpl&, ControlState& c, const QString& text) const override {
    static_cast<QLabel*>(c.widget.data())->setText(text);
  }

private:
  bool fromVariable_;
};

// --- edits ---------------------------------------------------------------------------------------

class EntryAdapter : public KindAdapter {
public:
  bool holdsData() const override { return true; }
  bool editsText() const override { return true; }
  void build(WindowImpl& w, ControlState& c, const BuildContext& b) const override {
    const Control& decl = c.decl;
    auto* e = new QLineEdit(b.host);
    const int width = textWidth(decl);
    // setMaxLength also cuts texts that the program sets, so the limit is left to plain texts and
    // not put on values shown through another picture.
    if (width > 0 && decl.picture == Picture::Text) e->setMaxLength(width);
    e->setReadOnly(decl.flags & Flag::ReadOnly);
    if (decl.flags & Flag::RightAligned) e->setAlignment(Qt::AlignRight);
    // Set after the right alignment, so Centered wins when both flags are there, as with labels.
    if (decl.flags & Flag::Centered) e->setAlignment(Qt::AlignHCenter);
    // Qt raises editingFinished on Enter and when the focus leaves the field. Both end the edit in
    // the same way, unless the window is quiet.
    QObject::connect(e, &QLineEdit::editingFinished, &w, [&w, &c] {
      if (!w.listening()) return;
      w.finishEdit(c);
    });
    c.widget = e;
  }
  void display(WindowImpl&, ControlState& c) const override {
    if (!c.decl.use.bound()) return;
    // The text is remembered in c.shown as well as set, so that what stands in the field can later
    // be told from what the program put there.
    c.shown = shownText(c.decl.use, c.decl.picture);
    auto* e = edit(c);
    // Setting the text the field already holds again would only lay it out and paint it anew;
    // a field the user typed in (its undo steps), or with a part marked, is set all the same.
    if (e->text() != c.shown || e->isUndoAvailable() || e->isRedoAvailable() ||
        e->hasSelectedText())
      e->setText(c.shown);
    e->setCursorPosition(0);  // a text longer than the field shows its beginning
    e->setModified(false);
  }
  Taken commit(WindowImpl& w, ControlState& c) const override {
    return w.takeEditedText(c, edit(c)->text());
  }
  QString text(const WindowImpl&, const ControlState& c) const override { return edit(c)->text(); }
  void setText(WindowImpl&, ControlState& c, const QString& text) const override {
    edit(c)->setText(text);
  }
  // The selection event is queued before the read-only test: a read-only field is still entered,
  // but its text stays and no edit is ended.
  void type(WindowImpl& w, ControlState& c, const QString& text) const override {
    w.enqueue(Event::Selected, c.decl.number);
    auto* e = edit(c);
    if (e->isReadOnly()) return;
    typeQuietly(w, c, [&] { e->setText(text); });
  }

private:
  static QLineEdit* edit(const ControlState& c) { return static_cast<QLineEdit*>(c.widget.data()); }
};

// Two controls in one: an editable box works like an entry field with suggestions, a DropList box
// only offers the rows of its list. Each method that sets a text has to tell the two apart.
class ComboAdapter : public KindAdapter {
public:
  bool holdsData() const override { return true; }
  bool editsText() const override { return true; }
  void build(WindowImpl& w, ControlState& c, const BuildContext& b) const override {
    const Control& decl = c.decl;
    auto* box = new QComboBox(b.host);
    const bool dropList = decl.flags & Flag::DropList;
    box->setEditable(!dropList);
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setMaxVisibleItems(16);
    // The model is a child of the box and is deleted with it.
    c.model = new ListModel(box);
    c.model->setSource(decl.from);
    box->setModel(c.model);
    // When the list changes, the box's current item may be gone or stand at another row. The
    // variable's value is therefore shown again, quietly, since the user chose nothing.
    QObject::connect(c.model, &ListModel::wasReset, &w, [&w, &c] { w.displayQuietly(c); });
    QObject::connect(c.model, &ListModel::rowsRefreshed, &w, [&w, &c] { w.displayQuietly(c); });
    // A drop list has no line edit, and lineEdit() would return null.
    if (!dropList) {
      const int width = textWidth(decl);
      if (width > 0) box->lineEdit()->setMaxLength(width);
      QObject::connect(box->lineEdit(), &QLineEdit::editingFinished, &w, [&w, &c] {
        if (!w.listening()) return;
        w.finishEdit(c);
      });
    }
    // Qt raises activated for a choice by the user, not for an index set by the program. Picking
    // an item ends the edit at once, without waiting for the focus to leave.
    QObject::connect(box, &QComboBox::activated, &w, [&w, &c](int) {
      if (!w.listening()) return;
      w.finishEdit(c);
    });
    c.widget = box;
  }
  void display(WindowImpl&, ControlState& c) const override {
    if (!c.decl.use.bound()) return;
    auto* b = box(c);
    c.shown = shownText(c.decl.use, c.decl.picture);
    if (b->isEditable()) {
      QLineEdit* e = b->lineEdit();
      // As a text field: the text it already shows, untouched by the user, is not set again
      // (clearing it and setting it lays the text out twice).
      if (b->currentIndex() != -1 || !e || e->text() != c.shown || e->isModified() ||
          e->isUndoAvailable() || e->isRedoAvailable() || e->hasSelectedText()) {
        // No item chosen: the text is set at once (choosing none again would first clear it,
        // laying out the empty text, and then the new one).
        if (b->currentIndex() != -1) b->setCurrentIndex(-1);
        b->setEditText(c.shown);
      }
      if (e) e->setCursorPosition(0);  // its beginning shows
    } else {
      // The text must match a row exactly. When none does, findText gives -1 and the box shows no
      // item, while the variable keeps its value.
      b->setCurrentIndex(b->findText(c.shown));
    }
  }
  Taken commit(WindowImpl& w, ControlState& c) const override {
    return w.takeEditedText(c, box(c)->currentText());
  }
  QString text(const WindowImpl&, const ControlState& c) const override {
    return box(c)->currentText();
  }
  // Qt ignores setEditText on a box that is not editable, so on a drop list this changes nothing.
  void setText(WindowImpl&, ControlState& c, const QString& text) const override {
    box(c)->setEditText(text);
  }
  void type(WindowImpl& w, ControlState& c, const QString& text) const override {
    w.enqueue(Event::Selected, c.decl.number);
    auto* b = box(c);
    // An editable box takes any text; a drop list takes only one of its rows, and any other text
    // leaves it with no item chosen. Either way the edit is then ended like a typed one.
    typeQuietly(w, c, [&] {
      if (b->isEditable()) {
        b->setEditText(text);
      } else {
        b->setCurrentIndex(b->findText(text));
      }
    });
  }

private:
  static QComboBox* box(const ControlState& c) { return static_cast<QComboBox*>(c.widget.data()); }
};

class TextAdapter : public KindAdapter {
public:
  bool holdsData() const override { return true; }
  bool editsText() const override { return true; }
  // QPlainTextEdit has no editingFinished signal as QLineEdit does, so this tells the window to
  // end the edit when the focus leaves.
  bool endsEditOnFocusOut() const override { return true; }
  // Enter starts a new line in this box and is not to be taken for the default button.
  bool takesEnter() const override { return true; }
  void build(WindowImpl&, ControlState& c, const BuildContext& b) const override {
    const Control& decl = c.decl;
    auto* t = new LimitedTextEdit(b.host);
    t->setReadOnly(decl.flags & Flag::ReadOnly);
    // The editor is held to the bytes the bound text has room for: a String<100> gives a limit of
    // 100. A variable of another type sets no limit.
    if (decl.use.type() == Binding::Type::Text) t->setLimit(static_cast<int>(decl.use.width()));
    t->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    c.widget = t;
  }
  void display(WindowImpl&, ControlState& c) const override {
    const Binding& use = c.decl.use;
    if (!use.bound()) return;
    auto* t = edit(c);
    const QString text =
      toEditorText(use.type() == Binding::Type::Text ? fromBytes(use.bytes()) : use.text());
    // The stored text keeps its trailing blanks in the record; the box shows it without.
    QString trimmed = text;
    while (trimmed.endsWith(u' ')) trimmed.chop(1);
    // c.shown keeps the trimmed form, since commit() compares the box with it. A stored "Abc" with
    // two blanks after it shows as "Abc" and reads back as "Abc", which is no change, so the
    // record keeps its blanks.
    c.shown = trimmed;
    // setPlainText resets the cursor and the undo steps, so it is called only for a different
    // text.
    if (t->toPlainText() != trimmed) t->setPlainText(trimmed);
    t->document()->setModified(false);
  }
  Taken commit(WindowImpl&, ControlState& c) const override {
    const QString text = edit(c)->toPlainText();
    if (text == c.shown) return Taken::Same;
    // On a refusal c.shown keeps the old text, so the next commit finds a difference again and
    // tries once more.
    if (!c.decl.use.setText(fromEditorText(text))) return Taken::Refused;
    c.shown = text;
    return Taken::Changed;
  }
  // Gives what stands in the box now, including changes that have not been committed to the
  // variable.
  QString text(const WindowImpl&, const ControlState& c) const override {
    return edit(c)->toPlainText();
  }
  void setText(WindowImpl&, ControlState& c, const QString& text) const override {
    edit(c)->setPlainText(text);
  }
  // As with an entry, a read-only box is reported as selected but takes no text.
  void type(WindowImpl& w, ControlState& c, const QString& text) const override {
    w.enqueue(Event::Selected, c.decl.number);
    auto* t = edit(c);
    if (t->isReadOnly()) return;
    typeQuietly(w, c, [&] { t->setPlainText(text); });
  }

private:
  static QPlainTextEdit* edit(const ControlState& c) {
    return static_cast<QPlainTextEdit*>(c.widget.data());
  }
};

class SpinAdapter : public KindAdapter {
public:
  bool holdsData() const override { return true; }
  void build(WindowImpl& w, ControlState& c, const BuildContext& b) const override {
    auto* s = new SpinBox(b.host);
    s->setLogicalRange(c.decl.low, c.decl.high);
    // Raised by the arrows, by typing and by setValue alike. The listening test is what keeps a
    // value shown by the program from counting as the user's.
    QObject::connect(s, &QSpinBox::valueChanged, &w, [&w, &c, s, number = b.number](int value) {
      if (!w.listening()) return;
      // A number outside low to high does not reach the variable. With a range of 1 to 10, a 12
      // queues Rejected and the variable stays as it was.
      if (value < s->low() || value > s->high()) {
        w.enqueue(Event::Rejected, number);
        return;
      }
      const bool stepped = s->stepping();
      // Without a bound variable there is nothing to store, and the event is raised all the same.
      // With one, the variable may still refuse the number. A step with the arrows is told as
      // NewSelection, another change as Accepted.
      if (!c.decl.use.bound() || c.decl.use.setNumber(value)) {
        w.enqueue(stepped ? Event::NewSelection : Event::Accepted, number);
      } else {
        w.enqueue(Event::Rejected, number);
      }
    });
    c.widget = s;
  }
  void display(WindowImpl&, ControlState& c) const override {
    if (c.decl.use.bound()) spin(c)->setValue(static_cast<int>(c.decl.use.number()));
  }
  Taken commit(WindowImpl&, ControlState& c) const override {
    auto* s = spin(c);
    // Takes over the digits typed so far. Without it, value() could still give the number from
    // before the typing.
    s->interpretText();
    const int v = s->value();
    if (v == c.decl.use.number()) return Taken::Same;
    // The order matters: the range is tested first, so setNumber is not even tried with a number
    // outside it.
    if (v < s->low() || v > s->high() || !c.decl.use.setNumber(v)) return Taken::Refused;
    return Taken::Changed;
  }
  QString text(const WindowImpl&, const ControlState& c) const override { return spin(c)->text(); }
  std::int64_t value(const ControlState& c) const override { return spin(c)->value(); }
  void type(WindowImpl& w, ControlState& c, const QString& text) const override {
    const int control = c.decl.number;
    w.enqueue(Event::Selected, control);
    bool ok = false;
    // Blanks around the number are allowed, so " 7 " gives 7. An empty text or "7a" is no number
    // and is rejected without touching the box.
    const int v = text.trimmed().toInt(&ok);
    if (!ok) {
      w.enqueue(Event::Rejected, control);
      return;
    }
    spin(c)->setValue(v);  // the spin box's own handler raises Accepted or Rejected
  }
  // valueChanged comes only with a different number, so choosing the current one again queues
  // nothing.
  void choose(WindowImpl&, ControlState& c, int value) const override { spin(c)->setValue(value); }

private:
  static SpinBox* spin(const ControlState& c) { return static_cast<SpinBox*>(c.widget.data()); }
};

// --- choices -------------------------------------------------------------------------------------

class CheckAdapter : public ButtonLikeAdapter {
public:
  bool holdsData() const override { return true; }
  void build(WindowImpl& w, ControlState& c, const BuildContext& b) const override {
    auto* box = new QCheckBox(c.decl.text, b.host);
    // clicked and not toggled: setChecked in display() raises only toggled, so showing the
    // variable does not write it back.
    QObject::connect(box, &QCheckBox::clicked, &w, [&w, &c, number = b.number](bool checked) {
      if (!w.listening()) return;
      // The variable is set before the event is queued, so whoever handles Accepted reads the new
      // state.
      c.decl.use.setNumber(checked ? 1 : 0);
      w.enqueue(Event::Accepted, number);
    });
    c.widget = box;
  }
  void display(WindowImpl&, ControlState& c) const override {
    // Every number but 0 shows as checked. A variable holding 5 keeps it until the user clicks;
    // from then on it holds 0 or 1.
    if (c.decl.use.bound()) check(c)->setChecked(c.decl.use.number() != 0);
  }
  std::int64_t value(const ControlState& c) const override { return check(c)->isChecked() ? 1 : 0; }
  void choose(WindowImpl&, ControlState& c, int value) const override {
    auto* b = check(c);
    // A simulated click runs the handler above, so the variable and the event follow as for a
    // person. A box already in the wanted state is left alone.
    if (b->isChecked() != (value != 0)) b->click();
  }

private:
  static QCheckBox* check(const ControlState& c) {
    return static_cast<QCheckBox*>(c.widget.data());
  }
};

// An option group: a button group of the radios inside it, with a frame when it has a size.
class OptionAdapter : public KindAdapter {
public:
  bool holdsData() const override { return true; }
  // Without a size there is no frame and c.widget stays null. The group alone then carries the
  // choice, and the methods below test for the missing frame.
  bool requiresWidget() const override { return false; }
  void build(WindowImpl& w, ControlState& c, const BuildContext& b) const override {
    const Control& decl = c.decl;
    // The group belongs to the window and not to the frame, since the frame may not exist.
    c.group = new QButtonGroup(w.top_);
    c.group->setExclusive(true);
    if (decl.at.width > 0 && decl.at.height > 0) {
      auto* frame = new QGroupBox(decl.text, b.host);
      if (decl.text.isEmpty()) frame->setFlat(true);
      c.widget = frame;
    }
    QObject::connect(c.group, &QButtonGroup::idClicked, &w, [&w, &c, number = b.number](int id) {
      if (!w.listening()) return;
      // An icon radio takes no focus when clicked: the edit in progress ends first.
      w.commitFocused();
      // The id is the place of the radio in its option, counted from 1: clicking the third one
      // stores 3.
      c.decl.use.setNumber(id);
      w.enqueue(Event::Accepted, number);
    });
  }
  void display(WindowImpl&, ControlState& c) const override {
    if (!c.decl.use.bound() || !c.group) return;
    const auto value = c.decl.use.number();
    // No radio has the id 0, so a variable holding 0, or a number beyond the last radio, ends with
    // none checked.
    QAbstractButton* b = c.group->button(static_cast<int>(value));
    if (b) {
      b->setChecked(true);
    } else if (QAbstractButton* checked = c.group->checkedButton()) {
      // An exclusive group does not let its checked button be unchecked. The rule is lifted for
      // that one call and must be put back, or several radios could be checked at once.
      c.group->setExclusive(false);
      checked->setChecked(false);
      c.group->setExclusive(true);
    }
  }
  // A button group does not own its buttons, so deleting it leaves the radios as they are; each is
  // deleted by its own adapter.
  void destroy(WindowImpl&, ControlState& c) const override {
    delete c.widget;
    delete c.group;
  }
  QString text(const WindowImpl&, const ControlState& c) const override {
    return c.widget ? static_cast<QGroupBox*>(c.widget.data())->title() : c.decl.text;
  }
  void setText(WindowImpl&, ControlState& c, const QString& text) const override {
    if (c.widget) static_cast<QGroupBox*>(c.widget.data())->setTitle(text);
  }
  std::int64_t value(const ControlState& c) const override {
    // checkedId() is -1 when no radio is checked; the program's number for that is 0.
    return c.group ? std::max(0, c.group->checkedId()) : 0;
  }
  // A value without a radio is ignored. click() also raises idClicked, so the variable is set and
  // the event queued as for a person.
  void choose(WindowImpl&, ControlState& c, int value) const override {
    if (c.group)
      if (QAbstractButton* b = c.group->button(value)) b->click();
  }
};

class RadioAdapter : public ButtonLikeAdapter {
public:
  bool holdsData() const override { return true; }
  void build(WindowImpl&, ControlState& c, const BuildContext& b) const override {
    const Control& decl = c.decl;
    QAbstractButton* button = nullptr;
    // Only an icon without a text makes a tool button, which looks like a pressed or released key.
    // With a text it is a usual radio button, with the icon added if there is one.
    if (!decl.icon.isEmpty() && decl.text.isEmpty()) {
      auto* t = new QToolButton(b.host);
      t->setIcon(QIcon(decl.icon));
      t->setIconSize(b.iconSize(false));
      t->setToolButtonStyle(Qt::ToolButtonIconOnly);
      button = t;
    } else {
      auto* r = new QRadioButton(decl.text, b.host);
      if (!decl.icon.isEmpty()) r->setIcon(QIcon(decl.icon));
      button = r;
    }
    // A tool button cannot be checked unless told so; a radio button already can.
    button->setCheckable(true);
    // Ids are given in the order of building: the first radio finds no buttons and gets 1, the
    // next finds one and gets 2. Building them in another order would change the numbers stored in
    // the variable.
    if (b.parent && b.parent->group)
      b.parent->group->addButton(button, static_cast<int>(b.parent->group->buttons().size()) + 1);
    c.widget = button;
  }
  void destroy(WindowImpl& w, ControlState& c) const override {
    // The option may have been destroyed before its radios, so it is looked up again and its group
    // tested before the radio is taken out.
    if (ControlState* option = w.find(c.decl.parent); option && option->group)
      option->group->removeButton(static_cast<QAbstractButton*>(c.widget.data()));
    delete c.widget;
  }
};

// The chosen row is kept in c.row, counted from 1, with 0 for none, while Qt counts rows from 0.
// The view's own current row is made to follow c.row after each change of the list.
class ListAdapter : public KindAdapter {
public:
  bool holdsData() const override { return true; }
  bool takesEnter() const override { return true; }
  void build(WindowImpl& w, ControlState& c, const BuildContext& b) const override {
    const Control& decl = c.decl;
    auto* v = new ListView(b.host);
    c.model = new ListModel(v);
    // Asked for here and not for combo boxes: told of single rows coming and going, the view can
    // keep its place instead of starting anew.
    c.model->setTellsInsertsAndRemoves(true);
    c.model->setSource(decl.from);
    v->setModel(c.model);
    // Headings are shown only when there are several columns to tell apart.
    v->setHeaderHidden(decl.from.columns <= 1);
    v->setSelectionMode(QAbstractItemView::SingleSelection);
    v->setSelectionBehavior(QAbstractItemView::SelectRows);
    v->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Row 4 of the view is passed on as 5, and an invalid index as 0. This also runs for moves the
    // program makes, so those are wrapped in quiet stretches.
    QObject::connect(v->selectionModel(), &QItemSelectionModel::currentRowChanged, &w,
                     [&w, &c](const QModelIndex& now, const QModelIndex&) {
                       w.onSelectionChanged(c, now.isValid() ? now.row() + 1 : 0);
                     });
    // Choosing a row and activating it are two things: this is raised by the platform's way of
    // opening an item, such as Enter or a double click, and queues Accepted.
    QObject::connect(v, &QAbstractItemView::activated, &w,
                     [&w, number = b.number](const QModelIndex&) {
                       if (!w.listening()) return;
                       w.enqueue(Event::Accepted, number);
                     });
    QObject::connect(c.model, &ListModel::wasReset, &w, [&w, &c] { w.restoreRow(c); });
    // Rows changed, put in or taken out: the view moved its current row along with them (to a
    // neighbour when it was taken out), which is no choice of the user's and scrolls nothing.
    // It is put where the program has it, and shown, as after a reset. The rows told changed
    // are painted again by the view itself; the others only when they show another column now.
    QObject::connect(c.model, &ListModel::refreshing, &w, [&w, v] {
      // Taken back in the rowsRefreshed handler below. The two signals must come in pairs, or the
      // window would stay quiet and the view would no longer scroll by itself.
      ++w.quiet_;
      v->setAutoScroll(false);
    });
    QObject::connect(c.model, &ListModel::rowsRefreshed, &w, [&w, &c, v] {
      v->setAutoScroll(true);
      --w.quiet_;
      // The program has no row chosen, but the view may have picked a neighbour as its current
      // one. Clearing it would raise currentRowChanged, hence the second quiet stretch.
      if (c.row < 1) {
        ++w.quiet_;
        v->selectionModel()->clear();
        --w.quiet_;
      }
      w.restoreRow(c);
      if (c.model->showsOther()) v->viewport()->update();
      // restoreRow may have moved the current row, so it is asked for only now. A hidden view is
      // not scrolled.
      const QModelIndex current = v->currentIndex();
      if (current.isValid() && v->isVisible() && v->hasAutoScroll()) v->scrollTo(current);
    });
    c.widget = v;
  }
  void display(WindowImpl& w, ControlState& c) const override {
    // Only a refresh that returns false goes on to the steps below.
    if (!c.model || c.model->refresh()) return;
    // The same rows: the visible ones are painted again when they may show other texts (their
    // texts are asked for anew), and the selection is put back where the program has it.
    auto* v = static_cast<ListView*>(c.widget.data());
    if (c.model->showsOther()) v->viewport()->update();
    const QModelIndex current = v->currentIndex();
    // Both sides count from 1 here, with 0 for no row, so an empty selection on both sides is left
    // in peace.
    if ((current.isValid() ? current.row() + 1 : 0) != c.row) w.restoreRow(c);
  }
  // The text of the list is the first column of the chosen row, or an empty text when no row is
  // chosen.
  QString text(const WindowImpl&, const ControlState& c) const override {
    if (c.row >= 1) return c.model->data(c.model->index(c.row - 1, 0)).toString();
    return {};
  }
  std::int64_t value(const ControlState& c) const override { return c.row; }
  void choose(WindowImpl& w, ControlState& c, int value) const override {
    auto* v = static_cast<ListView*>(c.widget.data());
    ++w.quiet_;
    // Brings the model up to date before its rows are counted, quietly, so that changes in the
    // list are not taken for a choice.
    c.model->sync();
    --w.quiet_;
    // This part is not quiet, so the selection handler runs as for a click. A disabled list or a
    // row outside 1 to the row count changes nothing.
    if (v->isEnabled() && value >= 1 && value <= c.model->rowCount())
      v->setCurrentIndex(c.model->index(value - 1, 0));
  }
};

// --- sheets and tabs -----------------------------------------------------------------------------

class SheetAdapter : public KindAdapter {
public:
  void build(WindowImpl& w, ControlState& c, const BuildContext& b) const override {
    auto* s = new QTabWidget(b.host);
    // The order counts: the edit in progress is stored first, then the variable gets the new tab,
    // then the controls are shown or hidden by it, and the event comes last, when all of that is
    // in place.
    QObject::connect(s, &QTabWidget::currentChanged, &w, [&w, &c, number = b.number](int index) {
      if (!w.listening()) return;
      // A click on a tab leaves the focus where it was: the edit in progress ends first.
      w.commitFocused();
      c.decl.use.setNumber(index + 1);
      w.applyVisibility();
      w.enqueue(Event::NewSelection, number);
    });
    c.widget = s;
  }
  void display(WindowImpl& w, ControlState& c) const override {
    if (!c.decl.use.bound()) return;
    auto* s = sheet(c);
    const auto value = c.decl.use.number();
    // A number without a tab leaves the sheet where it is. Tabs count from 1 in the variable and
    // from 0 in Qt, so 2 selects index 1.
    if (value >= 1 && value <= s->count()) s->setCurrentIndex(static_cast<int>(value) - 1);
    // The controls on the tabs are shown or hidden again only when something that decides it
    // changed (the window shows its entry again after every command, on the same tab).
    if (!w.visibilityApplied()) w.applyVisibility();
  }
  // A sheet without tabs has the current index -1 and so gives 0.
  std::int64_t value(const ControlState& c) const override { return sheet(c)->currentIndex() + 1; }
  // setCurrentIndex raises currentChanged, so the handler in build() stores the choice and queues
  // the event.
  void choose(WindowImpl&, ControlState& c, int value) const override {
    auto* s = sheet(c);
    // As a click: a hidden or disabled tab cannot be chosen.
    if (s->isEnabled() && value >= 1 && value <= s->count() && s->isTabEnabled(value - 1) &&
        s->isTabVisible(value - 1))
      s->setCurrentIndex(value - 1);
  }

private:
  static QTabWidget* sheet(const ControlState& c) {
    return static_cast<QTabWidget*>(c.widget.data());
  }
};

// A tab: an empty page of its sheet; the controls inside it show only while it is selected.
class TabAdapter : public KindAdapter {
public:
  // The page is kept in c.widget, yet it is no placed widget like the others: the sheet sizes and
  // shows it, so this class works through the sheet and the index of the page.
  bool isWidget() const override { return false; }
  void build(WindowImpl& w, ControlState& c, const BuildContext& b) const override {
    const Control& decl = c.decl;
    auto* page = new QWidget;
    page->setObjectName(b.objectName);
    if (b.parent) {
      if (auto* sheet = qobject_cast<QTabWidget*>(b.parent->widget)) {
        // The first tab added to an empty sheet becomes the current one and raises currentChanged.
        // The quiet stretch keeps that from being taken for a choice.
        ++w.quiet_;
        const int index = sheet->addTab(page, decl.text);
        if (!decl.icon.isEmpty()) sheet->setTabIcon(index, QIcon(decl.icon));
        if (!decl.tip.isEmpty()) sheet->setTabToolTip(index, decl.tip);
        --w.quiet_;
      }
    }
    c.widget = page;
  }
  void applyVisible(WindowImpl& w, ControlState& c) const override {
    ControlState* sheet = w.find(c.decl.parent);
    if (!sheet) return;
    auto* s = qobject_cast<QTabWidget*>(sheet->widget);
    if (!s) return;
    const int index = s->indexOf(c.widget);
    // The two values differ when the tab is already right: visible and not hidden, or invisible
    // and hidden. Only when they are equal is there something to do.
    if (index < 0 || s->isTabVisible(index) != c.hidden) return;
    const int current = s->currentIndex();
    ++w.quiet_;
    // c.hidden decides here and not shouldShow, which a tab does not ask for its own visibility.
    s->setTabVisible(index, !c.hidden);
    // Hiding the shown tab shows another: the sheet's value follows it, as when the tab is
    // destroyed (no event: the program hid it).
    if (s->currentIndex() != current && s->currentIndex() >= 0)
      sheet->decl.use.setNumber(s->currentIndex() + 1);
    --w.quiet_;
  }
  void applyEnabled(WindowImpl& w, ControlState& c, bool on) const override {
    QTabWidget* s = w.sheetOf(c);
    if (!s) return;
    const int index = s->indexOf(c.widget);
    if (index < 0) return;
    // The tab bar moves off a tab that is disabled; the program's disabling changes no choice,
    // so the sheet stays on its tab and raises nothing.
    const int current = s->currentIndex();
    if (s->isTabEnabled(index) == on) return;  // the tab bar paints itself again at every call
    ++w.quiet_;
    // Runs quietly because Qt may move to another tab here, and the next line moves back; neither
    // step is the user's.
    s->setTabEnabled(index, on);
    if (s->currentIndex() != current) s->setCurrentIndex(current);
    --w.quiet_;
  }
  // Both must hold: the tab is the selected one, and it should show itself. The controls on the
  // other tabs stay hidden.
  bool showsInside(const WindowImpl& w, const ControlState& parent) const override {
    return w.tabIsCurrent(parent) && w.shouldShow(parent);
  }
  void destroy(WindowImpl& w, ControlState& c) const override {
    if (ControlState* sheet = w.find(c.decl.parent)) {
      if (auto* s = qobject_cast<QTabWidget*>(sheet->widget)) {
        s->removeTab(s->indexOf(c.widget));
        // The sheet's value follows the tab now selected (no event: the program removed it).
        if (s->count() > 0) sheet->decl.use.setNumber(s->currentIndex() + 1);
      }
    }
    // removeTab only takes the page off the sheet and does not delete it.
    delete c.widget;
  }
  void select(WindowImpl& w, ControlState& c) const override {
    if (ControlState* sheet = w.find(c.decl.parent)) {
      auto* s = static_cast<QTabWidget*>(sheet->widget.data());
      // When the tab is already current, or the window is quiet, the sheet's handler does not do
      // its work. The variable and the visibility are therefore set here as well.
      s->setCurrentWidget(c.widget);
      sheet->decl.use.setNumber(s->currentIndex() + 1);
      w.applyVisibility();
    }
  }
  QString text(const WindowImpl& w, const ControlState& c) const override {
    // The text belongs to the tab bar and not to the page. The index is looked up each time, since
    // it changes when a tab before it is removed.
    if (QTabWidget* s = w.sheetOf(c)) return s->tabText(s->indexOf(c.widget));
    return c.decl.text;
  }
  void setText(WindowImpl& w, ControlState& c, const QString& text) const override {
    if (QTabWidget* s = w.sheetOf(c)) {
      const int index = s->indexOf(c.widget);
      if (s->tabText(index) != text) s->setTabText(index, text);  // else only a repaint
    }
  }
};

// --- pictures, frames, progress ------------------------------------------------------------------

class ImageAdapter : public KindAdapter {
public:
  void build(WindowImpl& w, ControlState& c, const BuildContext& b) const override {
    auto* box = new ImageBox(b.host);
    // The scroll bars are allowed for each direction on its own, by the two flags.
    box->setScrollBars(c.decl.flags & Flag::HScroll, c.decl.flags & Flag::VScroll);
    // The box is put into c before loadImage is called, because that call gets c and nothing else
    // to reach the box by.
    c.widget = box;
    w.loadImage(c, c.decl.file);
  }
  // A width or height of 0 is the picture's own.
  QSize sizeWhenUnset(const ControlState& c) const override { return c.picture.size(); }
};

class PanelAdapter : public KindAdapter {
public:
  // A sunken frame without contents or a variable; the methods of the base class are enough for
  // it.
  void build(WindowImpl&, ControlState& c, const BuildContext& b) const override {
    auto* f = new QFrame(b.host);
    f->setFrameShape(QFrame::StyledPanel);
    f->setFrameShadow(QFrame::Sunken);
    c.widget = f;
  }
};

class BoxAdapter : public KindAdapter {
public:
  void build(WindowImpl&, ControlState& c, const BuildContext& b) const override {
    auto* f = new QFrame(b.host);
    f->setFrameShape(QFrame::Box);
    f->setLineWidth(1);
    // A box is filled with white unless it is flagged Transparent. The fill needs
    // autoFillBackground, as a child widget otherwise leaves its background to the parent.
    // WindowText is the colour the plain frame is drawn in.
    if (!(c.decl.flags & Flag::Transparent)) {
      f->setAutoFillBackground(true);
      QPalette p = f->palette();
      p.setColor(QPalette::Window, Qt::white);
      p.setColor(QPalette::WindowText, Qt::black);
      f->setPalette(p);
    }
    c.widget = f;
  }
};

class LineAdapter : public KindAdapter {
public:
  void build(WindowImpl&, ControlState& c, const BuildContext& b) const override {
    auto* f = new QFrame(b.host);
    // The longer side gives the direction: 200 by 1 is a horizontal line, 1 by 80 a vertical one.
    // Equal sides count as horizontal.
    f->setFrameShape(c.decl.at.width >= c.decl.at.height ? QFrame::HLine : QFrame::VLine);
    f->setFrameShadow(QFrame::Sunken);
    c.widget = f;
  }
};

class GroupAdapter : public KindAdapter {
public:
  void build(WindowImpl&, ControlState& c, const BuildContext& b) const override {
    // Only a title and a frame: unlike an option group it has no button group and holds no value.
    c.widget = new QGroupBox(c.decl.text, b.host);
  }
  QString text(const WindowImpl&, const ControlState& c) const override {
    return static_cast<QGroupBox*>(c.widget.data())->title();
  }
  void setText(WindowImpl&, ControlState& c, const QString& text) const override {
    static_cast<QGroupBox*>(c.widget.data())->setTitle(text);
  }
};

class ProgressAdapter : public KindAdapter {
public:
  void build(WindowImpl&, ControlState& c, const BuildContext& b) const override {
    auto* p = new QProgressBar(b.host);
    // With neither bound declared the bar runs from 0 to 100. A range of 0 to 0 must not reach Qt,
    // which would show a busy bar without a value.
    const bool ranged = c.decl.low != 0 || c.decl.high != 0;
    p->setRange(ranged ? c.decl.low : 0, ranged ? c.decl.high : 100);
    p->setTextVisible(false);
    c.widget = p;
  }
  void display(WindowImpl&, ControlState& c) const override {
    if (!c.decl.use.bound()) return;
    auto* p = bar(c);
    // QProgressBar ignores a value outside its range and would stay where it was. Held to the
    // range, 130 on a bar to 100 shows it full. The limit is applied before the cast, so a large
    // number cannot be cut to a wrong one.
    p->setValue(
      static_cast<int>(std::clamp<std::int64_t>(c.decl.use.number(), p->minimum(), p->maximum())));
  }
  std::int64_t value(const ControlState& c) const override { return bar(c)->value(); }

private:
  static QProgressBar* bar(const ControlState& c) {
    return static_cast<QProgressBar*>(c.widget.data());
  }
};

}  // namespace

// There is one shared adapter for each kind, made on the first call and kept to the end of the
// program, so the reference stays valid. The adapters are const and keep nothing about a control;
// that is all in its ControlState. A new kind needs both an object here and a case below.
const KindAdapter& KindAdapter::of(Kind kind) {
  static const MenuAdapter menu;
  static const ItemAdapter item;
  static const SeparatorAdapter separator;
  static const ToolbarAdapter toolbar;
  static const ButtonAdapter button;
  static const LabelAdapter prompt(false);
  static const LabelAdapter string(true);
  static const EntryAdapter entry;
  static const ComboAdapter combo;
  static const CheckAdapter check;
  static const OptionAdapter option;
  static const RadioAdapter radio;
  static const ListAdapter list;
  static const TextAdapter textBox;
  static const ImageAdapter image;
  static const SheetAdapter sheet;
  static const TabAdapter tab;
  static const PanelAdapter panel;
  static const BoxAdapter box;
  static const LineAdapter line;
  static const ProgressAdapter progress;
  static const SpinAdapter spin;
  static const GroupAdapter group;
  switch (kind) {
  case Kind::Menu: return menu;
  case Kind::Item: return item;
  case Kind::Separator: return separator;
  case Kind::Toolbar: return toolbar;
  case Kind::Button: return button;
  case Kind::Prompt: return prompt;
  case Kind::String: return string;
  case Kind::Entry: return entry;
  case Kind::Combo: return combo;
  case Kind::Check: return check;
  case Kind::Option: return option;
  case Kind::Radio: return radio;
  case Kind::List: return list;
  case Kind::Text: return textBox;
  case Kind::Image: return image;
  case Kind::Sheet: return sheet;
  case Kind::Tab: return tab;
  case Kind::Panel: return panel;
  case Kind::Box: return box;
  case Kind::Line: return line;
  case Kind::Progress: return progress;
  case Kind::Spin: return spin;
  case Kind::Group: return group;
  }
  return panel;  // not reached: every kind has its adapter
}

}  // namespace rt
