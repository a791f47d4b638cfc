#include "runtime/picture_reader.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <Magick++.h>

#include <mutex>
#include <string>

namespace rt {
namespace {

void initializeMagick() {
    static std::once_flag once;
    std::call_once(once, [] { Magick::InitializeMagick(nullptr); });
}

// The formats handed to Magick++, by extension or by their first bytes: a PCX file starts with
// 0x0A, a placeable metafile with D7 CD C6 9A, a plain one with 01 00 09 00 or 02 00 09 00.
const char* magickFormat(const QString& file) {
    const QString suffix = QFileInfo(file).suffix().toUpper();
    if (suffix == "PCX") return "PCX";
    if (suffix == "WMF") return "WMF";
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return nullptr;
    const QByteArray head = f.read(4);
    if (head.size() < 4) return nullptr;
    const auto b = [&](int i) { return static_cast<unsigned char>(head[i]); };
    if (b(0) == 0xD7 && b(1) == 0xCD && b(2) == 0xC6 && b(3) == 0x9A) return "WMF";
    if ((b(0) == 1 || b(0) == 2) && b(1) == 0 && b(2) == 9 && b(3) == 0) return "WMF";
    if (b(0) == 0x0A && b(1) <= 5 && b(2) == 1) return "PCX";
    return nullptr;
}

}  // namespace

QImage readPictureWithMagick(const QString& file) {
    const char* format = magickFormat(file);
    if (!format || !QFileInfo(file).isFile()) return {};
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QByteArray bytes = f.readAll();
    if (bytes.isEmpty()) return {};
    initializeMagick();
    try {
        // Read from memory with the format named: no file name is ever parsed by Magick++ (a
        // name holding "[...]" or "format:" means nothing to it), and it never picks a decoder
        // or a delegate program from the file's contents.
        Magick::Blob blob(bytes.constData(), static_cast<size_t>(bytes.size()));
        Magick::Image image;
        image.magick(format);
        image.read(blob);
        const int width = static_cast<int>(image.columns());
        const int height = static_cast<int>(image.rows());
        if (width <= 0 || height <= 0) return {};
        QImage out(width, height, QImage::Format_RGBA8888);
        image.write(0, 0, static_cast<size_t>(width), static_cast<size_t>(height), "RGBA",
                    Magick::CharPixel, out.bits());
        return out;
    } catch (const std::exception&) {
        return {};
    }
}

QImage readPicture(const QString& file) {
    if (file.trimmed().isEmpty()) return {};
    if (magickFormat(file)) return readPictureWithMagick(file);
    QImageReader reader(file);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);
    return reader.read();
}

}  // namespace rt
