#pragma once
// Reads a picture file into an image: GIF, JPEG, BMP, ICO and PNG (and every other format Qt
// reads) through Qt's image readers; Paintbrush (PCX) and Windows metafiles (WMF), which Qt does
// not read, through Magick++ (picture_formats.h). A file that is missing or cannot be decoded
// gives a null image; nothing here throws or stops the program.

#include <QImage>
#include <QString>

namespace rt {

QImage readPicture(const QString& file);

}  // namespace rt
