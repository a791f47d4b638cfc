/*
 * Converts between local time, the day and time numbers that records hold, and their text forms.
 * Reading the present goes through localNow(), which asks the one clock kept in clockInForce();
 * today(), now() and the century choice in parseDateText() therefore all follow a clock put in by
 * setClock() or FixedClock. The other conversions depend on their arguments alone.
 */
#include "frame/dates.h"

#include <cstdio>
#include <ctime>
#include <utility>

namespace frame {
namespace {

// Built on the first call, so code running during static initialisation can already use it. It
// starts empty, which localNow() takes as the machine's clock.
Clock& clockInForce() {
  static Clock clock;
  return clock;
}

}  // namespace

LocalTime systemLocalNow() {
  using namespace std::chrono;
  const auto sys = time_point_cast<milliseconds>(system_clock::now());
  const std::time_t seconds = system_clock::to_time_t(time_point_cast<std::chrono::seconds>(sys));
  std::tm local{};
  localtime_r(&seconds, &local);
  // The local offset is the difference between the broken-down local time read as UTC and the
  // instant itself.
  const auto localDays = sys_days{year{local.tm_year + 1900} / (local.tm_mon + 1) / local.tm_mday};
  const auto localSeconds =
    localDays + hours{local.tm_hour} + minutes{local.tm_min} + std::chrono::seconds{local.tm_sec};
  // The broken-down time stops at whole seconds, so the milliseconds are carried over from the
  // instant.
  const auto millis = sys - time_point_cast<std::chrono::seconds>(sys);
  return LocalTime{(localSeconds + millis).time_since_epoch()};
}

Clock setClock(Clock clock) { return std::exchange(clockInForce(), std::move(clock)); }

LocalTime localNow() {
  const Clock& clock = clockInForce();
  return clock ? clock() : systemLocalNow();
}

LONG today() {
  const auto t = localNow();
  const auto day = std::chrono::floor<std::chrono::days>(t);
  return dayNumber(std::chrono::year_month_day{std::chrono::sys_days{day.time_since_epoch()}});
}

LONG now() {
  const auto t = localNow();
  const auto day = std::chrono::floor<std::chrono::days>(t);
  return timeOfDay(std::chrono::duration_cast<std::chrono::milliseconds>(t - day));
}

FixedClock::FixedClock(LocalTime at) : at_(at) {
  // The lambda reads at_ through this at each call, so set() takes effect at once. Nested clocks
  // must go in reverse order of creation, since the destructor puts back the clock its constructor
  // found.
  previous_ = setClock([this] { return at_; });
}

FixedClock::FixedClock(std::chrono::year_month_day date, std::chrono::milliseconds sinceMidnight)
  : FixedClock(LocalTime{std::chrono::sys_days{date}.time_since_epoch() + sinceMidnight}) {}

FixedClock::~FixedClock() { setClock(std::move(previous_)); }

void FixedClock::set(LocalTime at) { at_ = at; }

std::string dateText(LONG day) {
  if (day <= 0) return {};
  const auto date = calendarDate(day);
  const int y = static_cast<int>(date.year());
  char text[16];
  std::snprintf(text, sizeof text, "%02u/%02u/%02d", static_cast<unsigned>(date.month()),
                static_cast<unsigned>(date.day()), ((y % 100) + 100) % 100);
  return text;
}

std::optional<LONG> parseDateText(std::string_view text) {
  std::size_t i = 0;
  const auto skipBlanks = [&] {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  };
  // A number of 1 to `maxDigits` digits; its digit count in `count`.
  const auto number = [&](int maxDigits, int& count) -> std::optional<int> {
    int value = 0;
    count = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
      if (++count > maxDigits) return std::nullopt;
      value = value * 10 + (text[i] - '0');
      ++i;
    }
    if (count == 0) return std::nullopt;
    return value;
  };
  skipBlanks();
  if (i == text.size()) return 0;
  int count = 0;
  const auto m = number(2, count);
  if (!m || i >= text.size()) return std::nullopt;
  const char separator = text[i];
  if (separator != '/' && separator != '-' && separator != '.') return std::nullopt;
  ++i;
  const auto d = number(2, count);
  // The second separator must match the first: 7/4-99 is refused.
  if (!d || i >= text.size() || text[i] != separator) return std::nullopt;
  ++i;
  int yearDigits = 0;
  auto y = number(4, yearDigits);
  if (!y || (yearDigits != 2 && yearDigits != 4)) return std::nullopt;
  skipBlanks();
  if (i != text.size()) return std::nullopt;
  int fullYear = *y;
  if (yearDigits == 2) {
    // The hundred years ending twenty years after this year.
    const auto todayDate = calendarDate(today());
    const int last = static_cast<int>(todayDate.year()) + 20;
    const int first = last - 99;
    // The century of `first` plus the typed digits. If this year is 2024 the span is 1945 to 2044:
    // 45 gives 1945, while 44 gives 1944, which is below the span and moves up to 2044.
    fullYear = first - ((first % 100) + 100) % 100 + *y;
    if (fullYear < first) fullYear += 100;
  }
  const std::chrono::year_month_day date{std::chrono::year{fullYear},
                                         std::chrono::month{static_cast<unsigned>(*m)},
                                         std::chrono::day{static_cast<unsigned>(*d)}};
  // Checked before dayNumber(), which needs a real calendar date; number() alone lets month 13 or
  // day 0 through.
  if (!date.ok()) return std::nullopt;
  const LONG day = dayNumber(date);
  // 12/28/1800 would give 0, the value for no date, so it and earlier dates are refused.
  if (day <= 0) return std::nullopt;
  return day;
}

LONG dayNumberFromDigits(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  std::int64_t value = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    value = value * 10 + (text[i] - '0');
    // Tested after each digit, so the 64-bit value cannot overflow however long the text is;
    // 2147483648 gives 0.
    if (value > 0x7FFFFFFF) return 0;
    ++i;
  }
  return static_cast<LONG>(value);
}

std::string digitsFromDayNumber(LONG day) {
  if (day == 0) return {};
  return std::to_string(day);
}

std::string timeText(LONG time) {
  if (time <= 0) return {};
  // 8640000 becomes 8639999 hundredths, then 1439 whole minutes, shown as 23:59; seconds are cut,
  // not rounded.
  const std::int64_t hundredths = static_cast<std::int64_t>(time) - 1;
  const int minutes = static_cast<int>(hundredths / 6000);
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d", (minutes / 60) % 100, minutes % 60);
  return text;
}

}  // namespace frame
