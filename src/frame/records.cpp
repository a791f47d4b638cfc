#include "frame/records.h"

#include <string>

#include "frame/program_state.h"

namespace frame {

template <typename ValueType>
void CatalogueRecord<ValueType>::clear() {
  std::memset(static_cast<void*>(this), ' ', sizeof *this);
  VALUE = ValueType{};
  DELETED = 0;
  CREATED = Stamp{};
  CHANGED = Stamp{};
  LISTBYSTARS = 0;
}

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
    FieldDescription& f =
      add(FieldType::Decimal, label, offset, static_cast<std::uint16_t>(digits / 2 + 1));
    f.digits = digits;
    f.places = places;
  }
  void group(std::string_view label, std::uint16_t offset, std::uint16_t size,
             std::uint16_t members) {
    add(FieldType::Group, label, offset, size).groupMembers = members;
  }

  void key(std::string_view label, std::uint8_t flags,
           std::initializer_list<std::uint16_t> fields) {
    KeyDescription k;
    k.label = name(label);
    k.flags = flags;
    for (std::uint16_t f : fields) k.components.push_back(KeyComponent{f, false});
    table_.keys.push_back(std::move(k));
  }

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
  std::string k(outer.trimmed());
  k += " (";
  k += inner.trimmed();
  k += ')';
  key.assign(k);
}

}  // namespace

store::TableDescription catalogueTableDescription(std::string_view prefix) {
  DescriptionBuilder b(prefix);
  b.text("TITLE", 0, 100);
  b.text("CATEGORY", 100, 80);
  b.text("STAR1", 180, 80);
  b.text("REVIEW", 260, 15);
  b.text("STAR2", 275, 80);
  b.text("LENGTH", 355, 25);
  b.text("STAR3", 380, 80);
  b.decimal("VALUE", 460, 7, 2);
  b.text("LOCATION", 464, 50);
  b.text("COPYDATE", 514, 50);
  b.text("CONDITION", 564, 50);
  b.text("CUSTOM1", 614, 50);
  b.text("PRODUCER", 664, 80);
  b.text("CUSTOM2", 744, 50);
  b.text("DIRECTOR", 794, 80);
  b.text("RATING", 874, 10);
  b.text("LENTTO", 884, 80);
  b.text("DATELENT", 964, 30);
  b.text("GRAPHICFILE", 994, 120);
  b.byte("DELETED", 1114);
  b.group("CREATED", 1115, 8, 2);
  b.longField("CREATEDDATE", 1115);
  b.longField("CREATEDTIME", 1119);
  b.group("CHANGED", 1123, 8, 2);
  b.longField("CHANGEDDATE", 1123);
  b.longField("CHANGEDTIME", 1127);
  b.text("STARKEY", 1131, 80);
  b.text("STAR2KEY", 1211, 80);
  b.text("STAR3KEY", 1291, 80);
  b.text("TITLEKEY", 1371, 50);
  b.byte("LISTBYSTARS", 1421);
  b.text("CONTENTS", 1422, 5000);
  b.text("CAST", 6422, 8000);

  b.key("CREATEDKEY", DUP, {kFieldCreatedDate, kFieldCreatedTime, kFieldDeleted});
  b.key("DELETEKEY", DUP | OPT | NOCASE, {kFieldDeleted});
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
  b.key("STARKEY", DUP | OPT | NOCASE, {0, 1});
  return b.take(static_cast<std::uint16_t>(sizeof(StrRecord)));
}

void buildKeys(MovRecord& record) {
  displayKey(record.TITLEKEY, record.TITLE, record.STAR1);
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
