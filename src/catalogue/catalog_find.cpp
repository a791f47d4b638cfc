// Find: MARKFINDTEXT marks the find text in the shown entry's fields while a find-results tab is
// open. The find routines fill it in; until then the find command stays disabled and no results
// tab is ever open, so there is never a text to mark.

#include "catalogue/catalog_window.h"

namespace catalogue {

void CatalogWindow::MARKFINDTEXT() {}

}  // namespace catalogue
