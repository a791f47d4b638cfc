// A long random run of the catalogue window against a model of what the catalogue must hold:
// adds, edits, saves, deletes, undos, finds, changes of tab and of order and reopenings of the
// file, in random order, through the window's own event loop. Every so often the live entries of
// the file are compared with the model, and at the end the file must hold exactly the model's
// live entries and pass the command-line tool's check.

#include "catalogue_fixture.h"

#include "layouts/small_layouts.h"

#include <cstdio>
#include <map>
#include <random>
#include <set>

namespace {

using namespace cattest;

// What the model knows of an entry: its category and its rating (the field edits change).
struct Film {
  std::string category;
  std::string rating;
  friend bool operator==(const Film&, const Film&) = default;
};
using Model = std::map<std::string, Film>;  // by title, titles being unique

// The model's undo list. Every save writes a new version of an entry (a new record); a version
// is live, dead, or purged (a reopening deletes the dead ones for good). A step undoes as the
// window's does: a save of a new entry removes it, an edit brings back the version it replaced,
// a delete brings the entry back; a step whose records a reopening purged (or whose version is
// no longer the live one) is dropped and changes nothing.
struct Step {
  enum Kind { Add, SaveNew, Edit, Delete } kind = Add;
  std::string title;
  int version = 0;     // the saved or deleted version
  int oldVersion = 0;  // an edit: the version it replaced
  Film old;            // an edit: the entry before; a delete: the entry deleted
};

struct Catalogue {
  Model films;
  std::map<std::string, int> live;  // title -> its live version
  std::set<int> purged;
  std::set<int> everyVersion;
  std::vector<Step> steps;
  int nextVersion = 1;

  int newVersion() {
    everyVersion.insert(nextVersion);
    return nextVersion++;
  }
  void reopen() {
    std::set<int> liveNow;
    for (const auto& [title, v] : live) liveNow.insert(v);
    for (int v : everyVersion)
      if (liveNow.count(v) == 0) purged.insert(v);
  }
  bool isLive(const std::string& title, int v) const {
    const auto it = live.find(title);
    return it != live.end() && it->second == v;
  }
  void undo() {
    if (steps.empty()) return;
    const Step s = steps.back();
    steps.pop_back();
    switch (s.kind) {
    case Step::Add: break;
    case Step::SaveNew:
      if (purged.count(s.version) == 0 && isLive(s.title, s.version)) {
        films.erase(s.title);
        live.erase(s.title);
      }
      break;
    case Step::Edit:
      if (isLive(s.title, s.version) && purged.count(s.oldVersion) == 0) {
        films[s.title] = s.old;
        live[s.title] = s.oldVersion;
      }
      break;
    case Step::Delete:
      if (purged.count(s.version) == 0 && films.count(s.title) == 0) {
        films[s.title] = s.old;
        live[s.title] = s.version;
      }
      break;
    }
  }
};

class RandomRun : public CatalogueFixture {
protected:
  Model fileState() {
    Model m;
    for (const Stored& s : records())
      if (s.record.DELETED == 0 && !s.record.TITLE.blank())
        m[s.record.TITLE.str()] = {s.record.CATEGORY.str(), s.record.RATING.str()};
    return m;
  }
  std::string shown() { return frame::MOV.TITLE.str(); }
};

std::string formatted(const char* pattern, int n) {
  char text[32];
  std::snprintf(text, sizeof text, pattern, n);
  return text;
}

TEST_F(RandomRun, ThousandsOfStepsLeaveTheFileHoldingExactlyTheModelsEntries) {
  const char* categories[] = {"", "Drama", "Comedy", "SciFi"};
  std::vector<Entry> start0;
  Catalogue cat;
  Model& model = cat.films;
  for (int i = 0; i < 12; ++i) {
    Entry e{formatted("Film %03d", i), categories[i % 4], formatted("Star %03d", i)};
    start0.push_back(e);
    model[e.title] = {e.category, ""};
    cat.live[e.title] = cat.newVersion();
  }
  start(start0);

  std::mt19937 random(20261221);
  int next = 100;
  const int steps = 2000;
  int mismatches = 0;

  for (int step = 0; step < steps; ++step) {
    const int action = std::uniform_int_distribution<int>(0, 99)(random);
    if (action < 40 && frame::PENDINGFIND != 0) {
      // Adding and editing start from "ALL" (entries are not saved while results are shown).
      user->step([&](rt::Window& w) { w.choose(W::SHEET, 1); });
      run();
    }
    const int rows = static_cast<int>(frame::ACTQUEUE->records());
    if (action < 18) {
      // Add an entry, give it a title (and maybe a category and a rating), save it.
      const std::string title = formatted("Film %03d", next++);
      const std::string category = categories[random() % 4];
      const std::string rating = formatted("R%04d", static_cast<int>(random() % 10000));
      user->press(W::NEW);
      user->step([&](rt::Window& w) {
        w.type(W::MOV_TITLE, QString::fromStdString(title));
        w.type(W::MOV_CATEGORY, QString::fromStdString(category));
        w.type(W::MOV_RATING, QString::fromStdString(rating));
      });
      user->press(W::SAVE);
      run();
      cat.steps.push_back({Step::Add});
      const int v = cat.newVersion();
      cat.steps.push_back({Step::SaveNew, title, v});
      model[title] = {category, rating};
      cat.live[title] = v;
    } else if (action < 40 && rows > 0) {
      // Show a row, edit its rating, save.
      const int row = 1 + static_cast<int>(random() % static_cast<unsigned>(rows));
      const std::string rating = formatted("R%04d", static_cast<int>(random() % 10000));
      user->step([&](rt::Window& w) { w.choose(W::FILMLIST, row); });
      user->step([&](rt::Window& w) { w.type(W::MOV_RATING, QString::fromStdString(rating)); });
      user->press(W::SAVE);
      run();
      const std::string title = shown();
      const int v = cat.newVersion();
      cat.steps.push_back({Step::Edit, title, v, cat.live[title], model[title]});
      model[title].rating = rating;
      cat.live[title] = v;
    } else if (action < 52 && rows > 0) {
      // Show a row and delete it.
      const int row = 1 + static_cast<int>(random() % static_cast<unsigned>(rows));
      user->step([&](rt::Window& w) { w.choose(W::FILMLIST, row); });
      run();
      const std::string title = shown();
      user->press(W::DELETE);
      run();
      if (model.count(title) != 0) {
        cat.steps.push_back({Step::Delete, title, cat.live[title], 0, model[title]});
        model.erase(title);
        cat.live.erase(title);
      }
    } else if (action < 70) {
      // Undo (on the results tab it is disabled and does nothing).
      const bool results = frame::PENDINGFIND != 0;
      user->press(W::UNDO);
      run();
      if (!results) cat.undo();
    } else if (action < 78) {
      // Find by a rating in use, or by one nobody has.
      std::string text = "R9999X";
      if (!model.empty() && random() % 4 != 0) {
        auto it = model.begin();
        std::advance(it, random() % model.size());
        if (!it->second.rating.empty()) text = it->second.rating;
      }
      user->press(W::FIND);
      user->step([&](rt::Window& box) {
        box.type(layouts::FindBoxControls::FINDSTRING, QString::fromStdString(text));
        box.press(layouts::FindBoxControls::OK);
      });
      run();
      std::size_t expected = 0;
      for (const auto& [title, film] : model)
        if (film.rating.find(text) != std::string::npos) ++expected;
      if (expected > 0)
        EXPECT_EQ(frame::TABQUEUE.records(), expected) << "find " << text << " at step " << step;
      else
        EXPECT_EQ(frame::PENDINGFIND, 0) << "find " << text << " at step " << step;
    } else if (action < 88) {
      // Another tab: "ALL" or a category tab.
      const int tabs = 1 + static_cast<int>(frame::CATEGORYQUEUE.records());
      const int tab = 1 + static_cast<int>(random() % static_cast<unsigned>(tabs));
      user->step([&](rt::Window& w) { w.choose(W::SHEET, tab); });
      run();
    } else if (action < 95) {
      // The other order: the list is rebuilt from the file, which purges its dead records.
      user->step([&](rt::Window& w) { w.choose(W::LISTBYSTARS, frame::LISTBYSTARS == 1 ? 0 : 1); });
      run();
      cat.reopen();
    } else {
      // The file opened again (as after every report): the dead records are purged, and the
      // steps that needed them are dropped as the user undoes them.
      user->step([&](rt::Window&) { window->OPENREELCABINET(); });
      run();
      cat.reopen();
    }
    if (step % 100 == 99 && fileState() != model) {
      ++mismatches;
      ADD_FAILURE() << "the file differs from the model after step " << step;
      break;
    }
  }
  EXPECT_EQ(mismatches, 0);
  EXPECT_EQ(fileState(), model);
  EXPECT_EQ(check(), "");
}

}  // namespace
