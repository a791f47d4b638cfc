#include "program/startup.h"

#include "exchange/standard_warning.h"
#include "frame/codepage.h"
#include "frame/error_state.h"
#include "frame/settings.h"
#include "runtime/message.h"
#include "runtime/window.h"

#include <cstring>
#include <filesystem>
#include <system_error>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace program {

bool installExampleCatalogue(const QString& folder) {
  const QString target = QDir(folder).filePath("Example.FLM");
  if (QFileInfo::exists(target)) return true;
  if (!QDir().mkpath(folder)) return false;
  const QString built = ":/data/Example.FLM";
  if (!QFile::exists(built) || !QFile::copy(built, target)) return false;
  // Files copied out of the resources are read-only.
  return QFile::setPermissions(
    target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
}

std::string dataFolderMessage(const store::Status& failure) {
  const std::filesystem::path folder = frame::dataFolder();
  std::error_code ec;
  const bool made = std::filesystem::is_directory(folder, ec);
  return std::string(made ? "Cannot use the data folder " : "Cannot create the data folder ") +
         folder.string() + ": " + std::strerror(failure.osError);
}

void startProgram() {
  // Relative catalogue names ("Example.FLM", "Star.tmp") are taken in the data folder. Start-up
  // never stops on an error: without it the program works in the directory it was started in.
  if (const store::Status entered = frame::enterDataFolder(); !entered.ok())
    rt::message(QString::fromStdString(dataFolderMessage(entered)), QStringLiteral("Reel Cabinet"),
                rt::Icon::Exclamation);
  // At first start the example catalogue is put there (an existing one is never replaced).
  installExampleCatalogue(QDir::currentPath());
  rt::setHelpFile(QStringLiteral("FILM.HLP"));
  // Windows open where the user last left them.
  rt::rememberPlaces(true);
}

bool takeFileArgument(const QString& path) {
  // A name variable holds 100 bytes of the code page: the path as given, or relative to the data
  // folder when only that fits.
  constexpr std::size_t kWidth = 100;
  constexpr int kInvalidFilename = 45;
  std::optional<std::string> bytes = frame::programPath(path.toStdString());
  if (bytes && bytes->size() > kWidth) {
    const QString relative = QDir::current().relativeFilePath(path);
    if (!relative.startsWith(QStringLiteral("..")) && !QFileInfo(relative).isAbsolute())
      bytes = frame::programPath(relative.toStdString());
  }
  if (!bytes || bytes->size() > kWidth) {
    frame::setError(kInvalidFilename);
    exchange::CHECKERROR("Can't Open ReelCabinet File");
    return false;
  }
  frame::writeCurrentFile(*bytes);
  return true;
}

}  // namespace program
