#include "reports/print_pages.h"

#include "frame/program_state.h"
#include "layouts/report_windows.h"
#include "layouts/small_layouts.h"
#include "runtime/window.h"

#include <cstdint>

namespace reports {

using frame::PRINTOK;
using frame::PRINTPROPFROM;
using frame::PRINTPROPTO;

void PRINTPAGES() {
  using C = layouts::PrintPageControls;
  std::int32_t FROMPAGE = 0;
  std::int32_t TOPAGE = 0;
  std::int32_t CHOICE = 1;  // the option group: 1 "All Pages", 2 "Range"
  bool ALLPAGES = true;
  rt::Window PRINTPAGE(layouts::printPageLayout(CHOICE, FROMPAGE, TOPAGE));

  PRINTOK = 0;
  PRINTPAGE.open();
  // 1. The page fields start disabled with "All Pages" chosen, both at 0.
  PRINTPAGE.disable(C::FROMPAGE, C::TOPAGE);
  ALLPAGES = true;
  PRINTPAGE.select(C::ALLPAGES);
  TOPAGE = 0;
  FROMPAGE = 0;
  PRINTPAGE.display();

  auto chooseAll = [&] {
    PRINTPAGE.disable(C::FROMPAGE, C::TOPAGE);
    ALLPAGES = true;
  };
  auto chooseRange = [&] {
    PRINTPAGE.enable(C::FROMPAGE, C::TOPAGE);
    ALLPAGES = false;
  };
  // 2. Events until the dialog closes; each sets the dialog's icon first.
  while (PRINTPAGE.accept()) {
    PRINTPAGE.setIcon(0, layouts::kFilmIcon);
    const int control = PRINTPAGE.control();
    switch (PRINTPAGE.event()) {
    case rt::Event::Selected:
      if (control == C::ALLPAGES) chooseAll();
      if (control == C::RANGE) chooseRange();
      break;
    case rt::Event::Accepted:
    case rt::Event::NewSelection:
      // A radio chosen with the arrow keys or by the mouse without the focus moving.
      if (control == C::PRINTRANGE) CHOICE == 2 ? chooseRange() : chooseAll();
      if (control == C::OK) {
        PRINTPAGE.update(C::FROMPAGE, C::TOPAGE);
        PRINTOK = 1;
        if (ALLPAGES) {
          PRINTPROPFROM = -1;
          PRINTPROPTO = -1;
        } else {
          PRINTPROPFROM = FROMPAGE;
          PRINTPROPTO = TOPAGE;
        }
        PRINTPAGE.post(rt::Event::CloseWindow);
      }
      if (control == C::CANCEL) {
        PRINTOK = 0;
        PRINTPAGE.post(rt::Event::CloseWindow);
      }
      break;
    default: break;
    }
  }
  // 3. The close box and Escape leave PRINTOK at 0, as Cancel does.
  PRINTPAGE.close();
}

}  // namespace reports
