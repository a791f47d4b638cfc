#include "catalogue/custom_names.h"

#include "frame/program_state.h"
#include "frame/settings.h"
#include "layouts/small_layouts.h"
#include "runtime/procedure.h"
#include "runtime/text.h"
#include "runtime/window.h"

#include <array>
#include <string>

namespace catalogue {
namespace {

using C = layouts::CustomNamesControls;
constexpr int kCaptions = 18;

class CustomNames final : public rt::FramedWindow {
public:
  CustomNames() : FramedWindow(layouts::customNamesLayout()) {}

private:
  // FO1 ... FO18: the captions as they were when the window opened, each as wide as its caption.
  std::array<std::string, kCaptions + 1> FO;

  void PREPAREPROCEDURE() override {
    FramedWindow::PREPAREPROCEDURE();
    for (int n = 1; n <= kCaptions; ++n) FO[n] = std::string(frame::FIELD(n).view());
  }

  void restoreSaved() {
    for (int n = 1; n <= kCaptions; ++n) frame::FIELD(n).assign(FO[n]);
  }

  void TAKEEVENT() override {
    switch (window.event()) {
    case rt::Event::Accepted:
      switch (window.control()) {
      case C::OK:
        SYNCWINDOW();
        window.update(C::FIRSTENTRY, C::LASTENTRY);  // an edit not yet left counts too
        frame::saveFieldCaptions();
        LOCALRESPONSE = 1;
        window.post(rt::Event::CloseWindow);
        break;
      case C::RESET:
        SYNCWINDOW();
        for (int n = 1; n <= kCaptions; ++n) frame::FIELD(n).assign(frame::DEF(n).view());
        window.display();
        break;
      case C::CANCEL:
        SYNCWINDOW();
        restoreSaved();
        LOCALRESPONSE = 2;
        window.post(rt::Event::CloseWindow);
        break;
      default: break;
      }
      break;
    case rt::Event::CloseWindow:
      // The close box: as Cancel, unless OK already stored the captions.
      if (LOCALRESPONSE != 1) restoreSaved();
      break;
    default: break;
    }
  }
};

}  // namespace

void CUSTOMNAMES() { CustomNames().run(); }

void FIELDCOMMA() {
  for (int n = 1; n <= kCaptions; ++n) frame::FC(n).assign(frame::FIELD(n).str() + ":");
}

void BUILDFIELDQUEUE() {
  frame::FIELDQUEUE.free();
  for (int n = 1; n <= kCaptions; ++n) {
    if (n == 15 || n == 16) continue;  // lent to and date lent are not offered
    frame::FLD.FIELD.assign(frame::FIELD(n).view());
    frame::FIELDQUEUE.addSorted(&frame::FieldRow::FIELD);
  }
}

QString reportMenuText(int item) {
  // Item, caption number, and the text after the caption ("List" for the title list).
  struct Text {
    int item;
    int caption;
    const char* tail;
  };
  static constexpr Text kTexts[] = {
    {26, 1, " List"},
    {27, 1, " - Short Report"},
    {28, 3, " - Short Report"},
    {29, 2, " - Short Report"},
    {30, 6, " - Short Report"},
    {31, 10, " - Short Report"},
    {32, 9, " - Short Report"},
    {33, 14, " - Short Report"},
    {34, 12, " - Short Report"},
    {35, 13, " - Short Report"},
    {36, 17, " - Short Report"},
    {37, 18, " - Short Report"},
    {38, 8, " - Totals Included"},
    {39, 1, " - All Fields Included"},
    {40, 1, " - Review Included"},
    {41, 15, " - Short Report"},
    {42, 16, " - Short Report"},
  };
  for (const Text& t : kTexts) {
    if (t.item != item) continue;
    const QString caption = rt::displayText(frame::FIELD(t.caption).view());
    return (item == 26 ? QStringLiteral("Print ") : QStringLiteral("Print Sorted by ")) + caption +
           QString::fromLatin1(t.tail);
  }
  return {};
}

void setReportMenuTexts(rt::Window& catalogWindow) {
  for (int item = 26; item <= 42; ++item)
    if (catalogWindow.exists(item)) {
      // A caption is the user's text: an ampersand in it is shown, not taken as a shortcut.
      QString text = reportMenuText(item);
      catalogWindow.setText(item, text.replace(u'&', QStringLiteral("&&")));
    }
}

void renewFieldNames(rt::Window& catalogWindow) {
  FIELDCOMMA();
  setReportMenuTexts(catalogWindow);
  BUILDFIELDQUEUE();
  catalogWindow.display();
}

}  // namespace catalogue
