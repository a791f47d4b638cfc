#include "store/table_handle.h"

#include <cctype>

namespace store {
namespace {

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(text[i])) !=
        std::toupper(static_cast<unsigned char>(prefix[i])))
      return false;
  return true;
}

std::uint32_t leadingNumber(std::string_view text) {
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    value = value * 10 + static_cast<unsigned>(c - '0');
    if (value > 0xFFFFFFFFu) return 0xFFFFFFFFu;
  }
  return static_cast<std::uint32_t>(value);
}

}  // namespace

// The option text is examined in this order: the transaction log ("TCF" anywhere), the
// full-build option, then anything not starting with FLAGS (a "PNM=" asks for the next table
// name, everything else is accepted without effect), and last the flag value.
SendOption parseSendOption(std::string_view option) {
  SendOption result;
  if (option.find("TCF") != std::string_view::npos) {
    result.kind = SendOption::Kind::TransactionLog;
    return result;
  }
  if (startsWithNoCase(option, "FULLBUILD")) {
    result.kind = SendOption::Kind::FullBuild;
    if (option.size() > 9 && option[9] == '=') {
      result.assigns = true;
      result.on = startsWithNoCase(option.substr(10), "ON");
    }
    return result;
  }
  if (!startsWithNoCase(option, "FLAGS")) {
    if (const auto at = option.find("PNM="); at != std::string_view::npos) {
      result.kind = SendOption::Kind::NextTableName;
      result.tableName = std::string(option.substr(at + 4));
    }
    return result;
  }
  result.kind = SendOption::Kind::Flags;
  if (option.size() > 5 && option[5] == '=') {
    result.assigns = true;
    result.value = leadingNumber(option.substr(6));
  }
  return result;
}

}  // namespace store
