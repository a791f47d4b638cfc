// The Reports menu's fixed reports, as the catalogue window runs them: each is followed by the
// reopening of the catalogue file, since a run closes the file it found open (the window holds
// no usage count) and may have purged it.

#include "catalogue/catalog_window.h"

#include "frame/program_state.h"
#include "reports/fixed_reports.h"
#include "reports/stars_file.h"

namespace catalogue {

void CatalogWindow::RUNFIXEDREPORT() {
  if (const reports::FixedReport report = reports::fixedReportOfMenuItem(window.control()))
    report();
  OPENREELCABINET();
}

// The report sorted by stars reads the stars file, rebuilt from the catalogue just before it and
// removed after it; the reopening commits the transaction the rebuild began.
void CatalogWindow::STARSREPORT() {
  frame::LISTBYSTARS = 1;
  reports::CREATESTARSFILE();
  reports::FILLSTARSFILE();
  reports::JUSTSTARSREPORT();
  reports::REMOVESTARSFILE();
  OPENREELCABINET();
}

}  // namespace catalogue
