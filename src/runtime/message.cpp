// The standard dialogs: message box, file dialogs, popup menu, web page, help, beep.

#include "runtime/message.h"

#include "runtime/responder.h"

#include <QApplication>
#include <QCursor>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>

#include <vector>

namespace rt {

namespace {

// Ties a Button value to its Qt counterpart, so one table serves both the mapping and the order.
struct ButtonInfo {
  int value;
  QMessageBox::StandardButton standard;
};

// The order in which buttons stand in a box and in which a missing default is chosen.
const std::vector<ButtonInfo>& buttonOrder() {
  // Built on the first call and shared by every later one; resolvedDefault() and message() must
  // walk the same order.
  static const std::vector<ButtonInfo> order = {
    {Button::OK, QMessageBox::Ok},         {Button::Yes, QMessageBox::Yes},
    {Button::No, QMessageBox::No},         {Button::Abort, QMessageBox::Abort},
    {Button::Retry, QMessageBox::Retry},   {Button::Ignore, QMessageBox::Ignore},
    {Button::Cancel, QMessageBox::Cancel}, {Button::Help, QMessageBox::Help},
  };
  return order;
}

// Empty until setHelpFile() is called; help() looks the name up on disk afresh at each call.
QString gHelpFile;

// The default button a box really has.
int resolvedDefault(int buttons, int defaultButton) {
  if (buttons == 0) buttons = Button::OK;
  // A default that is not among the offered buttons is ignored: with buttons 6 (Yes and No) and
  // default 64 (Cancel), 6 & 64 is 0, so the loop below picks Yes.
  if (defaultButton != 0 && (buttons & defaultButton) == defaultButton) return defaultButton;
  for (const ButtonInfo& b : buttonOrder())
    if (buttons & b.value) return b.value;
  // Reached only when the sum holds none of the eight known values, such as 256.
  return Button::OK;
}

}  // namespace

int message(const QString& text, const QString& caption, Icon icon, int buttons,
            int defaultButton) {
  // Done before the responder is asked, so it is told of the OK button rather than of an empty
  // set.
  if (buttons == 0) buttons = Button::OK;
  const int chosenDefault = resolvedDefault(buttons, defaultButton);
  // The responder gets the text with its bars still in place, and the default already resolved.
  if (Responder* r = Responder::current())
    return r->onMessage(text, caption, icon, buttons, chosenDefault);

  QMessageBox box;
  box.setWindowTitle(caption);
  QString shown = text;
  // Two bars in a row leave an empty line between two paragraphs.
  shown.replace(u'|', u'\n');
  // Texts carry file names and record fields: shown as written, never read as markup.
  box.setTextFormat(Qt::PlainText);
  box.setText(shown);
  switch (icon) {
  case Icon::None: box.setIcon(QMessageBox::NoIcon); break;
  case Icon::Exclamation: box.setIcon(QMessageBox::Warning); break;
  case Icon::Question: box.setIcon(QMessageBox::Question); break;
  case Icon::Information: box.setIcon(QMessageBox::Information); break;
  case Icon::Stop: box.setIcon(QMessageBox::Critical); break;
  }
  // Qt reports the pressed button as a pointer, so each is kept with the value to return for it.
  // The box owns the buttons; the pointers hold only while it lives.
  std::vector<std::pair<QAbstractButton*, int>> made;
  for (const ButtonInfo& b : buttonOrder()) {
    if (!(buttons & b.value)) continue;
    QPushButton* button = box.addButton(b.standard);
    made.emplace_back(button, b.value);
    if (b.value == chosenDefault) box.setDefaultButton(button);
  }
  // Escape and the close box answer Cancel if offered, else No, else the default button.
  const int escapeValue = (buttons & Button::Cancel) ? Button::Cancel
                          : (buttons & Button::No)   ? Button::No
                                                     : chosenDefault;
  for (const auto& [button, value] : made)
    if (value == escapeValue) box.setEscapeButton(button);
  box.exec();
  QAbstractButton* clicked = box.clickedButton();
  for (const auto& [button, value] : made)
    if (button == clicked) return value;
  // Reached when the box closed without one of the buttons in the list being reported as clicked.
  return escapeValue;
}

QString qtFilter(const QString& filter) {
  const QStringList parts = filter.split(u'|');
  QStringList out;
  // Takes the parts two at a time, so "Gif|*.GIF|ALL" yields only the Gif entry. An empty filter
  // splits into one empty part and never enters the loop.
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    const QString description = parts[i].trimmed();
    QStringList patterns;
    for (const QString& pattern : parts[i + 1].split(u';', Qt::SkipEmptyParts)) {
      // Patterns match without regard to case: each letter becomes a class of both cases.
      QString p;
      for (QChar ch : pattern.trimmed()) {
        // Digits, dots and stars have no second case and pass unchanged: "*.GIF" becomes
        // "*.[gG][iI][fF]".
        if (ch.isLetter() && ch.toLower() != ch.toUpper()) {
          p += u'[';
          p += ch.toLower();
          p += ch.toUpper();
          p += u']';
        } else {
          p += ch;
        }
      }
      if (!p.isEmpty()) patterns << p;
    }
    // A description whose patterns are all blank is dropped instead of giving an entry with empty
    // brackets.
    if (patterns.isEmpty()) continue;
    out << QStringLiteral("%1 (%2)").arg(description, patterns.join(u' '));
  }
  return out.join(QStringLiteral(";;"));
}

bool chooseFile(const QString& title, QString& path, const QString& filter, unsigned flags) {
  // The responder receives the filter in the program's own form, and the path by reference, so it
  // can fill it in.
  if (Responder* r = Responder::current()) return r->onFile(title, path, filter, flags);
  QFileDialog dialog(nullptr, title);
  const bool save = flags & FileFlag::Save;
  dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  if (save) {
    dialog.setFileMode(QFileDialog::AnyFile);
    // Qt asks before replacing a file unless told otherwise, so the question has to be switched
    // off when the flag is missing.
    if (!(flags & FileFlag::Overwrite)) dialog.setOption(QFileDialog::DontConfirmOverwrite);
  } else {
    dialog.setFileMode((flags & FileFlag::MustExist) ? QFileDialog::ExistingFile
                                                     : QFileDialog::AnyFile);
  }
  const QString qf = qtFilter(filter);
  if (!qf.isEmpty()) dialog.setNameFilter(qf);
  const QString start = path.trimmed();
  if (!start.isEmpty()) {
    const QFileInfo info(start);
    // An existing folder is opened itself. Any other path is split: "/pics/a.gif" starts in /pics
    // with a.gif filled in as the name.
    dialog.setDirectory(info.isDir() ? info.absoluteFilePath() : info.absolutePath());
    if (!info.isDir()) dialog.selectFile(info.fileName());
  } else {
    dialog.setDirectory(QDir::currentPath());
  }
  if (dialog.exec() != QDialog::Accepted) return false;
  const QStringList files = dialog.selectedFiles();
  if (files.isEmpty()) return false;
  // Written only after both checks above, which is what leaves the caller's path untouched on
  // cancel.
  path = files.first();
  return true;
}

int popup(const QString& items) {
  if (Responder* r = Responder::current()) return r->onPopup(items);
  QMenu menu;
  int number = 0;
  std::vector<std::pair<QAction*, int>> actions;
  for (QString item : items.split(u'|')) {
    // Tested before the prefixes are stripped, or a lone "-" would become an unchecked item with
    // no text. It also skips the count: in "Open|-|~Save|+Grid" the items are numbered 1, 2 and 3.
    if (item == QStringLiteral("-")) {
      menu.addSeparator();
      continue;
    }
    // Disabled items are counted too, so disabling one does not shift the numbers after it.
    ++number;
    bool disabled = false;
    // The tilde is looked for before the check sign, so "~+Grid" is a disabled, checked item,
    // while in "+~Grid" the tilde stays in the text.
    if (item.startsWith(u'~')) {
      disabled = true;
      item = item.mid(1);
    }
    int check = -1;  // -1 plain, 0 unchecked, 1 checked
    if (item.startsWith(u'+')) {
      check = 1;
      item = item.mid(1);
    } else if (item.startsWith(u'-')) {
      check = 0;
      item = item.mid(1);
    }
    QAction* a = menu.addAction(item);
    a->setEnabled(!disabled);
    if (check >= 0) {
      a->setCheckable(true);
      a->setChecked(check == 1);
    }
    actions.emplace_back(a, number);
  }
  // Gives null when the menu is dismissed, which matches no stored action and so returns 0.
  QAction* chosen = menu.exec(QCursor::pos());
  for (const auto& [a, n] : actions)
    if (a == chosen) return n;
  return 0;
}

bool openWebPage(const QString& address) {
  // Strict mode makes a malformed address invalid instead of letting Qt mend it.
  const QUrl url(address.trimmed(), QUrl::StrictMode);
  const QString scheme = url.scheme().toLower();
  // The host test turns away forms such as "https:page", which have an accepted scheme but name no
  // server. A refusal here returns false without a message box.
  if (!url.isValid() || (scheme != QStringLiteral("http") && scheme != QStringLiteral("https")) ||
      url.host().isEmpty())
    return false;
  const Responder* installed = Responder::current();
  // If the responder answers false, the message below goes to it as well.
  const bool opened =
    installed ? Responder::current()->onWebPage(url.toString()) : QDesktopServices::openUrl(url);
  // No program took it (no browser installed): said, with the address, so it can be opened by
  // hand.
  if (!opened)
    message(QStringLiteral("No program on this computer could open the web address|") +
              url.toString() + QStringLiteral("||Open it in a web browser yourself."),
            QStringLiteral("Web Page"), Icon::Exclamation);
  return opened;
}

void setHelpFile(const QString& name) { gHelpFile = name; }
QString helpFile() { return gHelpFile; }

namespace {

// The help file as it stands on disk: the name itself, or in the program's folder or its
// documentation folder; a ".HLP" name may be present as ".html".
QString findHelp(const QString& name) {
  if (name.isEmpty()) return {};
  QStringList names{name};
  const QFileInfo info(name);
  // For "GUIDE.HLP" the list becomes "GUIDE.HLP", "GUIDE.html". The added name has no folder, so
  // it is searched for in the folders below even when the original was absolute.
  if (info.suffix().compare(QStringLiteral("hlp"), Qt::CaseInsensitive) == 0)
    names << info.completeBaseName() + QStringLiteral(".html");
  QStringList folders{QDir::currentPath()};
  // The program's folder can be asked for only once an application object exists; before that,
  // only the current directory is searched.
  if (QCoreApplication::instance()) {
    const QString app = QCoreApplication::applicationDirPath();
    folders << app << app + QStringLiteral("/docs") << app + QStringLiteral("/../docs")
            << app + QStringLiteral("/../share/ReelCabinet");
  }
  // The first name is tried in every folder before the second, so a file under the original name
  // wins over an ".html" one in an earlier folder.
  for (const QString& n : names) {
    if (QFileInfo(n).isAbsolute()) {
      if (QFileInfo(n).isFile()) return n;
      continue;
    }
    for (const QString& folder : folders) {
      const QDir dir(folder);
      // The name is matched without regard to case.
      const QStringList found = dir.entryList(QDir::Files);
      // Comparing against the listing finds the file on case-sensitive file systems too, and
      // returns its name as spelled on disk.
      for (const QString& f : found)
        if (f.compare(n, Qt::CaseInsensitive) == 0) return dir.absoluteFilePath(f);
    }
  }
  return {};
}

}  // namespace

bool help(HelpPage page) {
  const QString file = findHelp(gHelpFile);
  bool opened = false;
  if (Responder* r = Responder::current()) {
    // onHelp() stands first in the condition so that the responder hears of the request even when
    // no file was found; the result is then still false.
    opened = r->onHelp(file.isEmpty() ? gHelpFile : file, page == HelpPage::Search ? 1 : 0) &&
             !file.isEmpty();
  } else if (!file.isEmpty()) {
    QUrl url = QUrl::fromLocalFile(file);
    if (page == HelpPage::Search) url.setFragment(QStringLiteral("search"));
    opened = QDesktopServices::openUrl(url);
  }
  if (!opened)
    message(file.isEmpty()
              ? QStringLiteral("The help file ") + gHelpFile + QStringLiteral(" was not found.")
              : QStringLiteral("No program on this computer could open the help file|") + file,
            QStringLiteral("Help"), Icon::Exclamation);
  return opened;
}

void beep() {
  if (Responder* r = Responder::current()) {
    r->onBeep();
    return;
  }
  QApplication::beep();
}

}  // namespace rt
