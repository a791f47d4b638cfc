#pragma once
// Reads a picture file into an image. GIF, JPEG, BMP, ICO and PNG (and every other format Qt
// reads) go through Qt's image readers; Paintbrush (PCX) and Windows metafiles (WMF), which Qt
// does not read, go through Magick++. A file that is missing or cannot be decoded gives a null
// image; nothing here throws or stops the program.

#include <QImage>
#include <QString>

namespace rt {

QImage readPicture(const QString& file);

// Only the Magick++ route (PCX, WMF); a null image when it cannot read the file.
QImage readPictureWithMagick(const QString& file);

}  // namespace rt
