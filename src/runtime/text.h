#pragma once
// The code page boundary of the windows: records and program variables hold Windows-1252 bytes,
// widgets hold QString. Every conversion between them goes through these functions.

#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace rt {

// Windows-1252 bytes as text, all of them (trailing blanks kept).
QString fromBytes(std::string_view win1252);
// Windows-1252 bytes as text without trailing blanks (what a control shows).
QString displayText(std::string_view win1252);
// Text as Windows-1252 bytes; nothing when it holds a character the code page lacks (the edit
// is then refused, never silently changed).
std::optional<std::string> toBytes(const QString& text);

// The money form of an amount in hundredths: "$12.50", "-$3.00"; "" for zero.
QString valueText(std::int64_t hundredths);
// Reads a typed amount ("12.5", "$12.50", " -3 "): hundredths, or nothing when malformed or
// beyond `maxDigits` digits. A blank text is zero.
std::optional<std::int64_t> parseValueText(const QString& text, int maxDigits = 7);

// A bound variable as a control shows it through its picture, and a typed text taken back into
// the variable. takeText() returns false, leaving the variable unchanged, when the text does not
// fit the picture (a malformed amount or date, a character outside the code page, a number out
// of the variable's range).
class Binding;
enum class Picture;
QString shownText(const Binding& variable, Picture picture);
bool takeText(const Binding& variable, Picture picture, const QString& text);

}  // namespace rt
