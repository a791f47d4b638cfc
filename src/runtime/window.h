#pragma once
// A window of the program, built from its declared layout (layout.h) and driven by its window
// procedure in the shape
//
//   rt::Window window(FINDBOX);
//   window.open();
//   while (window.accept()) {
//       switch (window.event()) {
//       case rt::Event::Accepted:
//           if (window.control() == OKBUTTON) window.post(rt::Event::CloseWindow);
//           break;
//       default: break;
//       }
//   }
//   window.close();
//
// accept() runs a nested Qt event loop until the window has an event for its procedure, as a
// modal dialog does, so the procedure keeps its loop shape and the GUI thread keeps running
// (timers, painting, other windows' updates). Events come one at a time, in the order they
// happened. While a window is open the windows opened before it take no input (each is modal).
//
// Controls show their variables when the window opens and whenever display() is called; nothing
// is redisplayed behind the procedure's back. The program's own changes to controls (display,
// select, properties) raise no events; only the user's input (or its simulation by type(),
// choose() and press()) does.
//
// Controls are addressed by their numbers. Ranges (first, last) include both ends; last 0 means
// "first only".

#include "runtime/layout.h"
#include "runtime/units.h"

#include <QSize>
#include <QString>

#include <cstdint>
#include <memory>

class QWidget;

namespace rt {

enum class Event {
  None,
  Accepted,      // a button pressed, a menu item chosen, an edited control left with a new value
  NewSelection,  // another row of a list, another tab of a sheet, a spin box spun
  Selected,      // the focus entered a control
  AlertKey,      // an alerted key was pressed (keyCode() tells which)
  Rejected,      // the input of a control could not be taken (the variable keeps its value)
  OpenWindow,    // the window is open (always the first event)
  CloseWindow,   // the window is asked to close (close box; Escape in a window without menus);
                 // the next accept() closes it
  LoseFocus,     // the window lost the keyboard focus to another window
  GainFocus,     // the window got the keyboard focus back
  Timer,         // the window's timer fired (at most one is pending at a time)
  Resized,       // the user resized the window
};

const char* eventName(Event event);

// Key codes. Keys of the keyboard are Qt's key number combined with its modifiers
// (Qt::Key_Insert, Qt::CTRL | Qt::Key_N); mouse buttons have codes of their own.
namespace Key {
constexpr int None = 0;
constexpr int MouseLeft = 0x7f000001;
constexpr int MouseRight = 0x7f000002;
constexpr int MouseCenter = 0x7f000003;
constexpr int MouseLeft2 = 0x7f000011;  // double click
constexpr int MouseRight2 = 0x7f000012;
constexpr int Insert = 0x01000006;    // Qt::Key_Insert
constexpr int Delete = 0x01000007;    // Qt::Key_Delete
constexpr int PageUp = 0x01000016;    // Qt::Key_PageUp
constexpr int PageDown = 0x01000017;  // Qt::Key_PageDown
constexpr int Enter = 0x01000004;     // Qt::Key_Return
constexpr int Escape = 0x01000000;    // Qt::Key_Escape
}  // namespace Key

// The last key code: the key or mouse button that came with the most recent input event of any
// window. Program-wide, as the window procedures read it.
int keyCode();
void setKeyCode(int code);

// The icon every window takes unless its layout names another (the program sets its film picture).
void setProgramIcon(const QString& file);
// The picture an image control shows when its file is blank or cannot be read.
void setMissingPicture(const QString& file);

// Remembered places: while on, a window with a title bar and a caption opens where it was, and
// as large as it was, when a window of that caption was last closed; the settings file keeps it
// (section "Windows", the caption as key). A place on no screen that exists now is not taken, and
// a size is never smaller than the window's minimum. A window whose layout opens it maximised
// still opens so, the remembered place being where it goes when restored. Off at first (the
// program turns it on; windows opened by tests stay where their layouts put them).
void rememberPlaces(bool on);
bool remembersPlaces();

class WindowWidget;

class Window {
public:
  explicit Window(Layout layout);
  ~Window();  // closes the window if open
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // Builds the widgets, shows the window and queues OpenWindow. Opening an open window does nothing.
  void open();
  // Closes the window now; its widgets are destroyed and accept() returns false from then on.
  void close();
  bool isOpen() const;

  // Waits for the next event. False once the window is closed (a delivered CloseWindow that was
  // not answered by cancelClose() closes it at the next call).
  bool accept();
  Event event() const { return event_; }
  int control() const { return control_; }  // the control the event belongs to (0: the window)
  // Keeps the window open after a CloseWindow event (call before the next accept()).
  void cancelClose();

  // Queues an event as if it had happened (to a control, or to the window when control is 0).
  void post(Event event, int control = 0);

  // The window above all others (the innermost open one), or nullptr.
  static Window* top();

  // --- display and input -------------------------------------------------------------------
  void display();  // every control from its variable
  void display(int first, int last = 0);
  void update(int first, int last = 0);  // control -> variable, as an edit would (no events)
  void enable(int first, int last = 0);
  void disable(int first, int last = 0);
  void hide(int first, int last = 0);
  void unhide(int first, int last = 0);
  bool isEnabled(int control) const;
  bool isHidden(int control) const;
  void select(int control);           // focus a control; a tab: choose it (no event)
  void selectRow(int list, int row);  // 1-based; the list shows and focuses it (no event)
  int selectedRow(int list) const;    // 1-based; 0 when none
  void selectText(int entry, int from, int length);  // select characters (1-based) and focus
  // Simulates the user's edit of a control (tests and scripted input): sets its text or value
  // and raises the same events as a user's edit.
  void type(int control, const QString& text);
  void choose(int control,
              int value);   // check box 0/1, option/sheet position, spin value, list row
  void press(int control);  // a button or menu item, as if clicked

  // --- controls at run time ----------------------------------------------------------------
  void create(const Control& control);  // a new control (tab, image, box, ...)
  void destroy(int first, int last = 0);
  bool exists(int control) const;

  // --- properties ----------------------------------------------------------------------------
  QString caption() const;
  void setCaption(const QString& caption);
  QString text(int control) const;  // caption of a control, or the text an entry shows
  void setText(int control, const QString& text);
  Rect position(int control) const;               // dialog units
  void setPosition(int control, const Rect& at);  // a width or height of 0 keeps the current one
  Rect geometry() const;                // the client area in dialog units (x, y on the screen)
  void setSize(int width, int height);  // the client area in dialog units
  void setIcon(int control, const QString& file);  // control 0: the window's icon
  void setTip(int control, const QString& tip);
  // The name screen readers and desktop automation know a control by. A control takes its
  // caption (without the mnemonic) or, without one, its tool tip when it is built.
  void setAccessibleName(int control, const QString& name);
  QString accessibleName(int control) const;
  // The prompt or string `label` names `control` to screen readers as its label (a drop-down
  // list is otherwise known there by the value it shows). A prompt does so for the control
  // declared after it without being asked.
  void setLabel(int control, int label);
  void setTimer(int hundredths);  // 0 stops it
  int timer() const;
  void fireTimer();                                     // queues a Timer event now (tests)
  void setList(int control, const ListSource& source);  // List and Combo
  void setImage(int control, const QString& file);
  QString image(int control) const;
  QSize naturalSize(int control) const;  // dialog units of the picture as loaded
  void setRange(int control, int low, int high);
  int low(int control) const;
  int high(int control) const;
  void setStatus(int zone, const QString& text);  // 1-based zone
  QString status(int zone) const;
  // The number a check box, option group, sheet, spin box or progress bar shows now (a spin box:
  // also a typed value outside its range, before it is rejected); 0 for others.
  std::int64_t value(int control) const;
  // An image with scroll bars draws its picture at this size (dialog units) and scrolls it;
  // without scroll bars the picture is fitted into the control.
  void setPictureSize(int control, int width, int height);
  void setScrollBars(int control, bool horizontal, bool vertical);  // an image control
  // The mouse pointer over a control: a picture file (its hot spot in the middle); empty: the
  // usual arrow.
  void setPointer(int control, const QString& file);
  // The fill colour of a box or the background of an image, as "#rrggbb" or a colour name;
  // empty: the usual one.
  void setBackground(int control, const QString& colour);
  // Shows a control's text as a link: underlined, in the link colour, with the pointing hand.
  void showAsLink(int control);
  void setChecked(int control, bool checked);  // check menu items and check boxes, without event
  bool isChecked(int control) const;
  // Raise AlertKey for the key on a control (0: anywhere in the window) instead of handing the
  // key to the control. A control's alerts can be set once the window is open (or in its layout).
  void alert(int key, int control = 0);
  void unalert(int key, int control = 0);
  DialogUnits units() const;

  // The widget of a control (a QAction's menu or toolbar button for menu items), or the window's
  // own widget for 0. nullptr when the control does not exist. For the layer's tests; the
  // program's windows use the calls above.
  QWidget* widget(int control = 0) const;
  const Layout& layout() const { return layout_; }

private:
  friend class WindowWidget;
  friend class WindowImpl;
  Layout layout_;
  std::unique_ptr<class WindowImpl> impl_;
  Event event_ = Event::None;
  int control_ = 0;
};

}  // namespace rt
