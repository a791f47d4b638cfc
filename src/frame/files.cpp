/*
 * Builds the two table handles on first use, and gives the program one path for recording engine
 * results and one for closing both files.
 */
#include "frame/files.h"

#include "frame/codepage.h"
#include "frame/error_state.h"
#include "frame/program_state.h"
#include "frame/records.h"

namespace frame {

store::TableHandle& reelCabinetFile() {
  // Static and declared before the handle, so it is destroyed after it.
  static const store::TableDescription description = catalogueTableDescription();
  static store::TableHandle file(
    description, &theProgramState.MOV,
    [] { return systemPath(theProgramState.REELCABINETFILE.view()); }, /*allowCreate=*/true);
  return file;
}

store::TableHandle& starsFile() {
  static const store::TableDescription description = starsTableDescription();
  static store::TableHandle file(
    description, &theProgramState.STR, [] { return systemPath(theProgramState.STARFILE.view()); },
    /*allowCreate=*/true);
  return file;
}

int outcome(const store::Status& status) {
  setEngineError(status);
  return status.code;
}

void closeFiles() {
  // Comes before the closes, so that the commit still finds the files open.
  if (store::transactionActive()) store::commitTransaction();
  for (store::TableHandle* file : {&reelCabinetFile(), &starsFile()}) {
    file->close();
    file->USED = 0;
  }
}

}  // namespace frame
