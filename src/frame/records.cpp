/*
 * Supplies the parts of the record declarations that need code: blanking a catalogue record,
 * describing the catalogue and stars tables to the storage engine, and deriving the stored display
 * keys. Both descriptions go through one builder, which collects fields first, then keys that
 * refer to those fields by position, and finally hands the table over. Field order is therefore
 * part of the contract between the layout, the ordinals and the keys. Display keys are ordinary
 * stored text, so they follow a changed title or star only when they are built again.
 */
#include "frame/records.h"

#include <string>

#include "frame/program_state.h"

namespace frame {

template <typename ValueType>
void CatalogueRecord<ValueType>::clear() {
  // The blank fill must come first. It also puts 0x20 into the number bytes, so DELETED would read
  // 32 without the assignments that follow.
  std::memset(static_cast<void*>(this), ' ', sizeof *this);
  VALUE = ValueType{};
  DELETED = 0;
  CREATED = Stamp{};
  CHANGED = Stamp{};
  LISTBYSTARS = 0;
}

// The body of clear() is visible only in this source file, so each value type in use needs its
// instantiation here or linking fails.
template struct CatalogueRecord<Decimal<7, 2>>;
template struct CatalogueRecord<Packed<LONG>>;

namespace {

using store::FieldDescription;
using store::FieldType;
using store::KeyComponent;
using store::KeyDescription;

class DescriptionBuilder {
public:
  explicit DescriptionBuilder(std::string_view prefix) : prefix_(prefix) {}

  void text(std::string_view label, std::uint16_t offset, std::uint16_t width) {
    add(FieldType::String, label, offset, width);
  }
  void byte(std::string_view label, std::uint16_t offset) {
    add(FieldType::Byte, label, offset, 1);
  }
  void longField(std::string_view label, std::uint16_t offset) {
    add(FieldType::Long, label, offset, 4);
  }
  void decimal(std::string_view label, std::uint16_t offset, std::uint8_t digits,
               std::uint8_t places) {
    // Packed decimals hold two digits per byte plus a sign half-byte: 7 digits give 7 / 2 + 1 = 4
    // bytes.
    FieldDescription& f =
      add(FieldType::Decimal, label, offset, static_cast<std::uint16_t>(digits / 2 + 1));
    f.digits = digits;
    f.places = places;
  }
  void group(std::string_view label, std::uint16_t offset, std::uint16_t size,
             std::uint16_t members) {
    add(FieldType::Group, label, offset, size).groupMembers = members;
  }
  // Every field of a declared layout, in its order.
  template <std::size_t N>
  void fields(const std::array<FieldLayout, N>& layout) {
    // Keeping the layout's order makes each position equal the ordinal that the kField constants
    // carry.
    for (const FieldLayout& f : layout) {
      FieldDescription& d = add(f.type, f.name, f.offset, f.width);
      d.digits = f.digits;
      d.places = f.places;
      d.groupMembers = f.members;
    }
  }

  // `fields` holds zero-based positions in the order the fields were added, the most significant
  // first; an empty list gives a key without fixed components.
  void key(std::string_view label, std::uint8_t flags,
           std::initializer_list<std::uint16_t> fields) {
    KeyDescription k;
    k.label = name(label);
    k.flags = flags;
    for (std::uint16_t f : fields) k.components.push_back(KeyComponent{f, false});
    table_.keys.push_back(std::move(k));
  }

  // Call this last: it moves the collected table out of the builder.
  store::TableDescription take(std::uint16_t recordLength) {
    table_.recordLength = recordLength;
    return std::move(table_);
  }

private:
  std::string name(std::string_view label) const {
    std::string n(prefix_);
    n += ':';
    n += label;
    return n;
  }
  // Use the returned reference before the next add, which may move the stored fields.
  FieldDescription& add(FieldType type, std::string_view label, std::uint16_t offset,
                        std::uint16_t size) {
    FieldDescription f;
    f.type = type;
    f.offset = offset;
    f.size = size;
    f.elements = 1;
    f.name = name(label);
    table_.fields.push_back(std::move(f));
    return table_.fields.back();
  }

  std::string prefix_;
  store::TableDescription table_;
};

constexpr std::uint8_t DUP = store::KeyDuplicates;
constexpr std::uint8_t OPT = store::KeyOptional;
constexpr std::uint8_t NOCASE = store::KeyNoCase;
constexpr std::uint8_t INDEX = store::KeyIndex | store::KeyDynamic;  // built on demand

// Appends " (" + inner + ")" after `outer`, both without trailing blanks, into `key`.
template <std::size_t N, std::size_t A, std::size_t B>
void displayKey(String<N>& key, const String<A>& outer, const String<B>& inner) {
  // Joined at full length first, so only the final assign cuts to N. A blank `inner` leaves empty
  // parentheses: "Heat ()".
  std::string k(outer.trimmed());
  k += " (";
  k += inner.trimmed();
  k += ')';
  key.assign(k);
}

}  // namespace

store::TableDescription catalogueTableDescription(std::string_view prefix) {
  DescriptionBuilder b(prefix);
  b.fields(kCatalogueLayout);

  b.key("CREATEDKEY", DUP, {kFieldCreatedDate, kFieldCreatedTime, kFieldDeleted});
  b.key("DELETEKEY", DUP | OPT | NOCASE, {kFieldDeleted});
  // This key and STARSKEYKEY name no components, unlike the others, whose order is fixed here.
  b.key("STARSKEY", INDEX | DUP | OPT | NOCASE, {});
  b.key("LENTTOKEY", DUP | OPT | NOCASE, {kFieldLentTo, kFieldDateLent});
  b.key("DATELENTKEY", DUP | OPT | NOCASE, {kFieldDateLent, kFieldLentTo});
  b.key("STARSKEYKEY", INDEX | DUP | OPT | NOCASE, {});
  b.key("TITLEKEYKEY", DUP | OPT | NOCASE, {kFieldTitle, kFieldCategory, kFieldStar1});
  b.key("STAR1KEY", DUP | OPT | NOCASE, {kFieldStar1, kFieldTitle, kFieldCategory});
  b.key("STAR2K", DUP | OPT | NOCASE, {kFieldStar2, kFieldTitle, kFieldCategory});
  b.key("STAR3K", DUP | OPT | NOCASE, {kFieldStar3, kFieldTitle, kFieldCategory});
  b.key("COPYDATEKEY", DUP | OPT | NOCASE, {kFieldCopyDate, kFieldTitle});
  b.key("CATEGORYKEY", DUP | OPT | NOCASE, {kFieldCategory, kFieldTitle});
  b.key("REVIEWKEY", DUP | OPT | NOCASE, {kFieldReview, kFieldTitle});
  b.key("CUSTOM2KEY", DUP | OPT | NOCASE, {kFieldCustom2, kFieldTitle});
  b.key("LENTHKEY", DUP | OPT | NOCASE, {kFieldLength, kFieldTitle});
  b.key("PRODUCERKEY", DUP | OPT | NOCASE, {kFieldProducer, kFieldTitle});
  b.key("CONDITIONKEY", DUP | OPT | NOCASE, {kFieldCondition, kFieldTitle});
  b.key("LOCATIONKEY", DUP | OPT | NOCASE, {kFieldLocation, kFieldTitle});
  b.key("CUSTOM1KEY", DUP | OPT | NOCASE, {kFieldCustom1, kFieldTitle});
  b.key("DIRECTORKEY", DUP | OPT | NOCASE, {kFieldDirector, kFieldTitle});
  b.key("RATINGKEY", DUP | OPT | NOCASE, {kFieldRating, kFieldTitle});
  b.key("VALUEKEY", DUP | OPT | NOCASE, {kFieldValue, kFieldTitle});
  return b.take(static_cast<std::uint16_t>(sizeof(MovRecord)));
}

store::TableDescription starsTableDescription(std::string_view prefix) {
  DescriptionBuilder b(prefix);
  b.text("STARS", 0, 80);
  b.text("TITLE", 80, 100);
  b.byte("DELETED", 180);
  // 0 and 1 are STARS and TITLE by the order of the calls above; adding a field before them would
  // shift both.
  b.key("STARKEY", DUP | OPT | NOCASE, {0, 1});
  return b.take(static_cast<std::uint16_t>(sizeof(StrRecord)));
}

void buildKeys(MovRecord& record) {
  // With a title of 50 or more characters the cut at 50 drops the star entirely.
  displayKey(record.TITLEKEY, record.TITLE, record.STAR1);
  // Without the blank test, a missing star would give a key such as " (Heat)" instead of a blank
  // one.
  const auto starKey = [&record](String<80>& key, const String<80>& star) {
    if (star.blank())
      key.clear();
    else
      displayKey(key, star, record.TITLE);
  };
  starKey(record.STARKEY, record.STAR1);
  starKey(record.STAR2KEY, record.STAR2);
  starKey(record.STAR3KEY, record.STAR3);
}

void BUILDKEYS() { buildKeys(MOV); }

}  // namespace frame
