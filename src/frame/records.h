#pragma once
// The record declarations: the catalogue record, the stars record and the working record, their
// byte layouts (checked at compile time against the declared offsets), the table descriptions the
// engine is given for them, and BUILDKEYS, which derives the four stored display keys.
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
// (VALUE) differs: packed decimal in the catalogue, LONG in the working record.
template <typename ValueType>
struct CatalogueRecord {
  String<100> TITLE;        //   0  title; a blank title counts as an empty entry
  String<80> CATEGORY;      // 100
  String<80> STAR1;         // 180
  String<15> REVIEW;        // 260  review mark, free text
  String<80> STAR2;         // 275
  String<25> LENGTH;        // 355  running length, free text
  String<80> STAR3;         // 380
  ValueType VALUE;          // 460
  String<50> LOCATION;      // 464
  String<50> COPYDATE;      // 514  copyright date, free text
  String<50> CONDITION;     // 564
  String<50> CUSTOM1;       // 614  first user-named field
  String<80> PRODUCER;      // 664
  String<50> CUSTOM2;       // 744  second user-named field
  String<80> DIRECTOR;      // 794
  String<10> RATING;        // 874
  String<80> LENTTO;        // 884
  String<30> DATELENT;      // 964  day number as decimal digits, left-aligned
  String<120> GRAPHICFILE;  // 994  path of the picture file; blank for none
  BYTE DELETED;             // 1114 0 live; 1 removed, replaced or not yet saved
  union {                   // 1115 when the record was added
    Stamp CREATED;
    struct {
      Packed<LONG> CREATEDDATE;  // 1115
      Packed<LONG> CREATEDTIME;  // 1119
    };
  };
  union {  // 1123 when this version was saved
    Stamp CHANGED;
    struct {
      Packed<LONG> CHANGEDDATE;  // 1123
      Packed<LONG> CHANGEDTIME;  // 1127
    };
  };
  String<80> STARKEY;     // 1131 display key of the first star
  String<80> STAR2KEY;    // 1211
  String<80> STAR3KEY;    // 1291
  String<50> TITLEKEY;    // 1371 display key of the title
  BYTE LISTBYSTARS;       // 1421 new entries store 0
  String<5000> CONTENTS;  // 1422 review and contents text
  String<8000> CAST;      // 6422 cast text

  CatalogueRecord() { clear(); }

  // Blanks every text, zeroes every number.
  void clear();

  std::span<std::byte, 14422> bytes() {
    return std::span<std::byte, 14422>(reinterpret_cast<std::byte*>(this), 14422);
  }
  std::span<const std::byte, 14422> bytes() const {
    return std::span<const std::byte, 14422>(reinterpret_cast<const std::byte*>(this), 14422);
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

// The byte-exact layouts.
#define REEL_CHECK_CATALOGUE_LAYOUT(R)                                                 \
  static_assert(sizeof(R) == 14422);                                                   \
  static_assert(offsetof(R, TITLE) == 0 && offsetof(R, CATEGORY) == 100);              \
  static_assert(offsetof(R, STAR1) == 180 && offsetof(R, REVIEW) == 260);              \
  static_assert(offsetof(R, STAR2) == 275 && offsetof(R, LENGTH) == 355);              \
  static_assert(offsetof(R, STAR3) == 380 && offsetof(R, VALUE) == 460);               \
  static_assert(offsetof(R, LOCATION) == 464 && offsetof(R, COPYDATE) == 514);         \
  static_assert(offsetof(R, CONDITION) == 564 && offsetof(R, CUSTOM1) == 614);         \
  static_assert(offsetof(R, PRODUCER) == 664 && offsetof(R, CUSTOM2) == 744);          \
  static_assert(offsetof(R, DIRECTOR) == 794 && offsetof(R, RATING) == 874);           \
  static_assert(offsetof(R, LENTTO) == 884 && offsetof(R, DATELENT) == 964);           \
  static_assert(offsetof(R, GRAPHICFILE) == 994 && offsetof(R, DELETED) == 1114);      \
  static_assert(offsetof(R, CREATED) == 1115 && offsetof(R, CREATEDDATE) == 1115);     \
  static_assert(offsetof(R, CREATEDTIME) == 1119 && offsetof(R, CHANGED) == 1123);     \
  static_assert(offsetof(R, CHANGEDDATE) == 1123 && offsetof(R, CHANGEDTIME) == 1127); \
  static_assert(offsetof(R, STARKEY) == 1131 && offsetof(R, STAR2KEY) == 1211);        \
  static_assert(offsetof(R, STAR3KEY) == 1291 && offsetof(R, TITLEKEY) == 1371);       \
  static_assert(offsetof(R, LISTBYSTARS) == 1421 && offsetof(R, CONTENTS) == 1422);    \
  static_assert(offsetof(R, CAST) == 6422);                                            \
  static_assert(std::is_trivially_copyable_v<R> && std::is_standard_layout_v<R>)

REEL_CHECK_CATALOGUE_LAYOUT(MovRecord);
REEL_CHECK_CATALOGUE_LAYOUT(ChgRecord);
static_assert(sizeof(StrRecord) == 181);
static_assert(offsetof(StrRecord, STARS) == 0 && offsetof(StrRecord, TITLE) == 80 &&
              offsetof(StrRecord, DELETED) == 180);
static_assert(std::is_trivially_copyable_v<StrRecord>);
#undef REEL_CHECK_CATALOGUE_LAYOUT

// Field ordinals of the catalogue record in its table description (groups count as fields).
enum CatalogueField : std::uint16_t {
  kFieldTitle = 0,
  kFieldCategory,
  kFieldStar1,
  kFieldReview,
  kFieldStar2,
  kFieldLength,
  kFieldStar3,
  kFieldValue,
  kFieldLocation,
  kFieldCopyDate,
  kFieldCondition,
  kFieldCustom1,
  kFieldProducer,
  kFieldCustom2,
  kFieldDirector,
  kFieldRating,
  kFieldLentTo,
  kFieldDateLent,
  kFieldGraphicFile,
  kFieldDeleted,
  kFieldCreated,
  kFieldCreatedDate,
  kFieldCreatedTime,
  kFieldChanged,
  kFieldChangedDate,
  kFieldChangedTime,
  kFieldStarKey,
  kFieldStar2Key,
  kFieldStar3Key,
  kFieldTitleKey,
  kFieldListByStars,
  kFieldContents,
  kFieldCast,
  kCatalogueFieldCount
};
static_assert(kCatalogueFieldCount == 33);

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
