/*
 * Shows the program's small modal windows and reads the web settings that the About window
 * displays. The splash supplies only its preparation and event handling to the framed-window base,
 * while the long-text, picture and About windows each run their own accept loop, and the two
 * notices are left to a ready-made dialog. The windows hand nothing back as a return value: text
 * and picture names pass through the record buffer MOV, so the buffer must hold the wanted entry
 * before a page or the picture is opened.
 */
#include "catalogue/small_windows.h"

#include "frame/program_state.h"
#include "frame/settings.h"
#include "layouts/small_layouts.h"
#include "runtime/message.h"
#include "runtime/procedure.h"
#include "runtime/text.h"
#include "runtime/window.h"

#include <algorithm>
#include <string>

namespace catalogue {
namespace {

// The empty default makes a missing key look like a blank one, and trimming does the same for a
// value of spaces, so all three give the placeholder.
QString setting(const char* key, const char* placeholder) {
  const std::string value = frame::GETINI("ReelCabinetWeb", key, "", frame::kSettingsFileName);
  const QString text = rt::displayText(value).trimmed();
  return text.isEmpty() ? QString::fromLatin1(placeholder) : text;
}

class FilmSplash final : public rt::FramedWindow {
public:
  FilmSplash() : FramedWindow(layouts::splashLayout()) {}

private:
  void PREPAREPROCEDURE() override {
    FramedWindow::PREPAREPROCEDURE();
    // The timer counts in hundredths of a second, so 500 is five seconds.
    window.setTimer(500);
    // These alerts turn mouse clicks into the AlertKey events that TAKEEVENT closes on.
    window.alert(rt::Key::MouseLeft);
    window.alert(rt::Key::MouseRight);
    window.alert(rt::Key::MouseLeft2);
  }
  void TAKEEVENT() override {
    const rt::Event e = window.event();
    if (e == rt::Event::Timer) {
      window.post(rt::Event::CloseWindow);
    } else if (e == rt::Event::AlertKey) {
      const int key = rt::keyCode();
      if (key == rt::Key::MouseLeft || key == rt::Key::MouseRight || key == rt::Key::MouseLeft2)
        window.post(rt::Event::CloseWindow);
    }
  }
};

// The review and cast pages: wait for OK; whatever was typed is taken into the variable, also
// when the window is closed otherwise.
void longTextPage(const rt::Layout& layout) {
  using C = layouts::LongTextControls;
  rt::Window window(layout);
  window.open();
  while (window.accept()) {
    if (window.event() == rt::Event::Accepted && window.control() == C::OK) break;
    // A window closed without OK gives its text up here, because it may no longer be open once the
    // loop has ended.
    if (window.event() == rt::Event::CloseWindow) window.update(C::TEXT);
  }
  // After OK the loop is left with the window still open, so the typed text is fetched now, before
  // the close.
  if (window.isOpen()) window.update(C::TEXT);
  window.close();
}

}  // namespace

QString homePageAddress() { return setting("HomePage", kDefaultHomePage); }
QString makerPageAddress() { return setting("MakerPage", kDefaultMakerPage); }
QString makerName() { return setting("MakerName", kDefaultMakerName); }

void FILMSPLASH() { FilmSplash().run(); }

void COMMENTWINDOW() { longTextPage(layouts::commentLayout()); }
void SONGSWINDOW() { longTextPage(layouts::songsLayout()); }

void VIEWGRAPHIC() {
  using C = layouts::ViewGraphicControls;
  rt::Window window(layouts::viewGraphicLayout());
  window.open();

  int width = 0;
  int height = 0;
  if (frame::MOV.GRAPHICFILE.blank()) {
    // No picture named: an empty area.
    window.hide(C::PICTURE);
  } else {
    window.setImage(C::PICTURE, rt::displayText(frame::MOV.GRAPHICFILE.view()));
    const QSize natural = window.naturalSize(C::PICTURE);
    width = natural.width();
    height = natural.height();
  }
  // The minimum keeps the area usable for a tiny, unreadable or absent picture. A picture 40 units
  // narrower than MINWIDTH is later placed 20 units from the left edge.
  const int shownWidth = std::max(width, static_cast<int>(C::MINWIDTH));
  const int shownHeight = std::max(height, static_cast<int>(C::MINHEIGHT));
  // The picture at its own size, centred in its area.
  if (width > 0 && height > 0)
    window.setPosition(C::PICTURE,
                       {(shownWidth - width) / 2, (shownHeight - height) / 2, width, height});
  window.setSize(shownWidth, shownHeight + C::EXTRAHEIGHT);
  window.setPosition(
    C::OK, {shownWidth / 2 - 15, shownHeight + C::BUTTONGAP, C::BUTTONWIDTH, C::BUTTONHEIGHT});

  while (window.accept())
    if (window.event() == rt::Event::Accepted && window.control() == C::OK) break;
  window.close();
}

void ABOUTREELCABINET() {
  using C = layouts::AboutControls;
  // Read once, so the address shown and the address opened are the same even if the setting
  // changes meanwhile.
  const QString address = makerPageAddress();
  rt::Window window(layouts::aboutLayout(makerName(), address));
  window.open();
  // The maker's address shows as a link: underlined, in the link colour, with the pointing hand.
  window.showAsLink(C::LINK);
  while (window.accept()) {
    if (window.event() != rt::Event::Accepted) continue;
    if (window.control() == C::LINK) rt::openWebPage(address);
    if (window.control() == C::OK) break;
  }
  window.close();
}

void NEWFILEOPENED() {
  rt::runDialog(layouts::newFileOpenedLayout(), {layouts::NoticeControls::OK});
}
void PRESSADD() { rt::runDialog(layouts::pressAddLayout(), {layouts::NoticeControls::OK}); }

}  // namespace catalogue
