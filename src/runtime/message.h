#pragma once
// The standard dialogs of the layer: the message box, the open and save file dialogs, the popup
// menu, the web page and the help file, and the beep. Each goes to the test responder when one
// is installed (responder.h), so window procedures that use them run headless in tests.

#include <QString>

namespace rt {

// Message box buttons. A set of buttons is the sum of their values; the box returns the value
// of the one pressed.
namespace Button {
constexpr int OK = 1;
constexpr int Yes = 2;
constexpr int No = 4;
constexpr int Abort = 8;
constexpr int Retry = 16;
constexpr int Ignore = 32;
constexpr int Cancel = 64;
constexpr int Help = 128;
}  // namespace Button

enum class Icon { None, Exclamation, Question, Information, Stop };

// Shows a modal message box and returns the value of the button pressed. A bar '|' in the text
// starts a new line. `buttons` is a sum of Button values (none: OK); `defaultButton` one of them
// (0: the first in the order OK, Yes, No, Abort, Retry, Ignore, Cancel, Help). Closing the box
// with Escape or its close box answers Cancel if offered, else No, else the default button.
int message(const QString& text, const QString& caption = {}, Icon icon = Icon::None,
            int buttons = Button::OK, int defaultButton = 0);

// File dialogs. `filter` is the program's list of description and pattern pairs separated by
// bars: "Gif|*.GIF|JPEG|*.jpg|ALL|*.*" (a pattern may hold several, separated by ';'). Patterns
// match without regard to case. On acceptance `path` receives the chosen file and the result is
// true; on cancel `path` is left as it was. `path` also gives the folder and name to start from.
// The dialogs never change the current directory.
namespace FileFlag {
constexpr unsigned Save = 1u << 0;       // a save dialog (default: open)
constexpr unsigned MustExist = 1u << 1;  // open: only an existing file can be chosen
constexpr unsigned Overwrite = 1u << 2;  // save: ask before replacing an existing file
}  // namespace FileFlag
bool chooseFile(const QString& title, QString& path, const QString& filter, unsigned flags = 0);

// Converts the program's filter form to Qt's ("Gif (*.GIF);;JPEG (*.jpg)"); unpaired trailing
// descriptions are dropped.
QString qtFilter(const QString& filter);

// A popup menu at the pointer. Items are separated by '|'; an item "-" is a separator; a leading
// '+' gives an item a check mark, a leading '-' makes it an unchecked check item, a leading '~'
// disables it. Returns the chosen item's number, counting items from 1 without the separators,
// or 0 when nothing was chosen.
int popup(const QString& items);

// Opens an http or https address in the desktop's browser, without any shell. Other schemes are
// refused (false), so no text from a setting or a record can start a program. When no program
// takes the address (no browser installed), a message box says so, with the address.
bool openWebPage(const QString& address);

// The help file: its name is set once at start; help() opens it at its contents or its search
// page with the desktop's viewer. A name without a folder is looked up in the current directory,
// then in the program's documentation folder; a ".HLP" name is also tried as ".html".
void setHelpFile(const QString& name);
QString helpFile();
enum class HelpPage { Contents, Search };
// When the file is missing or no program opens it, a message box says so, naming it.
bool help(HelpPage page = HelpPage::Contents);

// The system's sound for attention.
void beep();

}  // namespace rt
