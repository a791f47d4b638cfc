// Program entry: the start-up (data folder, example catalogue, help file), then the catalogue
// window; when that window returns, the program ends.

#include "catalogue/catalog_window.h"
#include "program/startup.h"

#include <QApplication>
#include <QFileInfo>
#include <QStringList>

#include <cstdio>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("ReelCabinet"));
  // One optional argument: a catalogue file to open instead of the one last used. Its name is
  // made absolute here, before the program moves into its data folder.
  const QStringList arguments = QApplication::arguments();
  if (arguments.size() > 2 || (arguments.size() == 2 && arguments[1].startsWith('-'))) {
    std::fprintf(stderr, "usage: %s [catalogue file]\n", argv[0]);
    return 2;
  }
  const QString file = arguments.size() == 2 ? QFileInfo(arguments[1]).absoluteFilePath() : QString();
  program::startProgram();
  if (!file.isEmpty()) program::takeFileArgument(file);
  CATALOGWINDOW();
  return 0;
}
