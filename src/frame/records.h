#pragma once
// The record declarations: the catalogue record, the stars record and the working record, their
// byte layouts (the catalogue's declared once in catalogue_layout.h, the structs checked against
// it at compile time), the table descriptions the engine is given for them, and BUILDKEYS, which
// derives the four stored display keys.
//
// Names. Every declared name is the code's name, by one mechanical rule, so that grep finds it:
//   PREFIX:FIELD  ->  PREFIX.FIELD   a member of the record buffer or list row buffer named by the
//                                    prefix: MOV:TITLE is MOV.TITLE, ALL:POINTER is ALL.POINTER,
//                                    STR:STARS is STR.STARS. The table description keeps the
//                                    declared form ("MOV:TITLE"), since that is what the file holds.
//   FILE::USED    ->  FILE.USED      a member of the file's table-handle object (REELCABINET.USED).
//   ?CONTROL      ->  Window::CONTROL  a control-number constant of its window
//                                    (?FILMLIST is CatalogWindow::FILMLIST).
//   procedures and routines keep their upper-case names: BUILDKEYS(), OPENREELCABINET().
//   FIELD1..FIELD18, DEF1..DEF18, FC1..FC18 are also reachable by number: FIELD(n), DEF(n), FC(n).
//   The active-list references ACTQUEUE and ACT:POINTER, ACT:SORTKEY ... are pointers:
//   ACTQUEUE->get(k), *ACT.POINTER, *ACT.SORTKEY (lists.h).
//   LONG fields of records are Packed<LONG> (alignment 1); they read and assign like LONG.
// One exception: the stars list's row buffer is STARQ (its field STARQ.STAR), because its prefix
// STR is already the stars file's record buffer STR (STR.STARS, STR.TITLE, STR.DELETED).
// Our own names: CamelCase types (MovRecord), camelCase functions, snake_case files.

#include <cstddef>
#include <cstring>
#include <span>
#include <string_view>
#include <type_traits>

#include "frame/catalogue_layout.h"
#include "frame/types.h"
#include "store/table_description.h"

namespace frame {

// A group of a day number and a time (MOV:CREATED, MOV:CHANGED).
struct Stamp {
  Packed<LONG> DATE;
  Packed<LONG> TIME;
  friend bool operator==(const Stamp& a, const Stamp& b) {
    return a.DATE.get() == b.DATE.get() && a.TIME.get() == b.TIME.get();
  }
};

// Every member has alignment 1 (texts, packed decimals, Packed<LONG>), so the structs have no
// padding and their bytes are the stored record.
//
// The catalogue record and the working record share every field, offset and width; only field 8
// (VALUE) differs: packed decimal in the catalogue, LONG in the working record. The members are
// those of the declared layout (catalogue_layout.h), in its order.
template <typename ValueType>
struct CatalogueRecord {
  String<100> TITLE;        // title; a blank title counts as an empty entry
  String<80> CATEGORY;
  String<80> STAR1;
  String<15> REVIEW;        // review mark, free text
  String<80> STAR2;
  String<25> LENGTH;        // running length, free text
  String<80> STAR3;
  ValueType VALUE;
  String<50> LOCATION;
  String<50> COPYDATE;      // copyright date, free text
  String<50> CONDITION;
  String<50> CUSTOM1;       // first user-named field
  String<80> PRODUCER;
  String<50> CUSTOM2;       // second user-named field
  String<80> DIRECTOR;
  String<10> RATING;
  String<80> LENTTO;
  String<30> DATELENT;      // day number as decimal digits, left-aligned
  String<120> GRAPHICFILE;  // path of the picture file; blank for none
  BYTE DELETED;             // 0 live; 1 removed, replaced or not yet saved
  union {                   // when the record was added
    Stamp CREATED;
    struct {
      Packed<LONG> CREATEDDATE;
      Packed<LONG> CREATEDTIME;
    };
  };
  union {  // when this version was saved
    Stamp CHANGED;
    struct {
      Packed<LONG> CHANGEDDATE;
      Packed<LONG> CHANGEDTIME;
    };
  };
  String<80> STARKEY;     // display key of the first star
  String<80> STAR2KEY;
  String<80> STAR3KEY;
  String<50> TITLEKEY;    // display key of the title
  BYTE LISTBYSTARS;       // new entries store 0
  String<5000> CONTENTS;  // review and contents text
  String<8000> CAST;      // cast text

  CatalogueRecord() { clear(); }

  // Blanks every text, zeroes every number.
  void clear();

  std::span<std::byte, kCatalogueRecordLength> bytes() {
    return std::span<std::byte, kCatalogueRecordLength>(reinterpret_cast<std::byte*>(this),
                                                        kCatalogueRecordLength);
  }
  std::span<const std::byte, kCatalogueRecordLength> bytes() const {
    return std::span<const std::byte, kCatalogueRecordLength>(
      reinterpret_cast<const std::byte*>(this), kCatalogueRecordLength);
  }
  bool sameBytes(const CatalogueRecord& other) const {
    return std::memcmp(this, &other, sizeof *this) == 0;
  }
};

using MovRecord = CatalogueRecord<Decimal<7, 2>>;  // MOV:RECORD, file REELCABINET
using ChgRecord = CatalogueRecord<Packed<LONG>>;   // CHG:RECORD, file CHANGE (never opened)

// STR:RECORD of the stars file STARS.
struct StrRecord {
  String<80> STARS;   //   0 one star of an entry
  String<100> TITLE;  //  80 the entry's title
  BYTE DELETED;       // 180 0 for every record the program adds

  StrRecord() : DELETED(0) {}
  void clear() {
    STARS.clear();
    TITLE.clear();
    DELETED = 0;
  }
  std::span<std::byte, 181> bytes() {
    return std::span<std::byte, 181>(reinterpret_cast<std::byte*>(this), 181);
  }
};

// The byte-exact layouts: every member where the declared layout puts it, as wide as declared.
#define REEL_CHECK_FIELD(R, NAME)                                       \
  static_assert(offsetof(R, NAME) == catalogueField(#NAME).offset &&    \
                  sizeof(R::NAME) == catalogueField(#NAME).width,       \
                #R "." #NAME " differs from the declared layout")
#define REEL_CHECK_CATALOGUE_LAYOUT(R)                                                           \
  REEL_CHECK_FIELD(R, TITLE);                                                                    \
  REEL_CHECK_FIELD(R, CATEGORY);                                                                 \
  REEL_CHECK_FIELD(R, STAR1);                                                                    \
  REEL_CHECK_FIELD(R, REVIEW);                                                                   \
  REEL_CHECK_FIELD(R, STAR2);                                                                    \
  REEL_CHECK_FIELD(R, LENGTH);                                                                   \
  REEL_CHECK_FIELD(R, STAR3);                                                                    \
  REEL_CHECK_FIELD(R, VALUE);                                                                    \
  REEL_CHECK_FIELD(R, LOCATION);                                                                 \
  REEL_CHECK_FIELD(R, COPYDATE);                                                                 \
  REEL_CHECK_FIELD(R, CONDITION);                                                                \
  REEL_CHECK_FIELD(R, CUSTOM1);                                                                  \
  REEL_CHECK_FIELD(R, PRODUCER);                                                                 \
  REEL_CHECK_FIELD(R, CUSTOM2);                                                                  \
  REEL_CHECK_FIELD(R, DIRECTOR);                                                                 \
  REEL_CHECK_FIELD(R, RATING);                                                                   \
  REEL_CHECK_FIELD(R, LENTTO);                                                                   \
  REEL_CHECK_FIELD(R, DATELENT);                                                                 \
  REEL_CHECK_FIELD(R, GRAPHICFILE);                                                              \
  REEL_CHECK_FIELD(R, DELETED);                                                                  \
  REEL_CHECK_FIELD(R, CREATED);                                                                  \
  REEL_CHECK_FIELD(R, CREATEDDATE);                                                              \
  REEL_CHECK_FIELD(R, CREATEDTIME);                                                              \
  REEL_CHECK_FIELD(R, CHANGED);                                                                  \
  REEL_CHECK_FIELD(R, CHANGEDDATE);                                                              \
  REEL_CHECK_FIELD(R, CHANGEDTIME);                                                              \
  REEL_CHECK_FIELD(R, STARKEY);                                                                  \
  REEL_CHECK_FIELD(R, STAR2KEY);                                                                 \
  REEL_CHECK_FIELD(R, STAR3KEY);                                                                 \
  REEL_CHECK_FIELD(R, TITLEKEY);                                                                 \
  REEL_CHECK_FIELD(R, LISTBYSTARS);                                                              \
  REEL_CHECK_FIELD(R, CONTENTS);                                                                 \
  REEL_CHECK_FIELD(R, CAST);                                                                     \
  static_assert(sizeof(R) == kCatalogueRecordLength);                                            \
  static_assert(std::is_trivially_copyable_v<R> && std::is_standard_layout_v<R>)

REEL_CHECK_CATALOGUE_LAYOUT(MovRecord);
REEL_CHECK_CATALOGUE_LAYOUT(ChgRecord);
static_assert(kCatalogueLayout.size() == 33, "every field of the layout is checked above");
static_assert(sizeof(StrRecord) == 181);
static_assert(offsetof(StrRecord, STARS) == 0 && offsetof(StrRecord, TITLE) == 80 &&
              offsetof(StrRecord, DELETED) == 180);
static_assert(std::is_trivially_copyable_v<StrRecord>);
#undef REEL_CHECK_CATALOGUE_LAYOUT
#undef REEL_CHECK_FIELD

// Field ordinals of the catalogue record in its table description (groups count as fields),
// taken from the declared layout.
enum CatalogueField : std::uint16_t {
  kFieldTitle = catalogueFieldOrdinal("TITLE"),
  kFieldCategory = catalogueFieldOrdinal("CATEGORY"),
  kFieldStar1 = catalogueFieldOrdinal("STAR1"),
  kFieldReview = catalogueFieldOrdinal("REVIEW"),
  kFieldStar2 = catalogueFieldOrdinal("STAR2"),
  kFieldLength = catalogueFieldOrdinal("LENGTH"),
  kFieldStar3 = catalogueFieldOrdinal("STAR3"),
  kFieldValue = catalogueFieldOrdinal("VALUE"),
  kFieldLocation = catalogueFieldOrdinal("LOCATION"),
  kFieldCopyDate = catalogueFieldOrdinal("COPYDATE"),
  kFieldCondition = catalogueFieldOrdinal("CONDITION"),
  kFieldCustom1 = catalogueFieldOrdinal("CUSTOM1"),
  kFieldProducer = catalogueFieldOrdinal("PRODUCER"),
  kFieldCustom2 = catalogueFieldOrdinal("CUSTOM2"),
  kFieldDirector = catalogueFieldOrdinal("DIRECTOR"),
  kFieldRating = catalogueFieldOrdinal("RATING"),
  kFieldLentTo = catalogueFieldOrdinal("LENTTO"),
  kFieldDateLent = catalogueFieldOrdinal("DATELENT"),
  kFieldGraphicFile = catalogueFieldOrdinal("GRAPHICFILE"),
  kFieldDeleted = catalogueFieldOrdinal("DELETED"),
  kFieldCreated = catalogueFieldOrdinal("CREATED"),
  kFieldCreatedDate = catalogueFieldOrdinal("CREATEDDATE"),
  kFieldCreatedTime = catalogueFieldOrdinal("CREATEDTIME"),
  kFieldChanged = catalogueFieldOrdinal("CHANGED"),
  kFieldChangedDate = catalogueFieldOrdinal("CHANGEDDATE"),
  kFieldChangedTime = catalogueFieldOrdinal("CHANGEDTIME"),
  kFieldStarKey = catalogueFieldOrdinal("STARKEY"),
  kFieldStar2Key = catalogueFieldOrdinal("STAR2KEY"),
  kFieldStar3Key = catalogueFieldOrdinal("STAR3KEY"),
  kFieldTitleKey = catalogueFieldOrdinal("TITLEKEY"),
  kFieldListByStars = catalogueFieldOrdinal("LISTBYSTARS"),
  kFieldContents = catalogueFieldOrdinal("CONTENTS"),
  kFieldCast = catalogueFieldOrdinal("CAST"),
  kCatalogueFieldCount = kCatalogueLayout.size()
};

// The table description of the catalogue file REELCABINET: 33 field entries (two of them groups),
// no memos, 22 keys, record length 14422, table UNNAMED. `prefix` names the fields and keys
// ("MOV:TITLE", "MOV:TITLEKEYKEY"); the import declares the same layout under "IN".
store::TableDescription catalogueTableDescription(std::string_view prefix = "MOV");

// The table description of the stars file STARS: 3 fields, one key STR:STARKEY.
store::TableDescription starsTableDescription(std::string_view prefix = "STR");

// Fills the four display keys of `record` from its title and stars; touches no other field.
//   TITLEKEY = title (without trailing blanks) + " (" + first star (likewise) + ")", cut to 50;
//              built even when the first star is blank.
//   STARKEY  = blank when the first star is blank, else first star + " (" + title + ")", cut
//              to 80; STAR2KEY and STAR3KEY likewise from the second and third star.
void buildKeys(MovRecord& record);

// BUILDKEYS: buildKeys on the program's record buffer MOV.
void BUILDKEYS();

}  // namespace frame
