#pragma once
// The whole contents of a file, for tests that compare what was written.

#include <fstream>
#include <sstream>
#include <string>

namespace csvtest {

inline std::string fileBytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

}  // namespace csvtest
