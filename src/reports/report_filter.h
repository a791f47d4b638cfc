#pragma once
// The filter of a report's record set: an expression kept as text, read once when the run sets
// it, and asked of every record the set delivers.
//
//   expression  :=  or
//   or          :=  and { OR and }
//   and         :=  not { AND not }
//   not         :=  NOT not | comparison
//   comparison  :=  operand [ ( = | <> | < | > | <= | >= ) operand ]
//   operand     :=  'text' ('' inside for a quote) | number | name | UPPER( or ) | ( or )
//
// Names are the fields of the records made known to the filter (MOV:Deleted, MOV:TITLE, ...;
// letters compare without case) and the texts made known for the run (RangeLow, RangeHigh).
// A comparison of two texts compares their bytes as unsigned numbers, trailing blanks ignored;
// when either side is a number both are compared as numbers, a text taken by its leading number
// (so '' is 0 and "MOV:VALUE <> ''" means a value other than zero). A lone operand is true when
// it is a number other than 0 or a text that is not blank. UPPER gives the text in capitals
// (Windows-1252 letters); a number made text is written as numberText() gives it.
//
//   reports::FilterNames names;
//   names.addRecord(frame::catalogueTableDescription(), &frame::MOV);
//   names.addText("RangeLow", [] { return frame::RANGELOW.str(); });
//   std::string why;
//   auto filter = reports::Filter::compile("MOV:Deleted = 0 AND MOV:CATEGORY <> ''", names, &why);
//   if (!filter) ...              // unreadable: the run shows warning 36 and reads unfiltered
//   if (filter->matches()) ...    // for the record now in the buffer

#include "store/table_description.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace reports {

// The text a number takes in a filter (the value field as "plain decimal text"): digits with a
// point and the places of its field, without leading zeros ("12.50", "0.00", "-3.00", "7").
std::string numberText(std::int64_t scaled, int places);

class FilterNames {
public:
  // The fields of a record: names as the description gives them ("MOV:DELETED"), read from
  // `buffer` (description.recordLength bytes, alive while the names are used).
  void addRecord(const store::TableDescription& description, const void* buffer);
  // A text made known by name for the run.
  void addText(std::string name, std::function<std::string()> read);
  void clear();

  struct Name {
    std::string upperName;
    const store::FieldDescription* field = nullptr;  // a record field
    const unsigned char* buffer = nullptr;
    std::function<std::string()> text;  // a run text
  };
  const Name* find(std::string_view name) const;

private:
  std::vector<Name> names_;
};

class Filter {
public:
  // Reads an expression; nothing, with the reason in `failure`, when it cannot be read (an
  // unknown name, a missing operand or parenthesis, an unterminated text). A blank expression
  // passes every record.
  static std::optional<Filter> compile(std::string_view expression, const FilterNames& names,
                                       std::string* failure = nullptr);
  bool matches() const;

  struct Node;
  Filter(Filter&&) noexcept;
  Filter& operator=(Filter&&) noexcept;
  ~Filter();

private:
  Filter();
  std::unique_ptr<Node> root_;
};

}  // namespace reports
