#pragma once
// The inside of a Window, shared by the files of the window layer and seen by nobody else:
// a control's state, the adapter that knows one kind of control, and the window's inner object.
//
//   window.cpp         the Window itself: open, close, accept() and the properties
//   window_impl.cpp    building the window and its controls, display, commit, visibility,
//                      enabling, destroying controls, the event queue
//   window_input.cpp   the user's input (keys, mouse, focus) and its simulation (type, choose,
//                      press)
//   control_kinds.cpp  one adapter per control kind: every step that differs by kind
//   window_places.cpp  the remembered place and size of a window, and its tab order
//
// Every control's widget is a direct child of the window's client area (or of its toolbar strip),
// placed in window coordinates; "inside" a sheet tab, option group or panel is a logical relation
// (visibility, enabling, membership), not a widget parent. So the sheet's tab pages are empty and
// the controls of a tab lie over the sheet, shown only while their tab is selected.
//
// Input reaches the window procedure only through the queue: widget signals and the layer's
// input filter turn the user's actions into events; the program's own changes run "quiet" (the
// handlers see quiet_ > 0 and raise nothing).

#include "runtime/list_model.h"
#include "runtime/widgets.h"
#include "runtime/window.h"

#include <QAction>
#include <QButtonGroup>
#include <QEventLoop>
#include <QFont>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace rt {

// What the layer keeps for the whole program.
extern int gKeyCode;
extern QString gProgramIcon;
extern QString gMissingPicture;
extern std::vector<Window*> gOpen;  // open windows, the innermost last

// The widget property that carries a control's number.
inline constexpr char kControlProperty[] = "reelControl";

// Records hold line breaks as CR LF; text boxes show plain LF.
QString toEditorText(QString t);
QString fromEditorText(QString t);

class KindAdapter;
class WindowImpl;

struct ControlState {
  Control decl;
  // Guarded pointers: a widget destroyed with its container reads as null.
  QPointer<QWidget> widget;       // the control's widget (a tab: its empty page)
  QPointer<QAction> action;       // Item: the action; Menu: its menu action
  QPointer<QMenu> menu;           // Menu
  QPointer<QWidget> strip;        // Toolbar: the strip holding its controls
  QPointer<QToolBar> toolbar;     // Toolbar
  ListModel* model = nullptr;     // List, Combo
  QButtonGroup* group = nullptr;  // Option
  bool hidden = false;            // hidden by the program
  bool enabled = true;            // enabled by the program
  QString shown;                  // Entry, Combo, Text: the text last shown, to tell an edit
  int row = 0;                    // List: the selected row (1-based), kept across resets
  LoadedPicture picture;          // Image

  const KindAdapter& kind() const;
};

// How an edit of a control reached its variable.
enum class Taken { Same, Changed, Refused };

// What building a control needs besides its declaration.
struct BuildContext {
  int number = 0;
  QString objectName;
  QWidget* host = nullptr;         // the client area, or the strip of the control's toolbar
  ControlState* parent = nullptr;  // the control it lies in, when there is one
  QRect px;                        // its place in pixels
  // The icon size of a button or radio: square, a little inside the control.
  QSize iconSize(bool withText) const;
};

// Everything the window does that differs by the kind of control, for one kind. The window asks
// the control's adapter (ControlState::kind()) and never switches over kinds itself; a step a
// kind has no use for keeps the default.
class KindAdapter {
public:
  virtual ~KindAdapter() = default;
  static const KindAdapter& of(Kind kind);

  // A widget in the client area (or a toolbar's strip); false for menus, items, separators and
  // tabs, which Qt keeps in a menu or a tab bar.
  virtual bool isWidget() const { return true; }
  // A control that exists on screen only through its widget: once that is gone with its
  // container, nothing is shown or read. An option group may have no frame.
  virtual bool requiresWidget() const { return isWidget(); }
  // Placed on the client area at its declared position (a toolbar takes a row of its own).
  virtual bool isPlaced() const { return isWidget(); }
  // A control bound to a variable the user edits: entering it raises Selected.
  virtual bool holdsData() const { return false; }
  // An edit of text, ended by leaving the control or by a click that takes no focus.
  virtual bool editsText() const { return false; }
  // Leaving its own widget ends the edit (a text box has no "editing finished" of its own).
  virtual bool endsEditOnFocusOut() const { return false; }
  // Keeps Enter for itself instead of pressing the window's default button.
  virtual bool takesEnter() const { return false; }

  // Makes the widgets (or actions) of c and connects their signals.
  virtual void build(WindowImpl& w, ControlState& c, const BuildContext& b) const = 0;
  // The size a width or height of 0 stands for.
  virtual QSize sizeWhenUnset(const ControlState& c) const;
  // Variable -> control.
  virtual void display(WindowImpl&, ControlState&) const {}
  // Control -> variable. Only called for a bound control that is not read-only.
  virtual Taken commit(WindowImpl&, ControlState&) const { return Taken::Same; }
  virtual void applyVisible(WindowImpl& w, ControlState& c) const;
  virtual void applyEnabled(WindowImpl& w, ControlState& c, bool on) const;
  // Whether a control inside parent (a control of this kind) is shown, and enabled.
  virtual bool showsInside(const WindowImpl& w, const ControlState& parent) const;
  virtual bool enablesInside(const WindowImpl& w, const ControlState& parent) const;
  // Removes the widgets of c (what lies inside it is gone already).
  virtual void destroy(WindowImpl& w, ControlState& c) const;
  // The program's select(): focus the control.
  virtual void select(WindowImpl& w, ControlState& c) const;

  virtual QString text(const WindowImpl&, const ControlState& c) const { return c.decl.text; }
  virtual void setText(WindowImpl&, ControlState&, const QString&) const {}
  virtual std::int64_t value(const ControlState&) const { return 0; }

  // Simulated input: an edit of the control's text, or a choice of a value, as a person makes
  // it (the same events follow).
  virtual void type(WindowImpl&, ControlState&, const QString&) const {}
  virtual void choose(WindowImpl&, ControlState&, int) const {}
};

inline const KindAdapter& ControlState::kind() const { return KindAdapter::of(decl.kind); }

// Installs the one input filter of the application (window_input.cpp).
void installInputFilter();

class WindowImpl : public QObject {
public:
  explicit WindowImpl(Window& owner);
  ~WindowImpl() override { teardown(); }

  // --- building --------------------------------------------------------------------------------
  void open();
  void teardown();
  ControlState* build(const Control& decl);
  void place(ControlState& c);
  QWidget* hostOf(const Control& decl) const;

  ControlState* find(int number) const {
    if (number == 0) return nullptr;
    const auto it = controls_.find(number);
    return it == controls_.end() ? nullptr : it->second.get();
  }
  template <class F>
  void forRange(int first, int last, F f) {
    if (last == 0 || last < first) last = first;
    for (auto it = controls_.lower_bound(first); it != controls_.end() && it->first <= last; ++it)
      f(*it->second);
  }
  // The sheet a tab belongs to, or nullptr.
  QTabWidget* sheetOf(const ControlState& tab) const;

  // --- state -----------------------------------------------------------------------------------
  void displayControl(ControlState& c);
  void displayQuietly(ControlState& c) {
    ++quiet_;
    displayControl(c);
    --quiet_;
  }
  Taken commit(ControlState& c);
  // An entry's or combo box's text: taken through its picture when it changed.
  Taken takeEditedText(ControlState& c, const QString& text);
  void finishEdit(ControlState& c);  // commit + Accepted/Rejected
  void commitFocused();
  void applyVisibility();
  // Whether what decides the controls' visibility (their flags and the tab each sheet shows) is
  // as when applyVisibility() last ran: applying it again would change nothing.
  bool visibilityApplied() const;
  void applyEnabled();
  // The controls numbered first..last and those inside them (the rest keep their state).
  void applyEnabled(int first, int last);
  bool shouldShow(const ControlState& c) const;
  bool effectiveEnabled(const ControlState& c) const;
  bool tabIsCurrent(const ControlState& tab) const;
  void loadImage(ControlState& c, const QString& file);
  void restoreRow(ControlState& c);
  void destroyControl(int number);
  // True while a signal of the user's input should become an event.
  bool listening() const { return !quiet_ && open_; }

  // --- events ----------------------------------------------------------------------------------
  void enqueue(Event e, int control);
  bool input(QWidget* w, QEvent* e);
  // True when an enabled menu item of this window answers to the key sequence.
  bool menuShortcut(const QKeySequence& keys) const;
  int controlOf(QWidget* w) const;
  bool alerted(const std::vector<int>& alerts, int code) const;
  bool hasMenus() const {
    for (const auto& [n, c] : controls_)
      if (c->decl.kind == Kind::Menu || c->decl.kind == Kind::Item) return true;
    for (const auto& c : unnumbered_)
      if (c->decl.kind == Kind::Menu || c->decl.kind == Kind::Item) return true;
    return false;
  }
  void onPressed(int number);
  void onSelectionChanged(ControlState& c, int row);

  // --- place and keyboard order (window_places.cpp) --------------------------------------------
  void restorePlace();  // before the window is shown
  void savePlace();     // before it is hidden
  void orderTabs();

  Window& owner_;
  QPointer<WindowWidget> top_;
  QWidget* client_ = nullptr;
  std::vector<QLabel*> zones_;
  QTimer timer_;
  int interval_ = 0;
  std::map<int, std::unique_ptr<ControlState>> controls_;
  std::vector<std::unique_ptr<ControlState>> unnumbered_;
  std::vector<ControlState*> order_;  // in the order built
  std::deque<std::pair<Event, int>> queue_;
  QEventLoop* loop_ = nullptr;
  bool open_ = false;
  bool closing_ = false;
  bool closePending_ = false;
  int quiet_ = 0;
  DialogUnits units_{6, 13};
  QFont font_;
  std::vector<int> windowAlerts_;
  int defaultButton_ = 0;
  bool opened_ = false;  // OpenWindow has been queued
  bool restoreMaximized_ = false;  // it was maximised when last closed
  std::optional<std::string> placeKey_;  // the settings key of its place, taken at open
  bool tabsDirty_ = false;         // a control moved since the tab order was made
  // The page each sheet showed when the controls' visibility was last applied, and whether a
  // flag may have changed since (visibilityApplied()).
  std::vector<std::pair<QPointer<QTabWidget>, QPointer<QWidget>>> pagesApplied_;
  bool visibilityStale_ = true;
};

}  // namespace rt
