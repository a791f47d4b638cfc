#pragma once
// PRINTPAGES: the page range dialog of a report run. It asks once, before the first page is
// laid out, whether to keep all pages or a range, and leaves the answer in PRINTOK (1: go on),
// PRINTPROPFROM and PRINTPROPTO (the first and last page to keep; -1 and -1 for all pages).
// The page numbers are taken as typed; the run's report keeps only the pages of the range.

namespace reports {

void PRINTPAGES();

}  // namespace reports
