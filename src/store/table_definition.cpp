/*
 * Converts a table description to the byte stream stored as its definition and back, and decides
 * whether a stored definition agrees with a declared one. A declaration goes through
 * checkDeclaration before writeDefinition, which narrows counts to 16 bits without looking. Writer
 * and parser must keep the same field order and the same conditions for optional parts, as the
 * stream has no tags or lengths to recover by. A comparison parses both sides, so both have passed
 * through the same stored form. Going back to a description, group member counts and decimal
 * digits are worked out again, because the stream does not carry them.
 */
#include "store/table_definition.h"

#include <algorithm>
#include <string_view>

namespace store {

namespace {

// Takes the raw byte rather than the enumeration, as the parser asks about stored bytes that may
// match no enumerator. The answer decides whether the extra string part is present in the stream.
bool isStringType(std::uint8_t t) {
  return t == static_cast<std::uint8_t>(FieldType::String) ||
         t == static_cast<std::uint8_t>(FieldType::CString) ||
         t == static_cast<std::uint8_t>(FieldType::PString);
}

bool isDecimalType(std::uint8_t t) {
  return t == static_cast<std::uint8_t>(FieldType::Decimal) ||
         t == static_cast<std::uint8_t>(FieldType::PDecimal);
}

// An enumeration can hold a number that none of its names has; such a value matches no case and
// falls through to false.
bool isKnownType(FieldType t) {
  switch (t) {
  case FieldType::Byte:
  case FieldType::Short:
  case FieldType::UShort:
  case FieldType::Date:
  case FieldType::Time:
  case FieldType::Long:
  case FieldType::ULong:
  case FieldType::SReal:
  case FieldType::Real:
  case FieldType::Decimal:
  case FieldType::PDecimal:
  case FieldType::String:
  case FieldType::CString:
  case FieldType::PString:
  case FieldType::Group: return true;
  }
  return false;
}

constexpr std::uint16_t MemoBinaryLargeObject = 0x04;

// Builds the stream with 16-bit numbers low byte first: 1152 (0x0480) becomes 80 04. A text is its
// bytes and a closing zero; a leading zero marks the two special forms, 00 00 for an empty text
// and 00 01 for an absent one.
class StreamWriter {
public:
  void u8(std::uint8_t v) { bytes_.push_back(v); }
  void u16(std::uint16_t v) {
    bytes_.push_back(static_cast<std::uint8_t>(v & 0xFF));
    bytes_.push_back(static_cast<std::uint8_t>(v >> 8));
  }
  void text(const std::optional<std::string>& s) {
    if (!s) {
      u8(0);
      u8(1);
      return;
    }
    // A name cannot hold a zero byte: the stream ends it there (and one left empty is the
    // empty string).
    const std::string_view name(s->data(), std::min(s->find('\0'), s->size()));
    if (name.empty()) {
      u8(0);
      u8(0);
    } else {
      bytes_.insert(bytes_.end(), name.begin(), name.end());
      u8(0);
    }
  }
  std::vector<std::uint8_t> take() { return std::move(bytes_); }

private:
  std::vector<std::uint8_t> bytes_;
};

// Reads what StreamWriter wrote. A read past the end yields 0 and clears ok_, which is never set
// again, so a caller can read a run of values and test once afterwards. The bytes are not copied
// and must outlive the reader.
class StreamReader {
public:
  explicit StreamReader(std::span<const std::uint8_t> s) : s_(s) {}
  bool ok() const { return ok_; }
  std::uint8_t u8() {
    if (at_ >= s_.size()) {
      ok_ = false;
      return 0;
    }
    return s_[at_++];
  }
  std::uint16_t u16() {
    std::uint16_t lo = u8();
    std::uint16_t hi = u8();
    return static_cast<std::uint16_t>(lo | (hi << 8));
  }
  std::optional<std::string> text() {
    std::uint8_t first = u8();
    if (first == 0) {
      std::uint8_t second = u8();
      if (second == 0) return std::string();
      return std::nullopt;
    }
    // The byte already taken to tell the forms apart is the first character. A text lacking its
    // closing zero ends at the end of the stream, with ok_ cleared.
    std::string s(1, static_cast<char>(first));
    for (;;) {
      std::uint8_t b = u8();
      if (!ok_ || b == 0) break;
      s.push_back(static_cast<char>(b));
    }
    return s;
  }

private:
  std::span<const std::uint8_t> s_;
  std::size_t at_ = 0;
  bool ok_ = true;
};

}  // namespace

// Returns 0 when the declaration can be stored, else the error of the first test that fails: 47
// for sizes, counts and references out of range, 79 for a field type, 75 for groups nested too
// deeply. The type tests cover all fields before nesting is looked at, so 79 wins over 75.
int checkDeclaration(const TableDescription& table) {
  if (table.recordLength > MaxRecordLength || table.keys.size() > MaxKeys ||
      table.memos.size() > MaxMemos || table.fields.size() > 0xFFFF) {
    return 47;
  }
  for (const auto& f : table.fields) {
    if (!isKnownType(f.type)) return 79;
    if (f.type == FieldType::PDecimal && !f.overlay) return 79;
  }
  // Group nesting: the ends of the groups that enclose the current field.
  std::vector<std::size_t> open;
  for (std::size_t i = 0; i < table.fields.size(); ++i) {
    while (!open.empty() && open.back() <= i) open.pop_back();
    const auto& f = table.fields[i];
    if (f.type == FieldType::Group) {
      // The end is the index of the first field after the group: a group at index 3 with 2 members
      // ends at 6 and is popped on reaching field 6. The stack size is thus the depth, this group
      // included.
      open.push_back(i + 1 + f.groupMembers);
      if (open.size() > static_cast<std::size_t>(MaxGroupNesting)) return 75;
    }
  }
  for (const auto& f : table.fields) {
    // A field may end exactly at the record's end: offset 90 with size 10 fits a record of 100
    // bytes.
    if (static_cast<std::size_t>(f.offset) + f.size > table.recordLength) return 47;
  }
  for (const auto& k : table.keys) {
    if (k.components.size() > 0xFFFF) return 47;
    for (const auto& c : k.components) {
      if (c.field >= table.fields.size()) return 47;
    }
  }
  return 0;
}

// Writes version, record length and the counts of fields, memos and keys, then those lists in that
// order. REQUIRES: checkDeclaration gave 0; a count of 65537 would otherwise be written as 1.
std::vector<std::uint8_t> writeDefinition(const TableDescription& table) {
  StreamWriter w;
  bool largeObject = std::any_of(table.memos.begin(), table.memos.end(), [](const auto& m) {
    return (m.flags & MemoBinaryLargeObject) != 0;
  });
  // One memo flagged as a large object is enough to make the whole definition version 2.
  w.u16(largeObject ? 2 : 1);
  w.u16(table.recordLength);
  w.u16(static_cast<std::uint16_t>(table.fields.size()));
  w.u16(static_cast<std::uint16_t>(table.memos.size()));
  w.u16(static_cast<std::uint16_t>(table.keys.size()));
  for (std::size_t i = 0; i < table.fields.size(); ++i) {
    const auto& f = table.fields[i];
    const auto type = static_cast<std::uint8_t>(f.type);
    // Zero elements are stored as 1, which also keeps the divisions below from dividing by zero. A
    // string field of 60 bytes with 3 elements gets the length 20.
    const std::uint16_t elements = f.elements ? f.elements : 1;
    w.u8(type);
    w.u16(f.offset);
    w.text(f.name);
    w.u16(elements);
    w.u16(f.size);
    w.u16(f.overlay ? 1 : 0);
    w.u16(static_cast<std::uint16_t>(i));
    if (isDecimalType(type)) {
      w.u8(f.places);
      w.u8(static_cast<std::uint8_t>(f.size / elements));
    }
    if (isStringType(type)) {
      w.u16(static_cast<std::uint16_t>(f.size / elements));
      w.text(f.picture);
    }
  }
  for (const auto& m : table.memos) {
    // An empty external name of a memo is stored as absent. A key's is optional in the description
    // already, so there empty and absent stay distinct.
    w.text(m.externalName.empty() ? std::nullopt : std::optional<std::string>(m.externalName));
    w.text(m.label);
    w.u16(m.size);
    w.u16(m.flags);
  }
  for (const auto& k : table.keys) {
    w.text(k.externalName);
    w.text(k.label);
    w.u8(k.flags);
    w.u16(static_cast<std::uint16_t>(k.components.size()));
    for (const auto& c : k.components) {
      w.u16(c.field);
      w.u16(c.descending ? 1 : 0);
    }
  }
  return w.take();
}

// Cuts the stream into blocks of which only the last may be shorter: with 512-byte blocks, 1100
// bytes give 512, 512 and 76. An empty stream gives no block.
std::vector<std::vector<std::uint8_t>> definitionBlocks(std::span<const std::uint8_t> stream) {
  std::vector<std::vector<std::uint8_t>> blocks;
  for (std::size_t at = 0; at < stream.size(); at += DefinitionBlockSize) {
    std::size_t n = std::min(DefinitionBlockSize, stream.size() - at);
    blocks.emplace_back(stream.begin() + at, stream.begin() + at + n);
  }
  return blocks;
}

// Gives nothing when the stream ends too early. The values themselves are not judged here:
// version, types and component field numbers are passed on as read, and bytes after the last key
// are ignored.
std::optional<DefinitionImage> parseDefinition(std::span<const std::uint8_t> stream) {
  StreamReader r(stream);
  DefinitionImage d;
  d.version = r.u16();
  d.recordLength = r.u16();
  std::uint16_t fields = r.u16();
  std::uint16_t memos = r.u16();
  std::uint16_t keys = r.u16();
  if (!r.ok()) return std::nullopt;
  // Testing ok() in each round stops a short stream at once, instead of adding empty fields up to
  // a count as high as 65535.
  for (std::uint16_t i = 0; i < fields && r.ok(); ++i) {
    DefinitionImage::Field f;
    f.type = r.u8();
    f.offset = r.u16();
    f.name = r.text().value_or(std::string());
    f.elements = r.u16();
    f.size = r.u16();
    f.overlay = r.u16();
    f.ordinal = r.u16();
    if (isDecimalType(f.type)) {
      f.places = r.u8();
      f.elementSize = r.u8();
    }
    if (isStringType(f.type)) {
      f.stringLength = r.u16();
      f.picture = r.text().value_or(std::string());
    }
    d.fields.push_back(std::move(f));
  }
  for (std::uint16_t i = 0; i < memos && r.ok(); ++i) {
    DefinitionImage::Memo m;
    m.externalName = r.text();
    m.label = r.text();
    m.size = r.u16();
    m.flags = r.u16();
    d.memos.push_back(std::move(m));
  }
  for (std::uint16_t i = 0; i < keys && r.ok(); ++i) {
    DefinitionImage::Key k;
    k.externalName = r.text();
    k.label = r.text();
    k.flags = r.u8();
    std::uint16_t n = r.u16();
    for (std::uint16_t c = 0; c < n && r.ok(); ++c) {
      KeyComponent kc;
      kc.field = r.u16();
      kc.descending = r.u16() != 0;
      k.components.push_back(kc);
    }
    d.keys.push_back(std::move(k));
  }
  if (!r.ok()) return std::nullopt;
  return d;
}

namespace {

// The display picture, like the name, does not change how a record is stored.
bool sameField(const DefinitionImage::Field& a, const DefinitionImage::Field& b) {
  return a.type == b.type && a.offset == b.offset && a.elements == b.elements && a.size == b.size &&
         a.overlay == b.overlay && a.ordinal == b.ordinal && a.places == b.places &&
         a.elementSize == b.elementSize && a.stringLength == b.stringLength;
}

// A large object on either side makes the sizes irrelevant; otherwise only the size counts, not
// the names or flags.
bool sameMemo(const DefinitionImage::Memo& a, const DefinitionImage::Memo& b) {
  bool largeObject = (a.flags & MemoBinaryLargeObject) || (b.flags & MemoBinaryLargeObject);
  return largeObject || a.size == b.size;
}

// The primary flag may differ, all other flags must agree. Components are compared in order, so
// the same fields in another order make a different key.
bool sameKey(const DefinitionImage::Key& a, const DefinitionImage::Key& b) {
  if ((a.flags & ~KeyPrimary) != (b.flags & ~KeyPrimary)) return false;
  if (a.components.size() != b.components.size()) return false;
  for (std::size_t i = 0; i < a.components.size(); ++i) {
    if (a.components[i].field != b.components[i].field ||
        a.components[i].descending != b.components[i].descending) {
      return false;
    }
  }
  return true;
}

}  // namespace

int compareDefinition(std::span<const std::uint8_t> stored, const TableDescription& declared) {
  auto s = parseDefinition(stored);
  // Writing and parsing the declaration gives it the stored form, so that a field declared with 0
  // elements matches a stored 1.
  auto dStream = writeDefinition(declared);
  auto d = parseDefinition(dStream);
  if (!s || !d) return 47;
  // The version only says whether a memo is a large object, and memo flags may differ.
  if (s->version < 1 || s->version > 2) return 47;
  if (s->recordLength != d->recordLength || s->fields.size() != d->fields.size() ||
      s->memos.size() != d->memos.size() || s->keys.size() != d->keys.size()) {
    return 47;
  }
  for (std::size_t i = 0; i < s->fields.size(); ++i) {
    if (!sameField(s->fields[i], d->fields[i])) return 47;
  }
  for (std::size_t i = 0; i < s->memos.size(); ++i) {
    if (!sameMemo(s->memos[i], d->memos[i])) return 47;
  }
  for (std::size_t i = 0; i < s->keys.size(); ++i) {
    if (!sameKey(s->keys[i], d->keys[i])) return 47;
  }
  return 0;
}

TableDescription describeDefinition(const DefinitionImage& image) {
  TableDescription t;
  t.recordLength = image.recordLength;
  for (const auto& f : image.fields) {
    FieldDescription d;
    d.type = static_cast<FieldType>(f.type);
    d.offset = f.offset;
    d.size = f.size;
    d.elements = f.elements;
    d.name = f.name;
    d.picture = f.picture;
    d.places = f.places;
    // Two digits to a byte, less one: an element of 4 bytes gives 7 digits. Fields without an
    // element size get 0.
    d.digits = f.elementSize ? static_cast<std::uint8_t>(2 * f.elementSize - 1) : 0;
    d.overlay = f.overlay != 0;
    t.fields.push_back(std::move(d));
  }
  // Needs the complete field list, so it runs as a second pass. Members are the fields directly
  // following that lie wholly inside the group's bytes, those of nested groups included, which is
  // how checkDeclaration counts them.
  for (std::size_t i = 0; i < t.fields.size(); ++i) {
    if (t.fields[i].type != FieldType::Group) continue;
    const std::size_t begin = t.fields[i].offset;
    const std::size_t end = begin + t.fields[i].size;
    std::size_t j = i + 1;
    // For a group at offset 10 with size 20, fields at 10 (size 8) and 18 (size 12) are members
    // and one at 30 ends the run, giving 2. A field of size 0 at 30 would pass both range tests,
    // so the last condition keeps it out.
    while (j < t.fields.size() && t.fields[j].offset >= begin &&
           static_cast<std::size_t>(t.fields[j].offset) + t.fields[j].size <= end &&
           !(t.fields[j].size == 0 && t.fields[j].offset == end)) {
      ++j;
    }
    t.fields[i].groupMembers = static_cast<std::uint16_t>(j - i - 1);
  }
  for (const auto& m : image.memos) {
    MemoDescription d;
    d.externalName = m.externalName.value_or(std::string());
    d.label = m.label.value_or(std::string());
    d.size = m.size;
    d.flags = m.flags;
    t.memos.push_back(std::move(d));
  }
  for (const auto& k : image.keys) {
    KeyDescription d;
    // An absent label becomes an empty one, while the external name keeps the difference.
    d.label = k.label.value_or(std::string());
    d.externalName = k.externalName;
    d.flags = k.flags;
    d.components = k.components;
    t.keys.push_back(std::move(d));
  }
  return t;
}

}  // namespace store
