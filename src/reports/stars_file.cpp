/*
 * Keeps a work file in which a title stands once for each of its stars. CREATESTARSFILE leaves the
 * file closed with one blank record. FILLSTARSFILE then copies from the catalogue's buffer MOV
 * through STR into STARS and returns with the stars file and the transaction open. REMOVESTARSFILE
 * closes the file before it is removed.
 */
#include "reports/stars_file.h"

#include "exchange/standard_warning.h"
#include "frame/files.h"
#include "frame/program_state.h"

namespace reports {

using frame::MOV;
using frame::outcome;
using frame::REELCABINET;
using frame::STARS;
using frame::STR;

void CREATESTARSFILE() {
  STARS.close();
  if (outcome(STARS.create()) != 0) exchange::CHECKERROR("Can't Create Stars File");
  if (outcome(STARS.open()) != 0) exchange::CHECKERROR("Can't Open Star File");
  STR.clear();
  if (outcome(STARS.add()) != 0) exchange::CHECKERROR("Can't Add First star Record");
  STARS.close();
}

namespace {

// An entry that no list shows: removed, replaced, never saved, or without a title.
bool dead(const frame::MovRecord& record) { return record.DELETED != 0 || record.TITLE.blank(); }

}  // namespace

bool FILLSTARSFILE() {
  frame::ALLQUEUE.free();
  outcome(store::beginTransaction({&REELCABINET}));
  outcome(REELCABINET.set());
  outcome(REELCABINET.next());  // the header record

  // Error 52 is let pass here, and the fill goes on as after a plain open.
  if (outcome(STARS.open()) != 0 && STARS.errorCode() != 52) {
    exchange::CHECKERROR("Can't Open Star File");
    return false;
  }
  outcome(STARS.set());
  outcome(STARS.next());  // the blank first record

  for (;;) {
    const int read = outcome(REELCABINET.next());
    // 33 is the end of the set, the one way to a full fill.
    if (read == 33) break;
    if (read != 0) {
      exchange::CHECKERROR("Can't Read ReelCabinet File");
      return false;
    }
    if (dead(MOV)) {
      if (outcome(REELCABINET.deleteRecord()) != 0)
        exchange::CHECKERROR("Can't Delete Record");
      continue;
    }
    STR.clear();
    STR.TITLE.assign(MOV.TITLE.view());
    // With STAR2 blank and the other two filled, two records are added, both with the title put
    // into STR above.
    for (const frame::String<80>* star : {&MOV.STAR1, &MOV.STAR2, &MOV.STAR3}) {
      if (star->blank()) continue;
      STR.STARS.assign(star->view());
      STR.DELETED = 0;
      if (outcome(STARS.add()) != 0) {
        exchange::CHECKERROR("Can't Add Star Record");
        return false;
      }
    }
  }
  return true;
}

void REMOVESTARSFILE() {
  STARS.close();
  STARS.remove();
}

}  // namespace reports
