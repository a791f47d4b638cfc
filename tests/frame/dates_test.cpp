/*
 * Checks the conversions between calendar dates, clock times, their stored numbers and their
 * texts. Days and times are both counted from 1, which leaves 0 to stand for no date or time and
 * to show as empty text. Tests whose results depend on the current date install a FixedClock,
 * which replaces the clock for its scope.
 */
#include "frame/dates.h"

#include <gtest/gtest.h>

namespace frame {
namespace {

using namespace std::chrono;
using namespace std::chrono_literals;

TEST(DayNumbers, CountFromTheTwentyNinthOfDecember1800) {
  EXPECT_EQ(dayNumber(year{1800} / December / 29), 1);
  EXPECT_EQ(dayNumber(year{1801} / January / 1), 4);
  EXPECT_EQ(dayNumber(year{1801} / January / 2), 5);
  // 1 January 2000: day 4 plus 199 years of 365 days plus 48 leap days.
  EXPECT_EQ(dayNumber(year{2000} / January / 1), 4 + 199 * 365 + 48);
  // Going to a date and back must give the same number, from the first day of 1801 on.
  for (LONG day : {1, 4, 36524, 72688, 80000}) EXPECT_EQ(dayNumber(calendarDate(day)), day);
  EXPECT_EQ(calendarDate(4), year{1801} / January / 1);
}

TEST(Times, AreHundredthsSinceMidnightPlusOne) {
  EXPECT_EQ(timeOfDay(0ms), 1);
  EXPECT_EQ(timeOfDay(23h + 59min + 59s + 990ms), 8640000);
  EXPECT_EQ(timeOfDay(12h + 5ms), 4320001);  // cut to hundredths
  EXPECT_EQ(sinceMidnight(8640000), 23h + 59min + 59s + 990ms);
  EXPECT_EQ(timeText(1), "00:00");
  EXPECT_EQ(timeText(timeOfDay(13h + 7min + 30s)), "13:07");
  EXPECT_EQ(timeText(0), "");
}

TEST(Clock, TodayAndNowFollowTheInjectedClock) {
  {
    FixedClock clock(year{2024} / February / 29, 15h + 30min + 12s + 340ms);
    EXPECT_EQ(today(), dayNumber(year{2024} / February / 29));
    // 15:30:12.34 is 55812 seconds, or 5581234 hundredths, plus one.
    EXPECT_EQ(now(), 5581235);
    // This date lies before 1970, so the clock's count is negative here and must still split into
    // the right day and midnight.
    clock.set(LocalTime{sys_days{year{1801} / January / 1}.time_since_epoch()});
    EXPECT_EQ(today(), 4);
    EXPECT_EQ(now(), 1);
    {
      FixedClock inner(year{1999} / December / 31, 0ms);
      EXPECT_EQ(today(), dayNumber(year{1999} / December / 31));
    }
    EXPECT_EQ(today(), 4);  // the outer clock is back
  }
  // Back on the machine's clock: a day number of this century.
  EXPECT_GT(today(), dayNumber(year{2020} / January / 1));
}

TEST(DateText, IsMonthDayTwoDigitYear) {
  EXPECT_EQ(dateText(dayNumber(year{1999} / July / 4)), "07/04/99");
  EXPECT_EQ(dateText(dayNumber(year{2005} / December / 31)), "12/31/05");
  EXPECT_EQ(dateText(4), "01/01/01");
  EXPECT_EQ(dateText(0), "");
  EXPECT_EQ(dateText(-5), "");
}

TEST(DateText, ReadsTypedDatesInTheHundredYearsEndingTwentyYearsAhead) {
  // Two-digit years depend on today's date; with 2026 fixed, the window runs from 1947 to 2046.
  FixedClock clock(year{2026} / June / 1, 0ms);
  struct Case {
    const char* text;
    std::optional<LONG> day;
  };
  // Blank text is a valid entry meaning no date and gives 0, while text that is no date gives
  // nullopt. Impossible days, three-digit years and mixed separators are refused.
  const Case cases[] = {
    {"07/04/99", dayNumber(year{1999} / July / 4)},
    {"7/4/99", dayNumber(year{1999} / July / 4)},
    {"01/02/46", dayNumber(year{2046} / January / 2)},  // last year of the window
    {"01/02/47", dayNumber(year{1947} / January / 2)},  // first year of the window
    {"02/29/2000", dayNumber(year{2000} / February / 29)},
    {" 12-31-05 ", dayNumber(year{2005} / December / 31)},
    {"", 0},
    {"   ", 0},
    {"13/01/99", std::nullopt},
    {"02/30/01", std::nullopt},
    {"02/29/2001", std::nullopt},
    {"1/2/345", std::nullopt},
    {"1/2", std::nullopt},
    {"1/2-99", std::nullopt},
    {"July 4", std::nullopt},
    {"01/01/1800", std::nullopt},  // before day 1
  };
  for (const Case& c : cases) EXPECT_EQ(parseDateText(c.text), c.day) << '"' << c.text << '"';
  // What is shown reads back as the same day.
  const LONG day = dayNumber(year{2010} / March / 9);
  // The text keeps only two digits of the year, so this holds only for days inside the window, as
  // 2010 is.
  EXPECT_EQ(parseDateText(dateText(day)), day);
}

// Blanks before the digits are skipped and reading stops at the first other character. Text
// without leading digits gives 0, the same as an empty field, and so does a number too large for a
// day number.
TEST(DateLentDigits, HoldTheDayNumberAsLeftAlignedDigits) {
  EXPECT_EQ(digitsFromDayNumber(72688), "72688");
  EXPECT_EQ(digitsFromDayNumber(0), "");
  EXPECT_EQ(dayNumberFromDigits("72688                         "), 72688);
  EXPECT_EQ(dayNumberFromDigits("  123abc"), 123);
  EXPECT_EQ(dayNumberFromDigits("lent"), 0);
  EXPECT_EQ(dayNumberFromDigits(""), 0);
  EXPECT_EQ(dayNumberFromDigits("99999999999"), 0);  // no overflow into a wrong date
}

}  // namespace
}  // namespace frame
