// The shared temporary folder (temp_folder.h) for the tests of the windowed layers: the same
// folder, named in Qt's strings.
#pragma once

#include <QString>

#include "support/temp_folder.h"

namespace testsupport {

class QtTempFolder : public TempFolder {
public:
  explicit QtTempFolder(const std::string& prefix = "reel_test_") : TempFolder(prefix) {}

  bool isValid() const { return made(); }
  QString path() const { return QString::fromStdString(TempFolder::path().string()); }
  // The path of `name` inside the folder.
  QString filePath(const QString& name) const { return path() + QLatin1Char('/') + name; }
};

}  // namespace testsupport
