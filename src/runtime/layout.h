#pragma once
// A window layout is data: the window's caption, size and font, and one Control declaration per
// control, each with its kind, number, text, place in dialog units, font, icon, tip and the
// program variable it shows. Window (window.h) builds real widgets from it.
//
// Declaring a layout reads like a table:
//
//   const rt::Layout FINDBOX{
//       .caption = "Find Matching Entries",
//       .at = {-1, -1, 200, 60},                      // centred, 200 x 60 dialog units
//       .controls = {
//           {.kind = rt::Kind::Prompt, .text = "&Find what:", .at = {6, 8, 40, 10}},
//           {.kind = rt::Kind::Entry, .number = 2, .name = "FINDSTRING", .at = {50, 6, 100, 12},
//            .width = 20, .use = rt::bind(FINDSTRING)},
//           {.kind = rt::Kind::Button, .number = 4, .name = "OK", .text = "&OK",
//            .at = {30, 40, 40, 14}, .flags = rt::Flag::Default},
//       }};
//
// Positions are window coordinates in dialog units, measured from the top left of the window's
// client area (below the menu bar and any toolbar). Controls "inside" a sheet tab, an option
// group, a menu or a toolbar name it as their parent; their positions stay window coordinates
// except inside a toolbar (toolbar coordinates).
//
// Control numbers are the program's: a window procedure finds its controls by them. Every
// control's widget gets the object name of its `name` ("FILMLIST") or, unnamed, "c" + number
// ("c595"), so tests find it with findChild.

#include "runtime/units.h"

#include <QString>

#include <concepts>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace frame {
class ListBase;
}

namespace rt {

enum class Kind {
  Menu,  // a menu; parent 0: in the menu bar; parent a menu: a submenu
  Item,  // a menu item: text, accelerator `key`; Flag::Check makes it a check item bound to a number
  Separator,  // a separator line in a menu (unnumbered)
  Toolbar,    // a strip at the top of the client area; `at.height` is its height
  Button,     // push button with text and/or icon; Accepted when pressed
  Prompt,     // fixed text (a label); its & mnemonic moves focus to the next control
  String,     // text shown from its text or its bound variable, not editable
  Entry,      // one-line edit of a bound variable, through its picture
  Combo,  // entry with a drop-down list from an in-memory list (`from`); Flag::DropList: choose only
  Check,   // check box bound to a number (1 checked, 0 not)
  Option,  // option group bound to a number: the 1-based position of the chosen Radio
  Radio,   // radio button inside an Option (its parent); text and/or icon
  List,    // list of the rows of an in-memory list (`from`), one or more columns
  Text,    // multi-line text box bound to a text variable
  Image,   // a picture from a file; reports its natural size; falls back to the missing picture
  Sheet,   // a sheet of tabs bound to a number: the 1-based position of the selected tab
  Tab,     // a tab of a Sheet (its parent); controls naming the tab show only while it is selected
  Panel,   // a sunken frame around other controls
  Box,     // a rectangle with a border and a fill colour
  Line,    // a horizontal or vertical line (the longer side decides)
  Progress,  // progress bar bound to a number, range set by `low`/`high` (default 0..100)
  Spin,      // spin box bound to a number, range `low`..`high`
  Group,     // a titled group frame
};

// How an entry, string or combo turns its variable into text and back.
enum class Picture {
  Text,  // the text as it stands (trailing blanks dropped for display); numbers as decimal digits
  Value,  // money: dollar sign, two decimals, blank when zero ("$12.50"); edits accept "12.5", "$12.50"
  Date,  // month/day/two-digit year ("03/07/98"); the variable holds the day number (number or digits)
};

namespace Flag {
constexpr unsigned Default = 1u << 0;       // default button of the window (Enter presses it)
constexpr unsigned Hidden = 1u << 1;        // created hidden
constexpr unsigned Disabled = 1u << 2;      // created disabled
constexpr unsigned ReadOnly = 1u << 3;      // entry/text box that cannot be edited
constexpr unsigned Centered = 1u << 4;      // text centred in its control
constexpr unsigned RightAligned = 1u << 5;  // text aligned right
constexpr unsigned Check = 1u << 6;         // menu item with a check mark, bound to a number
constexpr unsigned DropList = 1u << 7;      // combo: choose from the list only
constexpr unsigned HScroll = 1u << 8;  // image: horizontal scroll bar (a text box scrolls anyway)
constexpr unsigned VScroll = 1u << 9;  // image: vertical scroll bar
constexpr unsigned Transparent = 1u << 10;  // box: no fill
constexpr unsigned Flat = 1u << 11;         // button drawn flat (icon buttons, toolbar buttons)
// Window flags (Layout::flags)
constexpr unsigned Resizable = 1u << 16;  // the user may resize the window
constexpr unsigned NoFrame = 1u << 17;    // no title bar or border (the splash window)
constexpr unsigned Maximized = 1u << 18;  // opens maximised
constexpr unsigned DesignedMinimum = 1u << 19;  // cannot be made smaller than its designed size
}  // namespace Flag

struct Font {
  QString face;  // empty: the window's (or the system's) font
  int size = 0;  // points; 0: the window's
  bool bold = false;
  bool italic = false;
};

// --- Bindings ---------------------------------------------------------------------------------
//
// A Binding is a reference to one program variable as a control sees it: a text (bytes in the
// Windows-1252 code page, blank padded to a fixed width), a whole number, or an amount in
// hundredths. Display copies variable -> control; an edit copies control -> variable. Code page
// conversion happens here and nowhere else in the windows (see text.h).
//
// Make them with rt::bind(variable) (bind.h has the overloads for the record field types) or
// with the generic factories below. The variable must outlive every window bound to it.
class Binding {
public:
  enum class Type { None, Text, Number, Hundredths };

  Binding() = default;

  // A text variable of `width` bytes (0: any length). read() returns its bytes; write() gets
  // the new bytes, at most `width` long, and pads or stores them as the variable needs.
  static Binding text(std::function<std::string()> read,
                      std::function<void(std::string_view)> write, std::size_t width);
  // A whole number in [low, high].
  static Binding number(std::function<std::int64_t()> read, std::function<void(std::int64_t)> write,
                        std::int64_t low, std::int64_t high);
  // An amount in hundredths (a decimal with two places) whose magnitude is at most `max`.
  static Binding hundredths(std::function<std::int64_t()> read,
                            std::function<void(std::int64_t)> write, std::int64_t max);

  Type type() const { return type_; }
  bool bound() const { return type_ != Type::None; }
  std::size_t width() const { return width_; }
  std::int64_t low() const { return low_; }
  std::int64_t high() const { return high_; }

  // Text forms (Text variables; numbers as digits).
  std::string bytes() const;  // Text: the variable's bytes as stored
  QString text() const;       // for display: decoded, trailing blanks dropped
  // Encoded, cut at width(), blank padded by the variable. False, variable unchanged, when the
  // text holds a character the code page lacks or the variable is not a text.
  bool setText(const QString& value) const;

  // Number forms (Number: the value; Hundredths: the amount in hundredths; Text: its digits).
  std::int64_t number() const;
  // False (variable unchanged) when the value is out of range or the variable cannot hold it.
  bool setNumber(std::int64_t value) const;

private:
  Type type_ = Type::None;
  std::size_t width_ = 0;
  std::int64_t low_ = 0;
  std::int64_t high_ = 0;
  std::function<std::string()> readText_;
  std::function<void(std::string_view)> writeText_;
  std::function<std::int64_t()> readNumber_;
  std::function<void(std::int64_t)> writeNumber_;
};

// Whole-number variables (BYTE, SHORT, LONG and plain ints) of any width.
template <std::integral T>
Binding bind(T& variable) {
  return Binding::number([&variable] { return static_cast<std::int64_t>(variable); },
                         [&variable](std::int64_t v) { variable = static_cast<T>(v); },
                         static_cast<std::int64_t>(std::numeric_limits<T>::min()),
                         static_cast<std::int64_t>(std::numeric_limits<T>::max()));
}
// A variable-length text held as Windows-1252 bytes.
Binding bind(std::string& variable);

// --- In-memory lists shown by lists and combos -------------------------------------------------
//
// A ListSource is a view of one of the program's working lists: how many rows it has now, and
// the text of a row (0-based) in a column. The list control asks for rows lazily while it paints,
// so a list of any length costs nothing to show. Refreshing the control (Window::display) tells
// it the list has changed.
struct ListSource {
  std::function<int()> rows;
  std::function<QString(int row, int column)> text;
  int columns = 1;
  frame::ListBase* observed = nullptr;  // a working list whose changes the control follows
  // When set, asked at every refresh which working list to follow (a view that follows the
  // active list, whichever list that is now); `observed` is then ignored.
  std::function<frame::ListBase*()> observedNow;
  // What the followed list's rows show (a column of them), for a source whose texts depend on
  // nothing but that and the list's rows: while it and the rows stay the same, a refresh paints
  // nothing again. Unset: every refresh paints the shown rows again.
  std::function<int()> shown;
  bool valid() const { return rows && text; }
};

// A view of any container with size() and operator[] (0-based), showing one projected field;
// the projection returns something text.h can display (bytes or a QString).
template <class Rows, class Project>
ListSource listOf(const Rows& rows, Project project);

// --- Control declarations ----------------------------------------------------------------------
struct Control {
  Kind kind = Kind::String;
  int number = 0;  // the program's control number; 0 for unnumbered controls
  QString name;    // the program's name without '?' ("FILMLIST"); object name of the widget
  QString text;    // caption/text; & marks the mnemonic
  Rect at;         // dialog units, window coordinates
  int parent = 0;  // number of the containing menu, tab, option group or toolbar
  QString key;     // accelerator of a menu item, Qt's form ("Ctrl+N")
  QString icon;    // icon file or resource (":/icons/new.png")
  QString tip;     // tool tip
  Font font;       // empty: the window's font
  Picture picture = Picture::Text;
  int width = 0;            // entry: characters it takes (0: the variable's width)
  unsigned flags = 0;       // Flag::...
  Binding use;              // bound variable
  ListSource from;          // List and Combo: the in-memory list shown
  int low = 0, high = 0;    // Spin and Progress ranges (Progress default 0..100)
  std::vector<int> alerts;  // key codes (window.h Key::...) that raise AlertKey on this control
  QString file;             // Image: the picture file
};

struct Layout {
  QString caption;
  Rect at;             // x, y: -1 centred on the screen; width, height of the client area
  Font font;           // the window font; dialog units are taken from it
  QString icon;        // empty: the program's icon (rt::setProgramIcon)
  unsigned flags = 0;  // Flag::Resizable, Flag::NoFrame, Flag::Maximized
  std::vector<int>
    statusZones;  // widths of the status bar zones in dialog units (-1: the rest); empty: none
  int timer = 0;  // timer interval in hundredths of a second; 0: none
  std::vector<int> alerts;  // key codes that raise AlertKey for the window as a whole
  std::vector<Control> controls;
};

// --- implementation of the template above --------------------------------------------------------
QString fromBytes(std::string_view win1252Bytes);
QString displayText(std::string_view win1252Bytes);  // decoded, trailing blanks dropped
inline QString displayText(const QString& text) { return text; }

template <class Rows, class Project>
ListSource listOf(const Rows& rows, Project project) {
  ListSource source;
  source.rows = [&rows] { return static_cast<int>(rows.size()); };
  source.text = [&rows, project](int row, int) -> QString {
    const auto& value = project(rows[static_cast<std::size_t>(row)]);
    using Value = std::decay_t<decltype(value)>;
    if constexpr (std::is_same_v<Value, QString>) {
      return value;
    } else if constexpr (requires { value.view(); }) {
      return displayText(value.view());  // a fixed-width record text
    } else {
      return displayText(std::string_view(value));
    }
  };
  return source;
}

}  // namespace rt
