/*
 * Turns error numbers and Status values into text, and errno values into Status. A number found in
 * the fixed table gives the table's text, and other numbers go to strerror(). A Status carrying
 * FileSystemError is described by its details instead: the errno if it has one, else the number of
 * the failed check. message(), describe() and the stream operator choose between these two forms.
 */
#include "store/errors.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <ostream>
#include <utility>

namespace store {
namespace {

// Number and text, in number order. The texts are the system's own; keep them exact.
constexpr std::array<std::pair<int, std::string_view>, 20> kErrorTable{{
  {2, "File Not Found"},
  {3, "Path Not Found"},
  {5, "Access Denied"},
  {32, "File Is Already Locked"},
  {33, "Record Not Available"},
  {35, "Record Not Found"},
  {36, "Invalid Data File"},
  {40, "Creates Duplicate Key"},
  {45, "Invalid Filename"},
  {46, "Key File Must Be Rebuilt"},
  {47, "Invalid Record Declaration"},
  {48, "Unable To Log Transaction"},
  {52, "File Already Open"},
  {54, "No Create Attribute"},
  {56, "LOGOUT Already Active"},
  {75, "Invalid Field Type Descriptor"},
  {79, "Unsupported Data Type In File"},
  {80, "Unsupported File Driver Function"},
  {90, "File System Error"},
  {91, "LOGOUT Not Active"},
}};

// The result points into the constant table, so it stays valid after the call; the loop binds by
// reference for that reason.
const std::string_view* lookup(int code) {
  for (const auto& [number, text] : kErrorTable)
    if (number == code) return &text;
  return nullptr;
}

}  // namespace

bool hasErrorText(int code) { return lookup(code) != nullptr; }

std::string errorText(int code) {
  if (code == 0) return {};
  // The table comes first, so 5 reads "Access Denied" although errno 5 has a system text of its
  // own.
  if (const auto* text = lookup(code)) return std::string(*text);
  // Other numbers are operating-system errors passed on as they came (store_error.h).
  return std::strerror(code);
}

Status Status::fromErrno(int err) {
  switch (err) {
  case 0: return success();
  case ENOENT: return {FileNotFound, CheckNone, err};
  case ENOTDIR:
  case ELOOP:  // a name that cannot be resolved
    return {PathNotFound, CheckNone, err};
  case EACCES:
  case EPERM:
  case EROFS:
  case EISDIR:
  case EBUSY:
  case ETXTBSY:
  case EAGAIN:
  case EDEADLK:  // a lock refused
    return {AccessDenied, CheckNone, err};
  case ENAMETOOLONG: return {InvalidFilename, CheckNone, err};
  // The errno travels along in the Status, so EIO becomes a FileSystemError that extendedCode()
  // can still name.
  default: return {FileSystemError, CheckNone, err};
  }
}

std::string Status::text() const { return errorText(code); }

std::string Status::extendedCode() const {
  if (code != FileSystemError) return {};
  if (osError != 0) {
    // strerrorname_np() returns null for a number it does not know; the bare number is shown then.
    if (const char* name = strerrorname_np(osError)) return name;
    return "errno " + std::to_string(osError);
  }
  return std::to_string(check);
}

std::string Status::extendedText() const {
  if (code != FileSystemError) return {};
  if (osError != 0) return std::strerror(osError);
  return kCorruptionMessage;
}

std::string Status::message() const { return code == FileSystemError ? extendedText() : text(); }

// ENOENT gives "File Not Found (2)"; EIO gives the system's text followed by "(EIO)".
std::string Status::describe() const {
  if (code == NoError) return {};
  if (code == FileSystemError) return extendedText() + " (" + extendedCode() + ")";
  return text() + " (" + std::to_string(code) + ")";
}

std::ostream& operator<<(std::ostream& out, const Status& status) {
  out << status.code;
  if (status.code == FileSystemError) return out << ' ' << status.describe();
  if (!status.ok()) out << ' ' << status.text();
  return out;
}

}  // namespace store
