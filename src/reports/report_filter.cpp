/*
 * Compiles a report's filter expression into a tree of nodes and evaluates that tree against the
 * current record. FilterNames maps names to record fields or to functions that supply text; the
 * parser resolves each name while compiling and copies its entry into the node. Field values are
 * then read from the record buffer at each match, so one compiled filter serves all records loaded
 * into that buffer. Values are numbers or texts and are converted where an operator needs the
 * other kind. An empty filter has no tree and matches everything.
 */
#include "reports/report_filter.h"

#include "frame/types.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace reports {

// `scaled` is the value times ten to the power of `places`: 1250 with 2 places stands for 12.50.
std::string numberText(std::int64_t scaled, int places) {
  return frame::formatScaledDecimal(scaled, places);
}

namespace {

// Works on Windows-1252 bytes without using the locale. Accented letters lie 32 apart like the
// ASCII ones, so 0xE9 becomes 0xC9; 0xF7 is left out because it is the division sign, not a
// letter.
std::string upper(std::string_view text) {
  std::string out(text);
  for (char& ch : out) {
    const auto b = static_cast<unsigned char>(ch);
    if (b >= 'a' && b <= 'z')
      ch = static_cast<char>(b - 32);
    else if ((b >= 0xE0 && b <= 0xFE && b != 0xF7))  // Windows-1252 accented small letters
      ch = static_cast<char>(b - 32);
    else if (b == 0x9A || b == 0x9C || b == 0x9E)  // s, oe, z with caron / ligature
      ch = static_cast<char>(b - 16);
    else if (b == 0xFF)
      ch = static_cast<char>(0x9F);
  }
  return out;
}

// The colon counts as part of a name, so MOV:TITLE is read as one word.
bool nameChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == ':';
}

struct Value {
  bool isNumber = false;
  double number = 0;
  std::string text;

  // This is what lets a number be compared with '': the empty text counts as 0, so MOV:VALUE <> ''
  // holds for any value other than 0. "12abc" counts as 12.
  double asNumber() const {
    if (isNumber) return number;
    // A text counts by its leading number; none is 0.
    std::string t(frame::trimRight(text));
    const char* s = t.c_str();
    while (*s == ' ') ++s;
    char* end = nullptr;
    const double v = std::strtod(s, &end);
    return end == s || !std::isfinite(v) ? 0 : v;
  }
  std::string asText() const {
    if (!isNumber) return text;
    // Numbers made text: whole numbers as digits, others with two places.
    if (number == std::floor(number) && std::fabs(number) < 1e15)
      return std::to_string(static_cast<long long>(number));
    return numberText(std::llround(number * 100), 2);
  }
  // A number is true when it is not 0, a text when it is not blank, so the text '0' is true while
  // the number 0 is false.
  bool truth() const { return isNumber ? number != 0 : !frame::isBlank(text); }
};

// The lowest byte comes first. The bytes FE FF make 65534 unsigned; when signed, the set top bit
// fills the upper bytes with ones and gives -2.
std::int64_t readInt(const unsigned char* p, int bytes, bool isSigned) {
  std::uint64_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | p[i];
  if (isSigned && bytes < 8 && (v >> (bytes * 8 - 1)) & 1) v |= ~std::uint64_t{0} << (bytes * 8);
  return static_cast<std::int64_t>(v);
}

// Reads the buffer as it is at the time of the call. Dates and times come out as plain numbers, so
// an unset one stored as 0 compares equal to ''.
Value readField(const FilterNames::Name& name) {
  const store::FieldDescription& f = *name.field;
  const unsigned char* p = name.buffer + f.offset;
  Value v;
  switch (f.type) {
  case store::FieldType::Byte: v = {true, double(p[0]), {}}; break;
  case store::FieldType::Short: v = {true, double(readInt(p, 2, true)), {}}; break;
  case store::FieldType::UShort: v = {true, double(readInt(p, 2, false)), {}}; break;
  case store::FieldType::Date:
  case store::FieldType::Time:
  case store::FieldType::Long: v = {true, double(readInt(p, 4, true)), {}}; break;
  case store::FieldType::ULong: v = {true, double(readInt(p, 4, false)), {}}; break;
  case store::FieldType::SReal: {
    float x;
    std::memcpy(&x, p, 4);
    v = {true, double(x), {}};
    break;
  }
  case store::FieldType::Real: {
    double x;
    std::memcpy(&x, p, 8);
    v = {true, x, {}};
    break;
  }
  case store::FieldType::Decimal:
  case store::FieldType::PDecimal: {
    // Sign half-byte (0xF negative), then the digits, most significant first.
    std::int64_t scaled = 0;
    // Starts at 1 because half-byte 0 is the sign; odd positions are the low half of a byte. With
    // 2 places, the bytes 01 23 give the digits 1, 2, 3, so 123 scaled, or 1.23. A half-byte above
    // 9 counts as 0.
    for (int i = 1; i < f.size * 2; ++i) {
      const int nibble = (i % 2 == 0) ? (p[i / 2] >> 4) : (p[i / 2] & 0x0F);
      scaled = scaled * 10 + (nibble <= 9 ? nibble : 0);
    }
    if ((p[0] >> 4) == 0x0F) scaled = -scaled;
    v = {true, double(scaled) / std::pow(10.0, f.places), {}};
    // The value keeps its decimal text for UPPER() and text comparisons.
    v.text = numberText(scaled, f.places);
    return v;
  }
  default: {  // texts and groups
    std::size_t n = f.size;
    // A CString ends at its zero byte; other texts are taken at full field length, padding
    // included.
    if (f.type == store::FieldType::CString) n = strnlen(reinterpret_cast<const char*>(p), n);
    v.text.assign(reinterpret_cast<const char*>(p), n);
    break;
  }
  }
  return v;
}

}  // namespace

// --- names ---------------------------------------------------------------------------------------

void FilterNames::addRecord(const store::TableDescription& description, const void* buffer) {
  for (const store::FieldDescription& f : description.fields)
    names_.push_back({upper(f.name), &f, static_cast<const unsigned char*>(buffer), {}});
}

// `read` is called each time the name is evaluated, so its text may change from entry to entry.
void FilterNames::addText(std::string name, std::function<std::string()> read) {
  names_.push_back({upper(name), nullptr, nullptr, std::move(read)});
}

// Filters already compiled are not affected, since their nodes hold copies of the entries.
void FilterNames::clear() { names_.clear(); }

// Letter case does not matter. The pointer leads into the list itself, so copy the entry before
// names are added or cleared; null means the name is unknown.
const FilterNames::Name* FilterNames::find(std::string_view name) const {
  const std::string u = upper(name);
  // The run's names are looked at last-in first, so a run may shadow a field.
  for (auto it = names_.rbegin(); it != names_.rend(); ++it)
    if (it->upperName == u) return &*it;
  return nullptr;
}

// --- the expression --------------------------------------------------------------------------------

struct Filter::Node {
  enum class Kind { Text, Number, Name, Upper, Compare, And, Or, Not } kind = Kind::Text;
  std::string op;  // Compare
  Value literal;
  FilterNames::Name name;  // a copy: the filter outlives no names but keeps its own reader
  // Compare, And and Or use both sides; Not and Upper use only `left`; the other kinds are leaves
  // with neither.
  std::unique_ptr<Node> left, right;

  // Evaluates the children first and returns logical results as the numbers 1 and 0, so they can
  // be operands in turn.
  Value eval() const {
    switch (kind) {
    case Kind::Text:
    case Kind::Number: return literal;
    case Kind::Name:
      if (name.field) return readField(name);
      return Value{false, 0, name.text ? name.text() : std::string()};
    case Kind::Upper: return Value{false, 0, upper(left->eval().asText())};
    case Kind::Not: return Value{true, left->eval().truth() ? 0.0 : 1.0, {}};
    // The right side is not evaluated when the left one already decides the result; the same goes
    // for Or.
    case Kind::And: return Value{true, left->eval().truth() && right->eval().truth() ? 1.0 : 0.0, {}};
    case Kind::Or: return Value{true, left->eval().truth() || right->eval().truth() ? 1.0 : 0.0, {}};
    case Kind::Compare: {
      const Value a = left->eval();
      const Value b = right->eval();
      int c;
      // One number is enough to make the comparison numeric; only two texts are compared as texts.
      if (a.isNumber || b.isNumber) {
        const double x = a.asNumber(), y = b.asNumber();
        c = x < y ? -1 : (x > y ? 1 : 0);
      } else {
        const auto order = frame::comparePadded(a.text, b.text);
        c = order < 0 ? -1 : (order > 0 ? 1 : 0);
      }
      bool r = false;
      if (op == "=") r = c == 0;
      else if (op == "<>") r = c != 0;
      else if (op == "<") r = c < 0;
      else if (op == ">") r = c > 0;
      else if (op == "<=") r = c <= 0;
      else if (op == ">=") r = c >= 0;
      return Value{true, r ? 1.0 : 0.0, {}};
    }
    }
    return {};
  }
};

namespace {

// Recursive descent with one method per level of precedence, loosest first: OR, AND, NOT,
// comparison, operand. NOT A = 1 AND B = 2 therefore means (NOT (A = 1)) AND (B = 2). A null node
// means failure and is passed up unchanged.
class Parser {
public:
  Parser(std::string_view text, const FilterNames& names) : s_(text), names_(names) {}

  std::unique_ptr<Filter::Node> parse(std::string& failure) {
    auto node = parseOr();
    skip();
    // Anything left after a complete expression is an error. Comparisons do not chain, so "1 = 1 =
    // 2" stops at the second "=", position 7.
    if (node && pos_ < s_.size()) fail("unexpected \"" + std::string(s_.substr(pos_, 10)) + "\"");
    if (!failure_.empty()) {
      failure = failure_;
      return nullptr;
    }
    return node;
  }

private:
  using Node = Filter::Node;
  std::string_view s_;
  const FilterNames& names_;
  std::size_t pos_ = 0;
  std::string failure_;
  // Limits recursion so that a deeply nested expression fails with a message instead of exhausting
  // the stack. The whole expression counts as one level, so 99 nested parentheses pass and 100 do
  // not.
  int depth_ = 0;

  std::unique_ptr<Node> fail(std::string why) {
    // Only the first reason is kept. The innermost method fails first, so its exact message is not
    // replaced by the general one of its callers.
    if (failure_.empty()) failure_ = why + " at position " + std::to_string(pos_ + 1);
    return nullptr;
  }
  void skip() {
    while (pos_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[pos_]))) ++pos_;
  }
  // The keyword at the position (a whole word, any case), consumed when it matches.
  bool keyword(std::string_view word) {
    skip();
    if (s_.size() - pos_ < word.size()) return false;
    // The text is put in capitals before comparing, so `word` must be given in capitals.
    if (upper(s_.substr(pos_, word.size())) != word) return false;
    const std::size_t after = pos_ + word.size();
    // Keeps a name that merely begins with a keyword, such as ORDER, from being read as OR.
    if (after < s_.size() && nameChar(s_[after])) return false;
    pos_ = after;
    return true;
  }
  static std::unique_ptr<Node> join(Node::Kind kind, std::unique_ptr<Node> a, std::unique_ptr<Node> b,
                                    std::string op = {}) {
    auto n = std::make_unique<Node>();
    n->kind = kind;
    n->op = std::move(op);
    n->left = std::move(a);
    n->right = std::move(b);
    return n;
  }

  std::unique_ptr<Node> parseOr() {
    if (++depth_ > 100) return fail("expression nested too deeply");
    auto left = parseAnd();
    // Each further operand takes the tree so far as its left side, so A OR B OR C groups as (A OR
    // B) OR C.
    while (left && keyword("OR")) {
      auto right = parseAnd();
      if (!right) return fail("missing operand after OR");
      left = join(Node::Kind::Or, std::move(left), std::move(right));
    }
    --depth_;
    return left;
  }
  std::unique_ptr<Node> parseAnd() {
    auto left = parseNot();
    while (left && keyword("AND")) {
      auto right = parseNot();
      if (!right) return fail("missing operand after AND");
      left = join(Node::Kind::And, std::move(left), std::move(right));
    }
    return left;
  }
  std::unique_ptr<Node> parseNot() {
    if (keyword("NOT")) {
      if (++depth_ > 100) return fail("expression nested too deeply");
      auto operand = parseNot();
      --depth_;
      if (!operand) return fail("missing operand after NOT");
      return join(Node::Kind::Not, std::move(operand), nullptr);
    }
    return parseComparison();
  }
  std::unique_ptr<Node> parseComparison() {
    auto left = parseOperand();
    if (!left) return nullptr;
    skip();
    // Two-character operators come first; otherwise "<=" would be taken as "<" and the "=" left
    // over as a faulty operand.
    static constexpr std::string_view ops[] = {"<>", "<=", ">=", "=", "<", ">"};
    for (std::string_view op : ops) {
      if (s_.substr(pos_, op.size()) == op) {
        pos_ += op.size();
        auto right = parseOperand();
        if (!right) return fail("missing operand after " + std::string(op));
        return join(Node::Kind::Compare, std::move(left), std::move(right), std::string(op));
      }
    }
    // Without an operator the operand stands alone and is judged by its truth, as in a filter that
    // is just a name.
    return left;
  }
  std::unique_ptr<Node> parseOperand() {
    skip();
    if (pos_ >= s_.size()) return fail("missing operand");
    const char c = s_[pos_];
    auto node = std::make_unique<Node>();
    if (c == '\'') {
      ++pos_;
      std::string text;
      for (;;) {
        if (pos_ >= s_.size()) return fail("text without its closing quote");
        if (s_[pos_] == '\'') {
          // A doubled quote stands for one quote inside the text: 'it''s' reads as it's.
          if (pos_ + 1 < s_.size() && s_[pos_ + 1] == '\'') {
            text += '\'';
            pos_ += 2;
            continue;
          }
          ++pos_;
          break;
        }
        text += s_[pos_++];
      }
      node->kind = Node::Kind::Text;
      node->literal = Value{false, 0, text};
      return node;
    }
    // There is no arithmetic in the language, so a minus sign can only begin a number.
    if (std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == '-') {
      const std::size_t start = pos_;
      if (c == '-') ++pos_;
      while (pos_ < s_.size() && (std::isdigit(static_cast<unsigned char>(s_[pos_])) || s_[pos_] == '.')) ++pos_;
      const std::string digits(s_.substr(start, pos_ - start));
      char* end = nullptr;
      const double v = std::strtod(digits.c_str(), &end);
      // The whole run of characters must convert: "1.2.3" stops after "1.2" and is refused.
      if (end != digits.c_str() + digits.size() || digits == "-" || digits == ".")
        return fail("malformed number \"" + digits + "\"");
      node->kind = Node::Kind::Number;
      node->literal = Value{true, v, {}};
      return node;
    }
    if (c == '(') {
      ++pos_;
      // Parentheses start again at the loosest level and need no node of their own, since the
      // shape of the tree already holds the grouping.
      auto inner = parseOr();
      if (!inner) return nullptr;
      skip();
      if (pos_ >= s_.size() || s_[pos_] != ')') return fail("missing closing parenthesis");
      ++pos_;
      return inner;
    }
    if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
      const std::size_t start = pos_;
      while (pos_ < s_.size() && nameChar(s_[pos_])) ++pos_;
      const std::string_view word = s_.substr(start, pos_ - start);
      skip();
      // UPPER is a function only when a parenthesis follows; otherwise it is looked up like any
      // other name.
      if (upper(word) == "UPPER" && pos_ < s_.size() && s_[pos_] == '(') {
        ++pos_;
        if (++depth_ > 100) return fail("expression nested too deeply");
        auto inner = parseOr();
        --depth_;
        if (!inner) return nullptr;
        skip();
        if (pos_ >= s_.size() || s_[pos_] != ')') return fail("missing closing parenthesis");
        ++pos_;
        node->kind = Node::Kind::Upper;
        node->left = std::move(inner);
        return node;
      }
      const FilterNames::Name* name = names_.find(word);
      // Unknown names are caught while compiling, so evaluation does not have to deal with them.
      if (!name) return fail("unknown name \"" + std::string(word) + "\"");
      node->kind = Node::Kind::Name;
      node->name = *name;
      return node;
    }
    return fail(std::string("unexpected \"") + c + "\"");
  }
};

}  // namespace

// These are defined here because Node is complete only in this file, and unique_ptr needs the
// complete type to delete it.
Filter::Filter() = default;
Filter::Filter(Filter&&) noexcept = default;
Filter& Filter::operator=(Filter&&) noexcept = default;
Filter::~Filter() = default;

// A blank expression gives a filter that accepts everything; a faulty one gives nullopt, with the
// reason in `failure` unless that is null. The record buffers and field descriptions behind the
// names must outlive the filter, which keeps pointers to them.
std::optional<Filter> Filter::compile(std::string_view expression, const FilterNames& names,
                                      std::string* failure) {
  Filter filter;
  if (frame::isBlank(expression)) return filter;
  std::string why;
  filter.root_ = Parser(expression, names).parse(why);
  if (!filter.root_) {
    if (failure) *failure = why.empty() ? "unreadable expression" : why;
    return std::nullopt;
  }
  return filter;
}

bool Filter::matches() const { return !root_ || root_->eval().truth(); }

}  // namespace reports
