// Entry editing: SAVERECORD and DELETEPENDINGADD, which browsing calls when the user clicks
// another row, changes tab or switches the order. The editing routines fill these in; until
// then no entry can be edited or added (those commands stay disabled), so there is never an
// edited entry to save nor a pending one to abandon.

#include "catalogue/catalog_window.h"

namespace catalogue {

void CatalogWindow::SAVERECORD() {}

void CatalogWindow::DELETEPENDINGADD() {}

}  // namespace catalogue
