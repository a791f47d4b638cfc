#pragma once
// The stars work file STARS ("Star.tmp" in the current folder): one record per star of every
// live entry, read by the report sorted by stars in STR:STARKEY order (star, then title).
//
//   CREATESTARSFILE()  the file afresh with its blank first record: closed if open, created,
//                      opened, the blank record added, closed. Each failure is shown under its
//                      own caption ("Can't Create Stars File", "Can't Open Star File",
//                      "Can't Add First star Record") and the next step goes on.
//   FILLSTARSFILE()    the stars report's rebuild: ALLQUEUE emptied, a transaction begun on the
//                      catalogue, the header record read; the stars file opened and its blank
//                      record read; then every further catalogue record in physical order: a
//                      dead one is deleted from the catalogue, a live one adds one stars record
//                      per non-blank star (STR.STARS that star, STR.TITLE the entry's title).
//                      The transaction stays open: the catalogue window's reopening commits it.
//                      Returns false when the stars file could not be filled (the failure was
//                      shown); the report then reads what there is.
//   REMOVESTARSFILE()  closes the stars file and removes it from the disk.

namespace reports {

void CREATESTARSFILE();
bool FILLSTARSFILE();
void REMOVESTARSFILE();

}  // namespace reports
