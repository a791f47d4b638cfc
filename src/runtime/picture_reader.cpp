/*
 * Chooses between Magick++ and Qt by the file's extension.
 */
#include "runtime/picture_reader.h"

#include "runtime/picture_formats.h"

#include <QImageReader>

namespace rt {

QImage readPicture(const QString& file) {
  if (file.trimmed().isEmpty()) return {};
  if (isForeignPicture(file)) return readForeignPicture(file);
  QImageReader reader(file);
  // Lets a PNG misnamed ".jpg" load all the same.
  reader.setDecideFormatFromContent(true);
  reader.setAutoTransform(true);
  return reader.read();
}

}  // namespace rt
