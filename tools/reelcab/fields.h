#pragma once
// The fields of a record as reelcab names, shows and takes them: the record's own field names in
// lower case without their prefix ("MOV:TITLE" is "title"), groups left out (their members are
// fields of their own). Texts are shown and taken as UTF-8 and stored in the record's code page
// (Windows-1252); a value is never cut to fit.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "store/table_description.h"

namespace reelcab {

struct Field {
  std::string name;  // "title"
  store::FieldType type = store::FieldType::String;
  std::size_t offset = 0;
  std::size_t size = 0;
  int digits = 0;  // DECIMAL
  int places = 0;  // DECIMAL
};

// The shown fields of a table description, in declaration order.
std::vector<Field> fieldsOf(const store::TableDescription& description);
const Field* findField(const std::vector<Field>& fields, std::string_view name);

using Bytes = std::span<std::uint8_t>;
using ConstBytes = std::span<const std::uint8_t>;

// The value as shown: a text without its trailing blanks in UTF-8 (a byte that the code page
// leaves undefined is shown as the control character of the same number, never refused), a
// decimal as "12.50", a number in decimal.
std::string showValue(const Field& field, ConstBytes record);
// The value as a JSON value: texts and decimals as strings, numbers as numbers.
std::string jsonValue(const Field& field, ConstBytes record);
// The same, written at `out`, which must have room for jsonValueMaxBytes(field) bytes (some past
// the value's end may be written over too); returns the value's end.
char* putJsonValue(char* out, const Field& field, ConstBytes record);
std::size_t jsonValueMaxBytes(const Field& field);

// Stores `text` into the field. Returns an empty string on success, otherwise the reason the
// value was refused (nothing is stored then).
std::string storeValue(const Field& field, std::string_view text, Bytes record);

// JSON string literal of UTF-8 text (quotes included).
std::string jsonString(std::string_view utf8);
// Writes the JSON string literal of text in the record's code page, jsonString(toUtf8(text)), in
// one pass over the text, at `out`, which must have room for six bytes a byte of text and ten
// more; returns its end.
char* putJsonText(char* out, std::string_view cp1252);

// A packed decimal field as text ("12.50"), read by the engine's one rule (damaged bytes
// included, store/packed_decimal.h).
std::string decimalText(ConstBytes packed, int places);
// Reads a number as the window does ("-3", "1,234.56", frame::parseScaledDecimal) into `packed`
// (digits / 2 + 1 bytes). Refuses more places than declared, more integer digits than fit, and
// anything that is not such a number.
bool parseDecimal(std::string_view text, int digits, int places, Bytes packed);

// The record's code page <-> UTF-8, byte for byte and lossless for every defined character.
std::string toUtf8(std::string_view cp1252);
// Returns nothing when `utf8` is not valid UTF-8 or holds a character the code page lacks;
// `bad` then names the first such character.
std::optional<std::string> fromUtf8(std::string_view utf8, std::string* bad = nullptr);

// Display width of UTF-8 text (one column per character).
std::size_t displayWidth(std::string_view utf8);
// The text without the blanks at its end.
std::string_view withoutTrailingBlanks(std::string_view text);

}  // namespace reelcab
