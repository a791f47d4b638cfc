/*
 * Plays the user's part for windows under test. Callers queue answers and steps. The on... methods
 * take them from the front of those queues, or ask the chooser for messages, files and popups, and
 * append what was shown to one shared log. Dialogs that run out of answers fall back to a fixed
 * reply and are counted. onWait drives the windows: it runs the next step, leaves a window with a
 * running timer waiting, or starts closing an idle one.
 */
#include "runtime/responder.h"

#include "runtime/window.h"

#include <algorithm>

namespace rt {

namespace {
Responder* gCurrent = nullptr;
}

// The previous responder is kept and put back on destruction, so nested responders work like a
// stack and must be destroyed in reverse order of creation.
Responder::Responder() : previous_(gCurrent) { gCurrent = this; }
Responder::~Responder() { gCurrent = previous_; }
Responder* Responder::current() { return gCurrent; }

void Responder::answer(int button) { answers_.push_back(button); }
void Responder::answerFile(const QString& path) { files_.emplace_back(path); }
void Responder::cancelFile() { files_.emplace_back(std::nullopt); }
void Responder::answerPopup(int item) { popups_.push_back(item); }
void Responder::answerPrint(const QString& pdfFile, int from, int to) {
  prints_.push_back({pdfFile, from, to});
}
void Responder::cancelPrint() { prints_.push_back({}); }

void Responder::step(std::function<void(Window&)> action) { steps_.push_back(std::move(action)); }
void Responder::press(int control) {
  step([control](Window& w) { w.press(control); });
}
void Responder::post(Event event, int control) {
  step([event, control](Window& w) { w.post(event, control); });
}
void Responder::post(int eventValue, int control) {
  step([eventValue, control](Window& w) { w.post(static_cast<Event>(eventValue), control); });
}
void Responder::close() {
  step([](Window& w) { w.post(Event::CloseWindow); });
}
void Responder::timer() {
  step([](Window& w) { w.fireTimer(); });
}

std::vector<Shown> Responder::shown(Shown::What what) const {
  std::vector<Shown> out;
  for (const Shown& s : shown_)
    if (s.what == what) out.push_back(s);
  return out;
}

// Queues, steps, records and the unanswered count are emptied; the chooser and the hand-off
// setting stay in force.
void Responder::clear() {
  answers_.clear();
  files_.clear();
  popups_.clear();
  prints_.clear();
  steps_.clear();
  shown_.clear();
  idleCloses_.clear();
  unanswered_ = 0;
}

int Responder::onMessage(const QString& text, const QString& caption, Icon icon, int buttons,
                         int defaultButton) {
  Shown s;
  s.what = Shown::What::Message;
  s.caption = caption;
  s.text = text;
  s.icon = icon;
  s.buttons = buttons;
  s.defaultButton = defaultButton;
  // The chooser comes before the queue, so queued answers stay untouched while one is set. It gets
  // the record by reference, and the record is logged only afterwards, with the answer in it.
  if (chooser_) {
    s.answer = chooser_(s);
  } else if (answers_.empty()) {
    ++unanswered_;
    s.answer = defaultButton;
  } else {
    s.answer = answers_.front();
    answers_.pop_front();
  }
  shown_.push_back(s);
  return s.answer;
}

bool Responder::onFile(const QString& title, QString& path, const QString& filter, unsigned flags) {
  Shown s;
  s.what = (flags & FileFlag::Save) ? Shown::What::SaveFile : Shown::What::OpenFile;
  s.caption = title;
  s.text = path;
  s.buttons = static_cast<int>(flags);
  s.filter = filter;
  // An empty optional means cancelled, whether it came from cancelFile(), a chooser returning 0 or
  // an exhausted queue. The caller's path is then left as it was, while the record's text keeps
  // the path proposed on entry.
  std::optional<QString> chosen;
  if (chooser_) {
    if (chooser_(s)) chosen = s.path;
  } else if (files_.empty()) {
    ++unanswered_;
  } else {
    chosen = files_.front();
    files_.pop_front();
  }
  s.answer = chosen ? 1 : 0;
  if (chosen) {
    s.path = *chosen;
    path = *chosen;
  }
  shown_.push_back(s);
  return chosen.has_value();
}

int Responder::onPopup(const QString& items) {
  Shown s;
  s.what = Shown::What::Popup;
  s.text = items;
  if (chooser_) {
    s.answer = chooser_(s);
  } else if (popups_.empty()) {
    ++unanswered_;
  } else {
    s.answer = popups_.front();
    popups_.pop_front();
  }
  shown_.push_back(s);
  return s.answer;
}

bool Responder::onWebPage(const QString& address) {
  Shown s;
  s.what = Shown::What::WebPage;
  s.text = address;
  shown_.push_back(s);
  return !failHandOffs_;
}

bool Responder::onHelp(const QString& file, int page) {
  Shown s;
  s.what = Shown::What::Help;
  s.text = file;
  s.answer = page;
  shown_.push_back(s);
  return !failHandOffs_;
}

void Responder::onBeep() {
  Shown s;
  s.what = Shown::What::Beep;
  shown_.push_back(s);
}

bool Responder::onWait(Window& window) {
  if (!steps_.empty()) {
    auto action = std::move(steps_.front());
    // The step leaves the queue before it runs, so if it makes a window wait again, that wait gets
    // the following step and not this one twice.
    steps_.pop_front();
    lastIdle_ = nullptr;
    action(window);
    return true;
  }
  if (window.timer() > 0) return false;  // its timer will bring the next event
  if (lastIdle_ == &window) {
    // It was asked to close and kept itself open: close it for good.
    lastIdle_ = nullptr;
    window.close();
    return true;
  }
  // The first idle wait only posts a close request, which the window may refuse. Remembering the
  // window lets its next idle wait be recognised; a step run in between resets this, and the
  // window is asked afresh.
  lastIdle_ = &window;
  idleCloses_ << window.caption();
  window.post(Event::CloseWindow);
  return true;
}

void Responder::onClose(const Window& window) {
  if (lastIdle_ == &window) lastIdle_ = nullptr;
}

bool Responder::onPrint(int pages, QString& pdfFile, int& from, int& to) {
  Shown s;
  s.what = Shown::What::Print;
  s.text = QString::number(pages);
  PrintAnswer a;
  if (prints_.empty()) {
    ++unanswered_;
  } else {
    a = prints_.front();
    prints_.pop_front();
  }
  if (a.pdfFile) {
    pdfFile = *a.pdfFile;
    // The start is settled first because it is the lower bound for the end. With 5 pages, a
    // request for 7 to 2 becomes 5 to 5, and 0 to 0 becomes 1 to 5.
    from = a.from > 0 ? std::min(a.from, pages) : 1;
    to = a.to > 0 ? std::clamp(a.to, from, pages) : pages;
    s.answer = 1;
    s.path = pdfFile;
  }
  shown_.push_back(s);
  return s.answer == 1;
}

}  // namespace rt
