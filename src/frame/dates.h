#pragma once
// Dates and times as the records hold them.
//
//   day number  day 1 is 29 December 1800, so 1 January 1801 is day 4 and each later day adds one.
//               0 means "no date".
//   time        hundredths of a second since midnight plus one: midnight is 1, 23:59:59.99 is
//               8640000. 0 means "no time".
//
// "Today" and "now" are the machine's local date and time, read through a clock that tests (and
// anything that must stamp records reproducibly) can replace.

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "frame/types.h"

namespace frame {

// The calendar date of day 0 (the day before day 1).
inline constexpr std::chrono::sys_days kDayZero =
  std::chrono::sys_days{std::chrono::year{1800} / std::chrono::December / 28};

constexpr LONG dayNumber(std::chrono::year_month_day date) {
  return static_cast<LONG>((std::chrono::sys_days{date} - kDayZero).count());
}
constexpr std::chrono::year_month_day calendarDate(LONG day) {
  return std::chrono::year_month_day{kDayZero + std::chrono::days{day}};
}

// Hundredths since midnight plus one, from a duration since midnight (cut to hundredths).
constexpr LONG timeOfDay(std::chrono::milliseconds sinceMidnight) {
  return static_cast<LONG>(sinceMidnight.count() / 10) + 1;
}
// The duration since midnight of a time (time 1 is midnight).
constexpr std::chrono::milliseconds sinceMidnight(LONG time) {
  return std::chrono::milliseconds{(static_cast<std::int64_t>(time) - 1) * 10};
}

// Local date and time, to the millisecond.
using LocalTime = std::chrono::local_time<std::chrono::milliseconds>;
// A clock answers "now" in local time.
using Clock = std::function<LocalTime()>;

// The machine's local time (the default clock).
LocalTime systemLocalNow();
// Replaces the clock and returns the one it replaces; an empty function is the machine's clock.
Clock setClock(Clock clock);
// Now, from the clock in force.
LocalTime localNow();

// Today's day number and now's time, from the clock in force.
LONG today();
LONG now();

// While it lives, the clock stands still at the given local date and time (for tests); the
// clock in force before it comes back when it goes.
class FixedClock {
public:
  explicit FixedClock(LocalTime at);
  FixedClock(std::chrono::year_month_day date, std::chrono::milliseconds sinceMidnight);
  ~FixedClock();
  FixedClock(const FixedClock&) = delete;
  FixedClock& operator=(const FixedClock&) = delete;
  // Moves the frozen time.
  void set(LocalTime at);

private:
  LocalTime at_;
  Clock previous_;
};

// ---------------------------------------------------------------------------------------------
// Text forms used by the date entry field and by the reports.

// The month/day/two-digit-year form of a day number: "07/04/99". Day numbers of 0 or less (no
// date) give an empty text.
std::string dateText(LONG day);

// Reads a typed date: month, day and year separated by "/" (or "-" or "."), the year of two or
// four digits; blanks around it are allowed. A two-digit year is taken in the hundred years that
// end twenty years after the current year of the clock. An empty or blank text gives 0 (no date).
// Returns nothing for a text that is not a date (13/01/99, 02/30/01, letters).
std::optional<LONG> parseDateText(std::string_view text);

// The day number held as decimal digits in a text field (the date-lent field): the leading
// digits after any blanks; 0 when there are none.
LONG dayNumberFromDigits(std::string_view text);
// The digits text stored for a day number: "72000"; empty for 0.
std::string digitsFromDayNumber(LONG day);

// "hh:mm" of a time (24-hour); empty for 0.
std::string timeText(LONG time);

}  // namespace frame
