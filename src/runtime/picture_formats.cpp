#include "runtime/picture_formats.h"

#include <Magick++.h>

#include <QFileInfo>

#include <mutex>

namespace rt {

namespace {

QString foreignFormat(const QString& file) {
  const QString suffix = QFileInfo(file).suffix().toUpper();
  if (suffix == QLatin1String("PCX") || suffix == QLatin1String("WMF")) return suffix;
  return {};
}

}  // namespace

bool isForeignPicture(const QString& file) { return !foreignFormat(file).isEmpty(); }

QImage readForeignPicture(const QString& file) {
  const QString format = foreignFormat(file);
  if (format.isEmpty() || !QFileInfo(file).isFile()) return {};
  static std::once_flag initialized;
  std::call_once(initialized, [] {
    Magick::InitializeMagick(nullptr);
    // A picture file is outside input: a damaged or hostile one must not take the machine's
    // memory or disk. Entries' pictures are photographs and scans, well inside these.
    Magick::ResourceLimits::width(20000);
    Magick::ResourceLimits::height(20000);
    Magick::ResourceLimits::area(256u * 1024u * 1024u);
    Magick::ResourceLimits::memory(512u * 1024u * 1024u);
    Magick::ResourceLimits::disk(0);
  });
  try {
    Magick::Image image;
    image.quiet(true);
    image.read((format + u':' + QFileInfo(file).absoluteFilePath()).toStdString());
    image.magick("RGBA");
    image.depth(8);
    Magick::Blob blob;
    image.write(&blob);
    const auto width = static_cast<int>(image.columns());
    const auto height = static_cast<int>(image.rows());
    if (width <= 0 || height <= 0 ||
        blob.length() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4)
      return {};
    QImage out(static_cast<const uchar*>(blob.data()), width, height, width * 4,
               QImage::Format_RGBA8888);
    return out.copy();  // own the pixels; the blob goes away
  } catch (const std::exception&) { return {}; }
}

}  // namespace rt
