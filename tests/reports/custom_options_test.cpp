// The custom report's choices: the ordering field found by its caption, the range test with its
// open bounds and the value field compared as a number, the range list built from the catalogue
// file (each value once, deleted records left out, values sorted by number), and the options
// dialog (the lists follow the order field, the flags and the order field stay, Cancel).

#include "catalogue_fixture.h"

#include "layouts/custom_layouts.h"
#include "reports/custom_report.h"
#include "reports/report_filter.h"
#include "runtime/responder.h"
#include "runtime/window.h"

#include <QComboBox>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace reports {
namespace {

using C = layouts::CustomOptionsControls;

// Whether the record in MOV passes the run's filter with the range as it stands.
bool passes(const OrderField* field) {
  FilterNames names;
  const store::TableDescription table = frame::catalogueTableDescription();
  names.addRecord(table, &frame::MOV);
  // The bounds are handed over as functions that read the range fields when called. An amount
  // customBound cannot read becomes an empty string here, the same as a blank bound, so this
  // helper cannot tell the two apart.
  names.addText("RangeLow", [field] {
    return customBound(field, frame::RANGELOW.view()).value_or(std::string());
  });
  names.addText("RangeHigh", [field] {
    return customBound(field, frame::RANGEHIGH.view()).value_or(std::string());
  });
  std::string why;
  const auto filter = Filter::compile(customFilter(field), names, &why);
  EXPECT_TRUE(filter.has_value()) << customFilter(field) << ": " << why;
  // A filter that does not compile also gives false. The expectation above is what separates that
  // from a record the filter rejects.
  return filter && filter->matches();
}

// Copies the range list in queue order, so that a comparison with it checks sorting and duplicates
// at once. Queue records are numbered from 1, hence the inclusive end.
std::vector<std::string> customQueue() {
  std::vector<std::string> rows;
  for (std::size_t r = 1; r <= frame::CUSTOMQUEUE.records(); ++r)
    rows.push_back(frame::CUSTOMQUEUE.at(r).QUEUEKEY.str());
  return rows;
}

// Four live entries and a deleted one, stored in neither title, category nor value order, so a
// sorted list cannot come from the stored order by chance. Drama occurs twice to show that repeats
// are merged.
class CustomChoices : public CatalogueFixture {
protected:
  void SetUp() override {
    // The base goes first: it creates and opens the file and adds the header record that has to
    // precede the entries.
    CatalogueFixture::SetUp();
    entry("Casablanca", [](frame::MovRecord& m) {
      m.CATEGORY = "Drama";
      m.DIRECTOR = "Curtiz";
      // setScaled takes hundredths: 500 is 5.00.
      m.VALUE.setScaled(500);
    });
    entry("Alien", [](frame::MovRecord& m) {
      m.CATEGORY = "Horror";
      m.DIRECTOR = "Scott";
      m.VALUE.setScaled(1000);
    });
    entry("Brazil", [](frame::MovRecord& m) {
      m.CATEGORY = "Drama";
      m.DIRECTOR = "Gilliam";
      m.VALUE.setScaled(2000);
    });
    // Western belongs to this deleted entry alone, so its appearance in a range list would show
    // that deleted records were read.
    entry(
      "Old copy",
      [](frame::MovRecord& m) {
        m.CATEGORY = "Western";
        m.VALUE.setScaled(900);
      },
      /*deleted=*/true);
    // Dune has no director, which gives the director list a blank to leave out.
    entry("Dune", [](frame::MovRecord& m) {
      m.CATEGORY = "Science";
      m.VALUE.setScaled(900);
    });
  }
};

// The caption is compared with case and leading blanks significant and trailing blanks ignored:
// "Title   " finds field 1, while "title" and " Title" find none. An empty key finds none either.
TEST_F(CustomChoices, TheOrderFieldIsTheFirstWhoseCaptionMatches) {
  struct Case {
    const char* key;
    int caption;  // 0: none
  };
  for (const Case c : {Case{"Title", 1}, Case{"Title   ", 1}, Case{"Value", 8}, Case{"Custom2", 18},
                       Case{"title", 0}, Case{" Title", 0}, Case{"Lent to", 0}, Case{"", 0}}) {
    frame::CUSTOMKEY = c.key;
    const OrderField* f = customOrderField();
    EXPECT_EQ(f ? f->caption : 0, c.caption) << c.key;
  }
  // Two fields of one caption: the star is matched before the category.
  frame::FIELD2 = "People";
  frame::FIELD3 = "People";
  frame::CUSTOMKEY = "People";
  ASSERT_NE(customOrderField(), nullptr);
  EXPECT_EQ(customOrderField()->caption, 3);
  EXPECT_STREQ(customOrderField()->key, "MOV:STAR1KEY");
}

TEST_F(CustomChoices, RangeOfTextFieldsInUpperCaseWithOpenBounds) {
  struct Case {
    const char* title;
    const char* low;
    const char* high;
    bool in;
  };
  // Both bounds are inclusive. The accented titles are single-byte characters, where E9 is the
  // lower case of C9.
  const Case cases[] = {
    {"(500) Days", "", "", true},  // no bound: everything
    {"ZZZZZZZZZZZZZ", "", "", true},
    {"(500) Days", "0", "", false},
    {"Brazil", "B", "D", true},
    {"casablanca", "B", "D", true},  // compared in upper case
    {"D", "b", "d", true},           // the single letter D is the upper bound itself
    {"Dune", "B", "D", false},       // a longer title sorts above it
    {"Alien", "B", "D", false},
    {"Alien", "", "B", true},
    {"Zulu", "B", "", true},
    {"Alien", "B", "", false},
    {"Brazil   ", "BRAZIL", "BRAZIL", true},        // trailing blanks ignored
    {"\xe9t\xe9", "\xc9T\xc9", "\xc9T\xc9", true},  // accented letters in upper case too
  };
  frame::CUSTOMKEY = "Title";
  const OrderField* title = customOrderField();
  ASSERT_NE(title, nullptr);
  frame::MOV.DELETED = 0;
  for (const Case& c : cases) {
    // BUILDKEYS is not called after this, so the keys in MOV still belong to the last entry added.
    // The expected results therefore depend on the range being tested against the title itself.
    frame::MOV.TITLE = c.title;
    frame::RANGELOW = c.low;
    frame::RANGEHIGH = c.high;
    EXPECT_EQ(passes(title), c.in) << c.title << " [" << c.low << ", " << c.high << "]";
  }
}

TEST_F(CustomChoices, RangeOfTheValueFieldAsNumbers) {
  struct Case {
    std::int64_t hundredths;
    const char* low;
    const char* high;
    bool in;
  };
  // The edges are exact to the hundredth: with 5 to 20, 500 and 2000 pass while 499 and 2001 do
  // not. Zero and negative values take part like the others.
  const Case cases[] = {
    {1000, "5.00", "20.00", true},  // as text "10.00" would sort before "5.00"
    {500, "5", "20", true},        {2000, "5", "$20.00", true}, {2001, "5", "20", false},
    {499, "5", "20", false},       {900, "", "", true},         {0, "", "10", true},
    {-350, "-4", "0", true},
  };
  frame::CUSTOMKEY = "Value";
  const OrderField* value = customOrderField();
  ASSERT_NE(value, nullptr);
  // A readable amount loses its dollar sign and thousands comma and gets two decimals. An
  // unreadable one gives no value at all, unlike a blank one, which gives an empty string and
  // means an open bound.
  EXPECT_EQ(customBound(value, "$1,234.5"), std::optional<std::string>("1234.50"));
  EXPECT_EQ(customBound(value, "ten"), std::nullopt) << "not an amount";
  EXPECT_EQ(customBound(value, "  "), std::optional<std::string>(""));
  for (const Case& c : cases) {
    frame::MOV.VALUE.setScaled(c.hundredths);
    frame::RANGELOW = c.low;
    frame::RANGEHIGH = c.high;
    EXPECT_EQ(passes(value), c.in) << c.hundredths << " [" << c.low << ", " << c.high << "]";
  }
  // With open bounds this value would pass, as 900 did above, so the deletion mark alone decides.
  frame::MOV.VALUE.setScaled(1000);
  frame::MOV.DELETED = 1;
  frame::RANGELOW = "";
  frame::RANGEHIGH = "";
  EXPECT_FALSE(passes(value)) << "a record marked deleted never prints";
  // The record is still marked deleted: the filter for no order field must compile too and go on
  // rejecting such records.
  EXPECT_FALSE(passes(nullptr));
}

TEST_F(CustomChoices, RangeListHoldsEachLiveValueOnceSortedValuesByNumber) {
  // Records of the catalogue file pass through MOV, so building the list has to put back what was
  // there before.
  frame::MOV.TITLE = "shown entry";
  frame::CUSTOMKEY = "Category";
  BUILDCUSTOMQUEUE();
  EXPECT_EQ(customQueue(), (std::vector<std::string>{"Drama", "Horror", "Science"}));
  EXPECT_EQ(frame::MOV.TITLE, "shown entry") << "the catalogue window's record is kept";

  frame::CUSTOMKEY = "Value";
  BUILDCUSTOMQUEUE();
  // Sorted as text this would be 10.00, 20.00, 5.00, 9.00.
  EXPECT_EQ(customQueue(), (std::vector<std::string>{"5.00", "9.00", "10.00", "20.00"}));

  frame::CUSTOMKEY = "Director";  // blank directors are not offered
  BUILDCUSTOMQUEUE();
  EXPECT_EQ(customQueue(), (std::vector<std::string>{"Curtiz", "Gilliam", "Scott"}));

  // A key without a matching caption must also empty the queue, which still holds the directors of
  // the build before.
  frame::CUSTOMKEY = "Nothing";
  BUILDCUSTOMQUEUE();
  EXPECT_TRUE(customQueue().empty());
}

TEST_F(CustomChoices, DialogListsFollowTheOrderFieldAndItsChoicesStay) {
  frame::PRINTTITLE = 1;
  frame::PRINTCAST = 1;
  frame::CUSTOMKEY = "Category";
  // Set beforehand so that the empty range seen in the first step can only come from the dialog
  // clearing it.
  frame::RANGELOW = "left over";
  rt::Responder user;
  user.step([](rt::Window& w) {
    EXPECT_EQ(w.caption(), "Set Custom Report Options");
    EXPECT_EQ(w.text(C::RANGELOW), "") << "the range starts empty";
    EXPECT_EQ(w.text(C::CUSTOMKEY), "Category");
    EXPECT_TRUE(w.isChecked(C::check(1)));
    EXPECT_TRUE(w.isChecked(C::CAST));
    EXPECT_EQ(w.text(C::caption(17)), "Custom1");
    EXPECT_EQ(w.accessibleName(C::check(17)), "Print Custom1");
    EXPECT_EQ(w.accessibleName(C::RANGEHIGH), "To");
    auto* low = qobject_cast<QComboBox*>(w.widget(C::RANGELOW));
    ASSERT_NE(low, nullptr);
    EXPECT_TRUE(low->isEditable()) << "typed text is taken";
    EXPECT_EQ(low->count(), 3);
    // The new lists are examined in the next step, after the dialog has dealt with the changed
    // order field.
    w.type(C::CUSTOMKEY, "Director");
  });
  user.step([](rt::Window& w) {
    auto* low = qobject_cast<QComboBox*>(w.widget(C::RANGELOW));
    auto* high = qobject_cast<QComboBox*>(w.widget(C::RANGEHIGH));
    ASSERT_EQ(low->count(), 3);
    EXPECT_EQ(low->itemText(0), "Curtiz");
    EXPECT_EQ(high->itemText(2), "Scott");
    // Check boxes are numbered like the captions: 13 is the director, seen as PRINTDIRECTOR after
    // the dialog closes.
    w.choose(C::check(13), 1);
    w.type(C::RANGELOW, "C");
  });
  user.press(C::CANCEL);
  // The steps are queued before this call because it does not return until the dialog is closed.
  CUSTOMOPTIONS();
  EXPECT_EQ(CANCELPRINT, 1);
  EXPECT_EQ(frame::GLOBALRESPONSE, 2);
  EXPECT_EQ(frame::CUSTOMKEY.str(), "Director") << "the order field stays for the next use";
  EXPECT_EQ(frame::PRINTDIRECTOR, 1);
  EXPECT_EQ(frame::PRINTTITLE, 1);

  // Next use: the range is cleared again, the rest as left.
  rt::Responder again;
  again.step([](rt::Window& w) {
    EXPECT_EQ(w.text(C::RANGELOW), "");
    EXPECT_EQ(w.text(C::CUSTOMKEY), "Director");
    EXPECT_TRUE(w.isChecked(C::check(13)));
  });
  again.close();
  CUSTOMOPTIONS();
  EXPECT_EQ(CANCELPRINT, 1) << "the close box counts as Cancel";
}

}  // namespace
}  // namespace reports
