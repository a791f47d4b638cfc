#include "frame/program_state.h"

#include <new>

#include "frame/error_state.h"
#include "frame/files.h"

namespace frame {
namespace {

constexpr const char* kDefaultCaptions[18] = {
  "Title",    "Category", "Star1",    "Star2",          "Star3",     "Review",
  "Length",   "Value",    "Location", "Copyright Date", "Condition", "Producer",
  "Director", "Rating",   "Lent to",  "Date lent",      "Custom1",   "Custom2"};

}  // namespace

ProgramState theProgramState;

ProgramState::ProgramState() : ACT(ALLQUEUE, TABQUEUE) {
  STARFILE = "Star.tmp";
  TITLESTRING = "'Reel Cabinet'";
  for (int n = 1; n <= 18; ++n) DEF(n).assign(kDefaultCaptions[n - 1]);
}

StringRef ProgramState::FIELD(int n) {
  switch (n) {
  case 1: return FIELD1;
  case 2: return FIELD2;
  case 3: return FIELD3;
  case 4: return FIELD4;
  case 5: return FIELD5;
  case 6: return FIELD6;
  case 7: return FIELD7;
  case 8: return FIELD8;
  case 9: return FIELD9;
  case 10: return FIELD10;
  case 11: return FIELD11;
  case 12: return FIELD12;
  case 13: return FIELD13;
  case 14: return FIELD14;
  case 15: return FIELD15;
  case 16: return FIELD16;
  case 17: return FIELD17;
  default: return FIELD18;
  }
}

StringRef ProgramState::DEF(int n) {
  switch (n) {
  case 1: return DEF1;
  case 2: return DEF2;
  case 3: return DEF3;
  case 4: return DEF4;
  case 5: return DEF5;
  case 6: return DEF6;
  case 7: return DEF7;
  case 8: return DEF8;
  case 9: return DEF9;
  case 10: return DEF10;
  case 11: return DEF11;
  case 12: return DEF12;
  case 13: return DEF13;
  case 14: return DEF14;
  case 15: return DEF15;
  case 16: return DEF16;
  case 17: return DEF17;
  default: return DEF18;
  }
}

StringRef ProgramState::FC(int n) {
  switch (n) {
  case 1: return FC1;
  case 2: return FC2;
  case 3: return FC3;
  case 4: return FC4;
  case 5: return FC5;
  case 6: return FC6;
  case 7: return FC7;
  case 8: return FC8;
  case 9: return FC9;
  case 10: return FC10;
  case 11: return FC11;
  case 12: return FC12;
  case 13: return FC13;
  case 14: return FC14;
  case 15: return FC15;
  case 16: return FC16;
  case 17: return FC17;
  default: return FC18;
  }
}

void resetProgramState() {
  // Rebuilt in place, so that every alias (a reference into the object) stays valid. The lists'
  // observers (item models of open windows) are dropped with the lists. The declared files are
  // closed first: their next opening takes the name variables as they are after the reset.
  closeFiles();
  theProgramState.~ProgramState();
  new (&theProgramState) ProgramState();
  clearError();
}

void setDefaultCaptions() {
  for (int n = 1; n <= 18; ++n) DEF(n).assign(kDefaultCaptions[n - 1]);
}

}  // namespace frame
