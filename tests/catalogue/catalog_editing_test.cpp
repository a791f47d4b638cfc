// Editing in the catalogue window, headless through the responder on real catalogue files: add,
// duplicate, save, delete and undo, the enabling of the commands, and the mends of the undo of a
// save and of steps left stale by a reopening. Every scenario ends with the file passing the
// command-line tool's check.

#include "catalogue_fixture.h"

#include "frame/dates.h"
#include "layouts/small_layouts.h"

#include "store/file_io.h"
#include "store/page_store.h"
#include "store/table_handle.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <set>

namespace {

using namespace cattest;
using frame::ALLQUEUE;
using frame::PENDINGADD;
using frame::UNDOQUEUE;

const std::vector<Entry> kThree{
  {"Alien", "SciFi", "Sigourney Weaver"},
  {"Brazil", "Comedy", "Jonathan Pryce"},
  {"Casablanca", "Drama", "Humphrey Bogart", "Ingrid Bergman"},
};

class Editing : public CatalogueFixture {
protected:
  // Another program holding record `position` for its own update, as the file's locks let it
  // (the byte at 0x80000000 + 1025 + the record number; docs/file_format.md).
  struct Hold {
    int fd = -1;
    Hold(const std::string& path, std::uint32_t position) {
      fd = ::open(path.c_str(), O_RDWR);
      struct flock lock {};
      lock.l_type = F_WRLCK;
      lock.l_whence = SEEK_SET;
      lock.l_start = static_cast<off_t>(0x80000000ull + 1025 + position);
      lock.l_len = 1;
      EXPECT_EQ(fcntl(fd, F_OFD_SETLK, &lock), 0);
    }
    ~Hold() { ::close(fd); }
  };

  // Shows row `row` of the list, as a click would.
  void showRow(int row) {
    user->step([this, row](rt::Window& w) {
      w.selectRow(W::FILMLIST, row);
      window->DISPLAYSELECTION();
    });
  }
};

TEST_F(Editing, AddThenUndoDeletesThePendingRecordAndShowsTheEntryShownBefore) {
  start(kThree);
  const std::size_t before = records().size();
  user->press(W::NEW);
  user->step([&](rt::Window& w) {
    EXPECT_NE(PENDINGADD, 0);
    EXPECT_EQ(records().size(), before + 1);  // the pending record, dead until saved
    EXPECT_EQ(records().back().record.DELETED, 1);
    EXPECT_TRUE(w.isEnabled(W::SAVE));  // the focus is in the title field: the entry is edited
    EXPECT_FALSE(w.isEnabled(W::NEW));
    EXPECT_FALSE(w.isEnabled(W::FILMDUPLICATE));
    EXPECT_TRUE(w.isEnabled(W::UNDO));
    EXPECT_EQ(w.selectedRow(W::FILMLIST), 4);
  });
  user->press(W::UNDO);
  run();
  EXPECT_EQ(PENDINGADD, 0);
  EXPECT_EQ(records().size(), before);
  EXPECT_EQ(shownTitle(), "Alien");
  EXPECT_EQ(ALLQUEUE.records(), 3u);
  EXPECT_TRUE(window->window.isEnabled(W::NEW));
  EXPECT_FALSE(window->window.isEnabled(W::UNDO));
  EXPECT_EQ(check(), "");
}

TEST_F(Editing, AddTitleSaveUndoUndoRemovesTheNewEntryThenReturnsToTheOneBefore) {
  start(kThree);
  user->press(W::NEW);
  user->step([](rt::Window& w) { w.type(W::MOV_TITLE, "Zulu"); });
  user->press(W::SAVE);
  user->step([&](rt::Window& w) {
    EXPECT_EQ(liveTitles(), (std::multiset<std::string>{"Alien", "Brazil", "Casablanca", "Zulu"}));
    EXPECT_EQ(shownTitle(), "Zulu");
    EXPECT_EQ(shownRows(),
              (std::vector<std::string>{"Alien (Sigourney Weaver)", "Brazil (Jonathan Pryce)",
                                        "Casablanca (Humphrey Bogart)", "Zulu ()"}));
    EXPECT_EQ(w.selectedRow(W::FILMLIST), 4);
    EXPECT_EQ(frame::TOTALENTRIES, 4);
    EXPECT_FALSE(w.isEnabled(W::SAVE));
  });
  user->press(W::UNDO);
  user->step([&](rt::Window&) {
    EXPECT_EQ(liveTitles(), (std::multiset<std::string>{"Alien", "Brazil", "Casablanca"}));
    EXPECT_EQ(ALLQUEUE.records(), 3u);
  });
  user->press(W::UNDO);
  run();
  EXPECT_EQ(shownTitle(), "Alien");
  EXPECT_EQ(UNDOQUEUE.records(), 0u);
  EXPECT_FALSE(window->window.isEnabled(W::UNDO));
  EXPECT_EQ(check(), "");
}

TEST_F(Editing, DeleteThenUndoBringsTheEntryBackToItsSortedPlaceSelected) {
  start(kThree);
  showRow(2);
  user->press(W::DELETE);
  user->step([&](rt::Window&) {
    EXPECT_EQ(liveTitles(), (std::multiset<std::string>{"Alien", "Casablanca"}));
    EXPECT_EQ(ALLQUEUE.records(), 2u);
    EXPECT_EQ(frame::TOTALENTRIES, 2);
  });
  user->press(W::UNDO);
  run();
  EXPECT_EQ(liveTitles(), (std::multiset<std::string>{"Alien", "Brazil", "Casablanca"}));
  EXPECT_EQ(shownRows()[1], "Brazil (Jonathan Pryce)");
  EXPECT_EQ(window->window.selectedRow(W::FILMLIST), 2);
  EXPECT_EQ(shownTitle(), "Brazil");
  EXPECT_EQ(frame::TOTALENTRIES, 3);
  EXPECT_EQ(check(), "");
}

TEST_F(Editing, DeletingTheLastEntryLeavesAnEmptyEntryAndNothingMoreToDelete) {
  start({{"Alien", "SciFi", "Sigourney Weaver"}});
  user->press(W::DELETE);
  user->press(W::DELETE);  // nothing is shown any more: no second step
  run();
  EXPECT_TRUE(liveTitles().empty());
  EXPECT_EQ(UNDOQUEUE.records(), 1u);
  EXPECT_EQ(shownTitle(), "");
  EXPECT_EQ(check(), "");
}

TEST_F(Editing, SaveOfABlankNewEntryAddsNothingAndDeletesThePendingRecord) {
  start(kThree);
  const std::size_t before = records().size();
  user->press(W::NEW);
  user->press(W::SAVE);
  run();
  EXPECT_EQ(records().size(), before);
  EXPECT_EQ(PENDINGADD, 0);
  EXPECT_EQ(liveTitles().size(), 3u);
  EXPECT_EQ(ALLQUEUE.records(), 3u);
  EXPECT_TRUE(window->window.isEnabled(W::NEW));
  EXPECT_EQ(check(), "");
}

TEST_F(Editing, ANewEntryTakesTheCategoryOfTheCategoryTabAndNoneOnAll) {
  start(kThree);
  user->step([](rt::Window& w) { w.choose(W::SHEET, 3); });  // ALL, Comedy, Drama, SciFi
  user->press(W::NEW);
  user->step([&](rt::Window& w) {
    EXPECT_EQ(frame::CURRENTTEXT, "Drama");
    EXPECT_EQ(frame::MOV.CATEGORY, "Drama");
    EXPECT_EQ(records().back().record.CATEGORY, "Drama");
    w.type(W::MOV_TITLE, "Rebecca");
  });
  user->press(W::SAVE);
  user->step([&](rt::Window& w) {
    // Saved, and shown on "ALL" (the sheet and the list agree).
    EXPECT_EQ(frame::CURRENTTEXT, "ALL");
    EXPECT_EQ(w.value(W::SHEET), 1);
    EXPECT_EQ(shownTitle(), "Rebecca");
    EXPECT_EQ(frame::MOV.CATEGORY, "Drama");
  });
  user->press(W::NEW);
  run();
  EXPECT_EQ(frame::MOV.CATEGORY, "");
  EXPECT_EQ(records().back().record.CATEGORY, "");
  EXPECT_EQ(check(), "");
}

// A new entry left by a letter jump (its fields gone from the window) is abandoned by the next
// row click, record and row, instead of staying as a blank row of a dead record.
TEST_F(Editing, ANewEntryLeftByALetterJumpIsAbandonedByTheNextClick) {
  start(kThree);
  const std::size_t before = records().size();
  user->press(W::NEW);
  user->step([](rt::Window& w) { w.choose(W::LETTER, 2); });  // B
  user->step([&](rt::Window& w) {
    EXPECT_EQ(shownTitle(), "Brazil");
    w.choose(W::FILMLIST, 3);
  });
  run();
  EXPECT_EQ(frame::PENDINGADD, 0);
  EXPECT_EQ(records().size(), before);
  EXPECT_EQ(ALLQUEUE.records(), 3u);
  EXPECT_EQ(shownTitle(), "Casablanca");
  EXPECT_EQ(check(), "");
}

TEST_F(Editing, FocusIntoAFieldOfAnEmptyCatalogueShowsTheAddNoticeInsteadOfEditing) {
  start({});
  user->step([](rt::Window& w) { w.type(W::MOV_DIRECTOR, "Ridley Scott"); });
  QString notice;
  user->step([&](rt::Window& w) {
    notice = w.caption();
    w.press(layouts::NoticeControls::OK);
  });
  run();
  EXPECT_EQ(notice, "How to Add Film Entries");
  EXPECT_EQ(frame::RECORDCHANGED, 0);
  EXPECT_FALSE(window->window.isEnabled(W::SAVE));
  EXPECT_TRUE(records().empty());
  EXPECT_EQ(check(), "");
}

TEST_F(Editing, EnteringAFieldEnablesSaveAndCountsAsAChange) {
  start(kThree);
  user->step([](rt::Window& w) { w.select(W::MOV_RATING); });
  user->step([](rt::Window& w) { w.type(W::MOV_RATING, "PG"); });
  run();
  EXPECT_EQ(frame::RECORDCHANGED, 1);
  EXPECT_TRUE(window->window.isEnabled(W::SAVE));
  EXPECT_TRUE(window->window.isEnabled(W::FILMSAVE));
}

TEST_F(Editing, DuplicateCopiesTheEntryWithFreshStampsAndUndoReturnsToTheCopiedEntry) {
  frame::FixedClock clock(std::chrono::year{2026} / 12 / 21, std::chrono::hours{9});
  start(kThree);
  const std::size_t before = records().size();
  user->step([](rt::Window& w) { w.type(W::MOV_RATING, "R"); });  // not yet saved
  user->press(W::DUPLICATE);
  user->step([&](rt::Window&) {
    const std::vector<Stored> all = records();
    ASSERT_EQ(all.size(), before + 1);
    const frame::MovRecord& copy = all.back().record;
    EXPECT_EQ(copy.TITLE, "Alien");
    EXPECT_EQ(copy.STAR1, "Sigourney Weaver");
    EXPECT_EQ(copy.CATEGORY, "SciFi");
    EXPECT_EQ(copy.RATING, "R");
    EXPECT_EQ(copy.CREATEDDATE, frame::today());
    EXPECT_EQ(copy.CHANGEDDATE, frame::today());
    EXPECT_NE(copy.CREATEDDATE, 80000);
  });
  user->press(W::UNDO);
  run();
  EXPECT_EQ(records().size(), before);
  EXPECT_EQ(shownTitle(), "Alien");
  EXPECT_EQ(check(), "");
}

// Mend: undoing a save used to leave the replaced version dead, so the entry left the catalogue.
TEST_F(Editing, UndoOfASaveBringsBackTheVersionItReplaced) {
  start(kThree);
  user->step([](rt::Window& w) { w.type(W::MOV_TITLE, "Aliens"); });
  user->press(W::SAVE);
  user->step([&](rt::Window&) {
    EXPECT_EQ(liveTitles(), (std::multiset<std::string>{"Aliens", "Brazil", "Casablanca"}));
  });
  user->press(W::UNDO);
  run();
  EXPECT_EQ(liveTitles(), (std::multiset<std::string>{"Alien", "Brazil", "Casablanca"}));
  EXPECT_EQ(shownRows(),
            (std::vector<std::string>{"Alien (Sigourney Weaver)", "Brazil (Jonathan Pryce)",
                                      "Casablanca (Humphrey Bogart)"}));
  EXPECT_EQ(shownTitle(), "Alien");
  EXPECT_EQ(frame::TOTALENTRIES, 3);
  EXPECT_EQ(check(), "");
}

// Two saves of one entry undo one after the other, each bringing back the version before.
TEST_F(Editing, UndoingTwoSavesOfOneEntryWalksBackThroughItsVersions) {
  start(kThree);
  user->step([](rt::Window& w) { w.type(W::MOV_RATING, "PG"); });
  user->press(W::SAVE);
  user->step([](rt::Window& w) { w.type(W::MOV_RATING, "R"); });
  user->press(W::SAVE);
  user->press(W::UNDO);
  user->step([&](rt::Window&) { EXPECT_EQ(frame::MOV.RATING, "PG"); });
  user->press(W::UNDO);
  run();
  EXPECT_EQ(frame::MOV.RATING, "");
  EXPECT_EQ(liveTitles().size(), 3u);
  EXPECT_EQ(check(), "");
}

// Mend: steps whose records a reopening purged are dropped with a note, one at a time, and an
// entry whose replaced version has gone stays as it is.
TEST_F(Editing, StepsLeftStaleByAReopeningAreDroppedWithANoteAndLoseNothing) {
  start(kThree);
  user->step([](rt::Window& w) { w.type(W::MOV_TITLE, "Aliens"); });
  user->press(W::SAVE);
  showRow(2);
  user->press(W::DELETE);                                       // Brazil
  user->step([&](rt::Window&) { window->OPENREELCABINET(); });  // purges the dead versions
  user->press(W::UNDO);
  user->step([&](rt::Window& w) {
    EXPECT_EQ(UNDOQUEUE.records(), 1u);
    EXPECT_TRUE(w.isEnabled(W::UNDO));
  });
  user->press(W::UNDO);
  run();
  const auto notes = user->shown(rt::Shown::What::Message);
  ASSERT_EQ(notes.size(), 2u);
  EXPECT_EQ(notes[0].caption, "Undo Last Operation");
  EXPECT_EQ(UNDOQUEUE.records(), 0u);
  EXPECT_FALSE(window->window.isEnabled(W::UNDO));
  EXPECT_EQ(liveTitles(), (std::multiset<std::string>{"Aliens", "Casablanca"}));
  // The entry shown stays in the fields: the dropped steps' reads did not replace it.
  EXPECT_EQ(shownTitle(), "Aliens");
  EXPECT_EQ(frame::MOV.TITLE, frame::CURRENTRECORD.TITLE);
  EXPECT_EQ(check(), "");
}

// Mend: the undo list holds positions of the file it was recorded on; opening another file
// (New, Open, Save As) empties it, so no step acts on the wrong file.
TEST_F(Editing, AnotherCatalogueFileEmptiesTheUndoList) {
  for (const int command : {W::FILENEW, W::FILEOPEN, W::FILESAVEAS}) {
    SCOPED_TRACE(command);
    const std::string other =
      (std::filesystem::path(path).parent_path() / ("Other" + std::to_string(command) + ".FLM"))
        .string();
    if (command == W::FILEOPEN) {
      // A second catalogue with an entry at the position of the one deleted below.
      const std::string mine = path;
      path = other;
      makeFile(kThree);
      path = mine;
    }
    start(kThree);
    user->press(W::DELETE);
    user->step([&](rt::Window& w) {
      EXPECT_EQ(UNDOQUEUE.records(), 1u);
      EXPECT_TRUE(w.isEnabled(W::UNDO));
    });
    user->answerFile(QString::fromStdString(other));
    user->press(command);
    user->press(W::UNDO);  // nothing to undo: no entry of the new file comes back or goes
    run();
    EXPECT_EQ(frame::REELCABINETFILE, other);
    EXPECT_EQ(UNDOQUEUE.records(), 0u);
    EXPECT_FALSE(window->window.isEnabled(W::UNDO));
    EXPECT_EQ(user->shown(rt::Shown::What::Message).size(), 0u);
    EXPECT_EQ(liveTitles().size(), command == W::FILENEW ? 0u : command == W::FILEOPEN ? 3u : 2u);
    EXPECT_EQ(check(), "");
    window->CLOSEDOWN();
    window.reset();
    user.reset();
    frame::closeFiles();
    frame::resetProgramState();
  }
}

TEST_F(Editing, TheListKeysInsertAndDeleteAddAndDelete) {
  start(kThree);
  user->step([](rt::Window& w) {
    rt::setKeyCode(rt::Key::Delete);
    w.post(rt::Event::AlertKey, W::FILMLIST);
  });
  user->step([&](rt::Window&) {
    EXPECT_EQ(liveTitles(), (std::multiset<std::string>{"Brazil", "Casablanca"}));
  });
  user->step([](rt::Window& w) {
    rt::setKeyCode(rt::Key::Insert);
    w.post(rt::Event::AlertKey, W::FILMLIST);
  });
  run();
  EXPECT_NE(PENDINGADD, 0);
  EXPECT_EQ(check(), "");
}

TEST_F(Editing, TheReviewPageSavesTheEntryOnClosing) {
  start(kThree);
  user->press(W::COMMENT);
  user->step([](rt::Window& w) {
    w.type(layouts::LongTextControls::TEXT, "A classic.");
    w.press(layouts::LongTextControls::OK);
  });
  user->press(W::UNDO);  // the save is a step of its own
  user->step([&](rt::Window&) { EXPECT_EQ(frame::MOV.CONTENTS.str(), ""); });
  run();
  EXPECT_EQ(liveTitles().size(), 3u);
  EXPECT_EQ(check(), "");
}

TEST_F(Editing, ThePageSaveKeepsTheNewVersionAsTheShownOne) {
  start(kThree);
  user->press(W::SONGS);
  user->step([](rt::Window& w) {
    w.type(layouts::LongTextControls::TEXT, "John Hurt");
    w.press(layouts::LongTextControls::OK);
  });
  user->step([](rt::Window& w) { w.type(W::MOV_RATING, "R"); });
  user->press(W::SAVE);
  run();
  // One live version, holding both the cast and the rating; the cast's version is dead.
  int live = 0;
  for (const Stored& s : records()) {
    if (s.record.TITLE != "Alien") continue;
    if (s.record.DELETED == 0) {
      ++live;
      EXPECT_EQ(s.record.CAST.str(), "John Hurt");
      EXPECT_EQ(s.record.RATING, "R");
    }
  }
  EXPECT_EQ(live, 1);
  EXPECT_EQ(check(), "");
}

TEST_F(Editing, PickingAPictureSavesTheEntryWithItsPath) {
  start(kThree);
  const std::string picture = (std::filesystem::path(path).parent_path() / "alien.gif").string();
  user->answerFile(QString::fromStdString(picture));
  user->press(W::ADDBUTTON);
  run();
  const auto dialogs = user->shown(rt::Shown::What::OpenFile);
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_EQ(dialogs[0].caption, "Pick a Graphic File");
  EXPECT_EQ(dialogs[0].filter,
            "Gif|*.GIF|JPEG|*.jpg|Bitmap|*.BMP|Paintbrush|*.PCX|Windows Metafile|*.WMF|Icon|*.ICO|"
            "ALL|*.*");
  bool found = false;
  for (const Stored& s : records())
    if (s.record.DELETED == 0 && s.record.TITLE == "Alien") {
      EXPECT_EQ(s.record.GRAPHICFILE.str(), picture);
      found = true;
    }
  EXPECT_TRUE(found);
  EXPECT_EQ(check(), "");
}

// Mend: a save whose rewrite of the shown version fails ends its transaction (nothing changed),
// puts the entry's rows back and says so; later changes are committed as usual.
TEST_F(Editing, ASaveWhoseRewriteFailsEndsItsTransactionAndPutsTheRowsBack) {
  start(kThree);
  const std::uint32_t alien = records()[0].position;
  auto hold = std::make_unique<Hold>(path, alien);
  user->step([](rt::Window& w) { w.type(W::MOV_RATING, "PG"); });
  user->press(W::SAVE);
  user->step([&](rt::Window& w) {
    EXPECT_FALSE(store::transactionActive());
    EXPECT_EQ(shownRows(),
              (std::vector<std::string>{"Alien (Sigourney Weaver)", "Brazil (Jonathan Pryce)",
                                        "Casablanca (Humphrey Bogart)"}));
    EXPECT_EQ(liveTitles(), (std::multiset<std::string>{"Alien", "Brazil", "Casablanca"}));
    EXPECT_EQ(UNDOQUEUE.records(), 0u);      // nothing was done, so there is nothing to undo
    EXPECT_EQ(w.text(W::MOV_RATING), "PG");  // the edit is still there to be saved again
    EXPECT_TRUE(w.isEnabled(W::SAVE));
    hold.reset();
    w.type(W::MOV_RATING, "R");
  });
  user->press(W::SAVE);
  run();
  const auto boxes = user->shown(rt::Shown::What::Message);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, "Can't Save Film");
  EXPECT_FALSE(store::transactionActive());
  int live = 0;
  for (const Stored& s : records())
    if (s.record.DELETED == 0 && s.record.TITLE == "Alien") {
      ++live;
      EXPECT_EQ(s.record.RATING, "R");
    }
  EXPECT_EQ(live, 1);
  EXPECT_EQ(check(), "");
}

// A delete whose rewrite fails leaves the entry live and listed, and records no step.
TEST_F(Editing, ADeleteWhoseRewriteFailsLeavesTheEntryListed) {
  start(kThree);
  Hold hold(path, records()[0].position);
  user->press(W::DELETE);
  run();
  EXPECT_EQ(user->shown(rt::Shown::What::Message).size(), 1u);
  EXPECT_EQ(liveTitles().count("Alien"), 1u);
  EXPECT_EQ(ALLQUEUE.records(), 3u);
  EXPECT_EQ(UNDOQUEUE.records(), 0u);
}

// The operating system's files on a disk that fails one read: the n-th read after a chosen record
// has been held for its rewrite (its lock byte, 0x80000000 + 1025 + the record number;
// docs/file_format.md) fails with an I/O error. In a save that is a read of the rewrite of the
// shown version, of the add of the edited one, or of what comes after.
class FailingDisk : public store::ForwardingFileSystem {
public:
  FailingDisk() : ForwardingFileSystem(store::posixFileSystem()) {}
  void failReadAfterHolding(std::uint32_t position, int n) {
    holdOffset_ = store::kLockBase + 1025 + position;
    readsToFailure_ = n;
    held_ = false;
  }
  bool failed() const { return failed_; }
  void reset() {
    holdOffset_ = 0;
    held_ = failed_ = false;
  }

private:
  class Disk : public store::ForwardingFile {
  public:
    Disk(FailingDisk& files, std::unique_ptr<store::File> inner)
      : ForwardingFile(std::move(inner)), files_(files) {}
    store::Status read(std::uint64_t offset, void* buf, std::size_t n, std::size_t* got) override {
      if (files_.held_ && --files_.readsToFailure_ == 0) {
        files_.held_ = false;
        files_.failed_ = true;
        *got = 0;
        return store::Status::fromErrno(EIO);
      }
      return ForwardingFile::read(offset, buf, n, got);
    }
    store::Status tryLock(std::uint64_t offset, std::uint64_t length,
                          store::LockKind kind) override {
      const store::Status st = ForwardingFile::tryLock(offset, length, kind);
      if (st.ok() && files_.holdOffset_ != 0 && offset == files_.holdOffset_) {
        files_.holdOffset_ = 0;  // once: the repair's own hold of the record changes nothing
        files_.held_ = true;
      }
      return st;
    }

  private:
    FailingDisk& files_;
  };

  std::unique_ptr<store::File> wrap(std::unique_ptr<store::File> file) override {
    return std::make_unique<Disk>(*this, std::move(file));
  }

  std::uint64_t holdOffset_ = 0;
  int readsToFailure_ = 0;
  bool held_ = false;
  bool failed_ = false;
};

// The window's catalogue file on the failing disk, with no page kept in memory from one of the
// engine's operations to the next, so that each reads the pages it needs from the disk.
class FailingSave : public Editing {
protected:
  void TearDown() override {
    Editing::TearDown();
    frame::REELCABINET.setFileSystem(store::posixFileSystem());
    store::PageStore::setCacheBytes(cacheBytes);
  }
  // A new window on a new file of `entries` on the failing disk.
  void startOnFailingDisk(const std::vector<Entry>& entries) {
    if (window) {
      window->CLOSEDOWN();
      window.reset();
      user.reset();
      frame::closeFiles();
      frame::resetProgramState();
      std::filesystem::remove(path);
    }
    disk.reset();
    frame::REELCABINET.setFileSystem(store::posixFileSystem());
    makeFile(entries);
    frame::REELCABINET.setFileSystem(disk);
    store::PageStore::setCacheBytes(0);
    startWindow();
  }
  // On a new window over Alien, Brazil and Casablanca: a rating typed into Alien and saved, the
  // n-th read after Alien's hold failing. Returns Alien's position before the save.
  std::uint32_t saveFailingRead(int n) {
    startOnFailingDisk(kThree);
    const std::uint32_t alien = records()[0].position;
    user->step([&](rt::Window& w) {
      w.type(W::MOV_RATING, "PG");
      disk.failReadAfterHolding(alien, n);
    });
    user->press(W::SAVE);
    run();
    return alien;
  }

  FailingDisk disk;
  std::size_t cacheBytes = store::PageStore::cacheBytes();
};

// Mend: when the edited version cannot be added, the version it was to replace is made live again
// in the same transaction before the commit, so the entry stays as it was: live in the file at
// its place, listed and shown with the edits still on the window, nothing to undo, the failure
// told; the next save goes through. The add is made to fail at its first read of the file: each
// read after the hold is failed in turn (the first ones are the rewrite's, told as "Can't Save
// Film") until it is the add that fails.
TEST_F(FailingSave, ASaveWhoseAddFailsKeepsTheReplacedVersionLive) {
  for (int n = 1;; ++n) {
    SCOPED_TRACE("read " + std::to_string(n) + " after the hold fails");
    const std::uint32_t alien = saveFailingRead(n);
    auto boxes = user->shown(rt::Shown::What::Message);
    ASSERT_TRUE(disk.failed()) << "the save was done before the add failed";
    ASSERT_EQ(boxes.size(), 1u);
    if (boxes[0].caption == "Can't Save Film") continue;  // a read of the rewrite
    ASSERT_EQ(boxes[0].caption, "Can't Add Saved Record");
    disk.reset();

    EXPECT_FALSE(store::transactionActive());
    std::vector<std::uint32_t> liveAliens;
    for (const Stored& s : records())
      if (s.record.DELETED == 0 && s.record.TITLE == "Alien") {
        liveAliens.push_back(s.position);
        EXPECT_TRUE(s.record.RATING.blank());
      }
    EXPECT_EQ(liveAliens, std::vector<std::uint32_t>{alien});
    EXPECT_EQ(liveTitles(), (std::multiset<std::string>{"Alien", "Brazil", "Casablanca"}));
    EXPECT_EQ(shownRows(),
              (std::vector<std::string>{"Alien (Sigourney Weaver)", "Brazil (Jonathan Pryce)",
                                        "Casablanca (Humphrey Bogart)"}));
    EXPECT_EQ(window->window.selectedRow(W::FILMLIST), 1);
    EXPECT_EQ(frame::CURRENTPOINTER, static_cast<frame::LONG>(alien));
    EXPECT_EQ(UNDOQUEUE.records(), 0u);
    EXPECT_EQ(window->window.text(W::MOV_TITLE), "Alien");
    EXPECT_EQ(window->window.text(W::MOV_RATING), "PG");
    EXPECT_TRUE(window->window.isEnabled(W::SAVE));
    EXPECT_EQ(check(), "");

    user->press(W::SAVE);
    run();
    boxes = user->shown(rt::Shown::What::Message);
    EXPECT_EQ(boxes.size(), 1u);  // the first save's only
    int live = 0;
    for (const Stored& s : records())
      if (s.record.DELETED == 0 && s.record.TITLE == "Alien") {
        ++live;
        EXPECT_EQ(s.record.RATING, "PG");
        EXPECT_NE(s.position, alien);
      }
    EXPECT_EQ(live, 1);
    EXPECT_EQ(liveTitles(), (std::multiset<std::string>{"Alien", "Brazil", "Casablanca"}));
    EXPECT_EQ(UNDOQUEUE.records(), 1u);
    EXPECT_EQ(check(), "");
    return;
  }
}

// Every read after the hold fails in turn, those of the rewrite's key changes and of the add's
// key inserts included, until none is left to fail. Each failure is told once, the file stays
// sound and the collector's entries stay live: no key change of a failed rewrite or add is left
// for the transaction's commit. The last reads are the saved entry's, read again to be shown.
TEST_F(FailingSave, ASaveThatFailsAtAnyReadAfterTheRewriteBeganKeepsTheFileSound) {
  std::set<std::string> captions;
  for (int n = 1;; ++n) {
    SCOPED_TRACE("read " + std::to_string(n) + " after the hold fails");
    saveFailingRead(n);
    const bool failed = disk.failed();
    disk.reset();
    const auto boxes = user->shown(rt::Shown::What::Message);
    ASSERT_EQ(boxes.size(), failed ? 1u : 0u);
    if (failed) captions.insert(boxes[0].caption.toStdString());
    EXPECT_EQ(liveTitles(), (std::multiset<std::string>{"Alien", "Brazil", "Casablanca"}));
    EXPECT_EQ(check(), "");
    if (!failed) break;
  }
  EXPECT_EQ(captions, (std::set<std::string>{"Can't Add Saved Record", "Can't Save Film",
                                              "Can't Select ReelCabinet"}));
}

}  // namespace
