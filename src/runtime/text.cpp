// The code page boundary, the bindings and the pictures.

#include "runtime/text.h"

#include "frame/codepage.h"
#include "frame/dates.h"
#include "frame/types.h"
#include "runtime/layout.h"

#include <charconv>

namespace rt {

// --- code page -----------------------------------------------------------------------------------

QString fromBytes(std::string_view win1252) {
  // The conversion goes through UTF-8, the form the frame functions deal in; the explicit size
  // keeps any zero byte inside the text from ending it early.
  const std::string utf8 = frame::cp1252ToUtf8(win1252);
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

QString displayText(std::string_view win1252) { return fromBytes(frame::trimRight(win1252)); }

std::optional<std::string> toBytes(const QString& text) {
  const QByteArray utf8 = text.toUtf8();
  return frame::utf8ToCp1252(
    std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
}

// --- money ---------------------------------------------------------------------------------------

QString valueText(std::int64_t hundredths) {
  // Zero shows as an empty field. The sign is taken off before formatting so that it can stand
  // before the dollar sign: -300 gives "-$3.00", not "$-3.00".
  if (hundredths == 0) return {};
  const bool negative = hundredths < 0;
  const std::string digits = frame::formatScaledDecimal(negative ? -hundredths : hundredths, 2);
  return (negative ? QStringLiteral("-$") : QStringLiteral("$")) +
         QString::fromLatin1(digits.c_str());
}

std::optional<std::int64_t> parseValueText(const QString& text, int maxDigits) {
  const QByteArray latin = text.toLatin1();  // a character beyond Latin-1 becomes "?": refused
  return frame::parseValueText(
    std::string_view(latin.constData(), static_cast<std::size_t>(latin.size())), maxDigits);
}

// --- bindings ------------------------------------------------------------------------------------

Binding Binding::text(std::function<std::string()> read,
                      std::function<void(std::string_view)> write, std::size_t width) {
  // The binding holds no value of its own: it reads and writes through the two functions at every
  // use. A width of 0 means no limit.
  Binding b;
  b.type_ = Type::Text;
  b.width_ = width;
  b.readText_ = std::move(read);
  b.writeText_ = std::move(write);
  return b;
}

Binding Binding::number(std::function<std::int64_t()> read, std::function<void(std::int64_t)> write,
                        std::int64_t low, std::int64_t high) {
  Binding b;
  b.type_ = Type::Number;
  // Both bounds are inclusive, and setNumber() refuses a value outside them instead of moving it
  // to the nearest bound.
  b.low_ = low;
  b.high_ = high;
  b.readNumber_ = std::move(read);
  b.writeNumber_ = std::move(write);
  return b;
}

Binding Binding::hundredths(std::function<std::int64_t()> read,
                            std::function<void(std::int64_t)> write, std::int64_t max) {
  Binding b;
  b.type_ = Type::Hundredths;
  // The range is symmetric, so a max of 9999 admits -99.99 to 99.99.
  b.low_ = -max;
  b.high_ = max;
  b.readNumber_ = std::move(read);
  b.writeNumber_ = std::move(write);
  return b;
}

// Gives the value in plain form, without currency sign or date layout. Text comes back with its
// trailing blanks, and an unbound binding gives an empty string.
std::string Binding::bytes() const {
  switch (type_) {
  case Type::Text: return readText_();
  case Type::Number: return std::to_string(readNumber_());
  case Type::Hundredths: return frame::formatScaledDecimal(readNumber_(), 2);
  case Type::None: break;
  }
  return {};
}

QString Binding::text() const {
  if (type_ == Type::Text) return displayText(readText_());
  return QString::fromStdString(bytes());
}

bool Binding::setText(const QString& value) const {
  if (type_ != Type::Text) return false;
  auto encoded = toBytes(value);
  if (!encoded) return false;
  // The cut comes after encoding, so the width counts stored bytes and not QString characters.
  // Text that is too long is shortened and still counts as accepted; only a wrong type or a
  // character that cannot be encoded is refused.
  if (width_ > 0 && encoded->size() > width_) encoded->resize(width_);
  writeText_(*encoded);
  return true;
}

std::int64_t Binding::number() const {
  switch (type_) {
  case Type::Number:
  case Type::Hundredths: return readNumber_();
  case Type::Text: {
    const std::string t(frame::trimRight(readText_()));
    std::size_t i = 0;
    while (i < t.size() && t[i] == ' ') ++i;
    std::int64_t v = 0;
    // The result of from_chars is not checked because v keeps its 0 when no number can be read or
    // it overflows. Reading stops at the first character that is not a digit: "  42x" gives 42,
    // "abc" gives 0.
    std::from_chars(t.data() + i, t.data() + t.size(), v);
    return v;
  }
  case Type::None: break;
  }
  return 0;
}

bool Binding::setNumber(std::int64_t value) const {
  switch (type_) {
  case Type::Number:
  case Type::Hundredths:
    if (value < low_ || value > high_) return false;
    writeNumber_(value);
    return true;
  case Type::Text: {
    const std::string digits = std::to_string(value);
    // Digits are refused, not cut as setText() does, since a shortened number would be a different
    // one. With width 3, -12 fits and 1234 does not.
    if (width_ > 0 && digits.size() > width_) return false;
    writeText_(digits);
    return true;
  }
  case Type::None: break;
  }
  return false;
}

Binding bind(std::string& variable) {
  // Both functions capture the string by reference, so it must outlive the binding and every copy
  // of it.
  return Binding::text([&variable] { return variable; },
                       [&variable](std::string_view b) { variable.assign(b); }, 0);
}

// --- pictures ------------------------------------------------------------------------------------

namespace {

// The day number a date control shows: a number variable holds it, a text variable its digits.
std::int64_t dayOf(const Binding& v) {
  if (v.type() == Binding::Type::Text) return frame::dayNumberFromDigits(v.bytes());
  return v.number();
}

}  // namespace

QString shownText(const Binding& v, Picture picture) {
  if (!v.bound()) return {};
  switch (picture) {
  case Picture::Text: return v.text();
  case Picture::Value:
    if (v.type() == Binding::Type::Text) return v.text();
    // A plain number counts whole dollars and is scaled up first: 12 shows as "$12.00", while 1250
    // hundredths shows as "$12.50". Text variables are shown as they stand.
    return valueText(v.type() == Binding::Type::Hundredths ? v.number() : v.number() * 100);
  case Picture::Date: {
    const std::int64_t day = dayOf(v);
    // Zero and negative days show as blank. The upper check must come before the cast, which would
    // otherwise turn a day too large for frame::LONG into some other date.
    if (day <= 0 || day > std::numeric_limits<frame::LONG>::max()) return {};
    return QString::fromStdString(frame::dateText(static_cast<frame::LONG>(day)));
  }
  }
  return {};
}

// Parsing and checking come first and the write is the last step on every path, which is how a
// refused text leaves the variable untouched.
bool takeText(const Binding& v, Picture picture, const QString& text) {
  if (!v.bound()) return false;
  switch (picture) {
  case Picture::Text:
    switch (v.type()) {
    case Binding::Type::Text: return v.setText(text);
    case Binding::Type::Number: {
      const QString t = text.trimmed();
      // Blank input means zero, but zero must still lie in the binding's range, so a variable that
      // starts at 1 refuses it. Input such as "12.5" is refused as no whole number.
      if (t.isEmpty()) return v.setNumber(0);
      bool ok = false;
      const qlonglong n = t.toLongLong(&ok);
      return ok && v.setNumber(n);
    }
    case Binding::Type::Hundredths: {
      const QByteArray latin = text.toLatin1();
      const auto h = frame::parseScaledDecimal(
        std::string_view(latin.constData(), static_cast<std::size_t>(latin.size())), 2, 18);
      // Blank input is tested before the parse result is used, so it stores zero whatever the
      // parser made of it. The limit of 18 digits keeps the parsed amount within 64 bits.
      if (text.trimmed().isEmpty()) return v.setNumber(0);
      return h && v.setNumber(*h);
    }
    case Binding::Type::None: return false;
    }
    return false;
  case Picture::Value: {
    if (v.type() == Binding::Type::Text) return v.setText(text);
    const auto h = parseValueText(text, 18);
    if (!h) return false;
    if (v.type() == Binding::Type::Hundredths) return v.setNumber(*h);
    if (*h % 100 != 0) return false;  // a whole-number variable holds whole dollars
    // "$12" parses to 1200 and is stored as 12; "$12.50" parses to 1250, leaves a remainder of 50
    // and is refused above.
    return v.setNumber(*h / 100);
  }
  case Picture::Date: {
    const QByteArray latin = text.toLatin1();
    const auto day = frame::parseDateText(
      std::string_view(latin.constData(), static_cast<std::size_t>(latin.size())));
    if (!day) return false;
    if (v.type() == Binding::Type::Text) {
      const std::string digits = frame::digitsFromDayNumber(*day);
      // The width is checked here because setText() would cut the digits silently and store a
      // different date.
      if (v.width() > 0 && digits.size() > v.width()) return false;
      return v.setText(QString::fromLatin1(digits.c_str()));
    }
    return v.setNumber(*day);
  }
  }
  return false;
}

}  // namespace rt
