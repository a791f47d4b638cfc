#pragma once
// The test responder: installed by a test, it stands in for the user. It answers message boxes,
// file dialogs and popup menus from queues of answers given in advance, records everything the
// program showed or asked for, and runs scripted steps on the open window whenever a window
// procedure waits for input, so every window procedure runs headless with real widgets and
// without sleeping:
//
//   rt::Responder user;                         // installed while it lives
//   user.answer(rt::Button::Yes);               // the next message box is answered Yes
//   user.answerFile("/tmp/x/films.csv");        // the next file dialog chooses this file
//   user.step([](rt::Window& w) { w.type(601, "Alien"); });
//   user.press(579);                            // then the save button
//   user.close();                               // then the close box
//   CATALOGWINDOW();
//   EXPECT_EQ(user.shown().size(), 1u);
//   EXPECT_EQ(user.shown()[0].caption, "Can't Add Category");
//
// When a window waits and the script is exhausted, the responder closes that window (recording
// it in idleCloses()) unless the window's timer is running, in which case the timer's events
// are awaited: a test never hangs, and a window left open by mistake shows in idleCloses(). A
// window that refuses that close and waits again is closed outright.

#include "runtime/message.h"
#include "runtime/window.h"

#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <optional>
#include <vector>

namespace rt {

struct Shown {
  enum class What { Message, OpenFile, SaveFile, Popup, WebPage, Help, Beep, Print };
  What what = What::Message;
  QString caption;  // message caption; file dialog title
  QString text;     // message text (bars as given); popup items; web address; help file
  Icon icon = Icon::None;
  int buttons = 0;        // message: the set offered; file dialog: its FileFlag flags
  int defaultButton = 0;  // message: the default button (resolved)
  QString filter;         // file dialog: the program's filter text
  int answer = 0;         // what was answered: button, popup item, 1/0 for a file chosen or not
  QString path;           // file dialog: the file answered
};

class Responder {
public:
  Responder();   // installs itself (one at a time)
  ~Responder();  // uninstalls
  Responder(const Responder&) = delete;
  Responder& operator=(const Responder&) = delete;

  static Responder* current();

  // Answers, used in order. A box with no answer left takes its default button; a file dialog
  // is cancelled; a popup chooses nothing. Each of those is recorded in unanswered().
  void answer(int button);
  void answerFile(const QString& path);  // a path the dialog returns
  void cancelFile();
  void answerPopup(int item);  // 0: nothing chosen
  // The print dialog: print into this PDF file (pages `from` to `to`, 0: all), or cancel it.
  // A print dialog with no answer left is cancelled.
  void answerPrint(const QString& pdfFile, int from = 0, int to = 0);
  void cancelPrint();

  // A chooser answers everything in place of the queues (a random user, say): it is given what
  // is shown and returns the answer: a button of the set offered; for a file dialog 1 with
  // `path` set, or 0 to cancel; for a popup the item chosen, or 0.
  using Chooser = std::function<int(Shown&)>;
  void chooseWith(Chooser chooser) { chooser_ = std::move(chooser); }

  // Steps run one per wait of a window procedure, on the window that waits.
  void step(std::function<void(Window&)> action);
  void press(int control);                 // step: press a button or menu item
  void post(Event event, int control);     // step: post an event
  void post(int eventValue, int control);  // the same, the event as its number
  void close();                            // step: the close box
  void timer();                            // step: the window's timer fires
  bool scriptDone() const { return steps_.empty(); }
  // The desktop has no program for web addresses or the help file (no browser installed): the
  // hand-offs fail, as openUrl does then.
  void failHandOffs(bool fail = true) { failHandOffs_ = fail; }

  const std::vector<Shown>& shown() const { return shown_; }
  std::vector<Shown> shown(Shown::What what) const;
  const QStringList& idleCloses() const { return idleCloses_; }  // captions of windows closed by it
  int unanswered() const { return unanswered_; }
  void clear();

  // --- used by the layer ----------------------------------------------------------------------
  int onMessage(const QString& text, const QString& caption, Icon icon, int buttons,
                int defaultButton);
  bool onFile(const QString& title, QString& path, const QString& filter, unsigned flags);
  int onPopup(const QString& items);
  // Whether the desktop took the address or the help file (see failHandOffs).
  bool onWebPage(const QString& address);
  bool onHelp(const QString& file, int page);
  void onBeep();
  // The print dialog for `pages` pages: false when cancelled; else the PDF file and the range.
  bool onPrint(int pages, QString& pdfFile, int& from, int& to);
  // A window waits for input: runs the next step (true), or closes it / lets it wait for its timer.
  bool onWait(Window& window);
  // A window closed: a later window at the same address is a new one.
  void onClose(const Window& window);

private:
  bool failHandOffs_ = false;
  Chooser chooser_;
  std::deque<int> answers_;
  std::deque<std::optional<QString>> files_;
  std::deque<int> popups_;
  struct PrintAnswer {
    std::optional<QString> pdfFile;
    int from = 0, to = 0;
  };
  std::deque<PrintAnswer> prints_;
  std::deque<std::function<void(Window&)>> steps_;
  std::vector<Shown> shown_;
  QStringList idleCloses_;
  int unanswered_ = 0;
  Responder* previous_ = nullptr;
  Window* lastIdle_ = nullptr;  // the window last asked to close for want of a step
};

}  // namespace rt
