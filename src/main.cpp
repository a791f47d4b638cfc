// Program entry: the program works in its data folder, names its help file and runs the
// catalogue window; when that window returns, the program ends.

#include "catalogue/catalog_window.h"
#include "exchange/csv_windows.h"
#include "frame/settings.h"
#include "runtime/message.h"

#include <QApplication>
#include <QDir>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("ReelCabinet"));

  // Relative catalogue names ("Example.FLM", "Star.tmp") are taken in the data folder. Start-up
  // never stops on an error: without it the program works in the directory it was started in.
  if (const std::string problem = frame::enterDataFolder(); !problem.empty())
    rt::message(QString::fromStdString(problem), QStringLiteral("Reel Cabinet"),
                rt::Icon::Exclamation);
  // At first start the example catalogue is put there (an existing one is never replaced).
  exchange::installExampleCatalogue(QDir::currentPath());

  rt::setHelpFile(QStringLiteral("FILM.HLP"));
  CATALOGWINDOW();
  return 0;
}
