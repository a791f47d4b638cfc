#pragma once
// Picture formats Qt does not read itself: PCX (Paintbrush) and WMF (Windows Metafile), decoded
// with Magick++. Internal to the layer.

#include <QImage>
#include <QString>

namespace rt {

// True when `file`'s extension names a format read here (".pcx", ".wmf", any case).
bool isForeignPicture(const QString& file);
// Decodes a PCX or WMF file; a null image when the file is unreadable or of another format. The
// decoder is forced to the format the extension names, so a file's content can never choose
// another of the library's readers.
QImage readForeignPicture(const QString& file);

}  // namespace rt
