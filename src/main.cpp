// Program entry: the start-up (data folder, example catalogue, help file), then the catalogue
// window; when that window returns, the program ends.

#include "catalogue/catalog_window.h"
#include "program/startup.h"

#include <QApplication>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("ReelCabinet"));
  program::startProgram();
  CATALOGWINDOW();
  return 0;
}
