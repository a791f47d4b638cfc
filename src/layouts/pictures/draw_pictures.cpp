// Draws the program's own pictures and icons and writes them in the formats the program names
// them by: the film picture "film.bmp", the window icon "afilm.ico", the picture "noimage.gif"
// shown for an entry without one, the videotape "vtapec.gif" of the duplicate button, the icons
// of the other command buttons and the 26 letter icons.
//
// Run at build time:  reel_draw_pictures <output folder>
// Every picture is drawn here with QPainter on a 100 by 100 design grid and scaled to its size;
// GIF and ICO are written through Magick++ (Qt reads GIF but cannot write it).

#include <Magick++.h>

#include <QColor>
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

using Drawing = std::function<void(QPainter&)>;

// One picture drawn on the 100 x 100 design grid, rendered at width x height pixels.
QImage render(int width, int height, const Drawing& draw, QColor background = Qt::transparent) {
  QImage image(width, height, QImage::Format_ARGB32);
  // A new QImage has undefined pixels, so it must be filled before anything is drawn over it. The
  // default leaves whatever a drawing does not cover transparent.
  image.fill(background);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  // Each axis is scaled on its own, so a picture that is not square stretches its drawing: at 96
  // by 128 one unit is 0.96 pixels across and 1.28 down. Pen widths and font sizes scale along
  // with the shapes.
  p.scale(width / 100.0, height / 100.0);
  draw(p);
  // Painting has to be finished before the image is handed back, while the painter still refers to
  // it.
  p.end();
  return image;
}

// The width is in design units: 3 on a 24 pixel icon comes out 0.72 pixels wide. Round caps extend
// a line by half its width at both ends, so drawings near the grid's edge must leave that room.
QPen outline(const QColor& color, double width) {
  QPen pen(color, width);
  pen.setJoinStyle(Qt::RoundJoin);
  pen.setCapStyle(Qt::RoundCap);
  return pen;
}

// ---- the film reel, shared by the film picture and the window icon ----------------------------

void drawReel(QPainter& p, QPointF centre, double radius) {
  // Every measure in the reel is a fraction of the radius, so it can be drawn at any size. The
  // gradient starts up and to the left of the centre, which puts the highlight there; beyond 1.4
  // radii the last colour simply continues.
  QRadialGradient metal(centre - QPointF(radius * 0.35, radius * 0.35), radius * 1.4);
  metal.setColorAt(0.0, QColor("#f4f6f9"));
  metal.setColorAt(0.6, QColor("#b9c3ce"));
  metal.setColorAt(1.0, QColor("#7d8996"));
  p.setPen(outline(QColor("#2e3540"), radius * 0.08));
  p.setBrush(metal);
  p.drawEllipse(centre, radius, radius);

  // Five windows in the flange and the hub.
  QPainterPath windows;
  // Starting at -90 degrees puts the first window at the top, since y grows downwards, and steps
  // of 72 spread five evenly. Neighbouring centres lie about 0.65 radii apart and a window is 0.48
  // wide, so they do not overlap; in a single path, overlaps would be left unfilled by the default
  // odd-even rule.
  for (int i = 0; i < 5; ++i) {
    const double angle = (-90.0 + i * 72.0) * M_PI / 180.0;
    const QPointF at = centre + QPointF(std::cos(angle), std::sin(angle)) * radius * 0.55;
    windows.addEllipse(at, radius * 0.24, radius * 0.24);
  }
  p.setPen(outline(QColor("#2e3540"), radius * 0.05));
  p.setBrush(QColor("#27303b"));
  p.drawPath(windows);
  p.setBrush(QColor("#dfe5eb"));
  p.drawEllipse(centre, radius * 0.17, radius * 0.17);
  p.setBrush(QColor("#27303b"));
  p.drawEllipse(centre, radius * 0.06, radius * 0.06);
}

// A strip of film running from the foot of the reel to the right, with its sprocket holes.
void drawStrip(QPainter& p, QPointF from, QPointF to, double width) {
  const QLineF line(from, to);
  const double length = line.length();
  p.save();
  p.translate(from);
  // QLineF counts angles counter-clockwise while the painter turns clockwise, hence the minus.
  // From here on x runs along the strip and y = 0 is its middle line, so the rest can be drawn as
  // if the strip lay flat.
  p.rotate(-line.angle());
  p.setPen(outline(QColor("#1a120c"), width * 0.08));
  p.setBrush(QColor("#4a3326"));
  p.drawRect(QRectF(0, -width / 2, length, width));
  p.setPen(Qt::NoPen);
  p.setBrush(QColor("#f2e6c9"));
  const double hole = width * 0.16;
  // A hole is drawn if it ends before the strip does. For the emblem's strip, width 22 and length
  // about 54.9, holes of 3.52 start at 7.7 and repeat every 9.9, which gives five pairs.
  for (double x = width * 0.35; x + hole < length; x += width * 0.45) {
    p.drawRect(QRectF(x, -width / 2 + width * 0.1, hole, hole));
    p.drawRect(QRectF(x, width / 2 - width * 0.1 - hole, hole, hole));
  }
  // The picture frames between the rows of holes.
  p.setBrush(QColor("#8fb3d9"));
  // Frames reach 0.22 of the width from the middle line and the holes begin at 0.24, so the two
  // never touch. The emblem's strip has room for three frames.
  for (double x = width * 0.3; x + width * 0.55 < length; x += width * 0.75)
    p.drawRect(QRectF(x, -width * 0.22, width * 0.55, width * 0.44));
  // Undoes the shift and turn; without it the reel drawn next would be placed in the strip's
  // coordinates.
  p.restore();
}

// The strip goes first so that the reel covers its left end. No background is painted, which
// leaves the surroundings transparent in the icon and the PNG files.
void drawFilmEmblem(QPainter& p) {
  drawStrip(p, QPointF(44, 80), QPointF(98, 90), 22);
  drawReel(p, QPointF(42, 42), 36);
}

// The film picture: the emblem on a square of evening blue (a bitmap has no transparency).
void drawFilmPicture(QPainter& p) {
  QLinearGradient sky(0, 0, 0, 100);
  sky.setColorAt(0.0, QColor("#3a6db3"));
  sky.setColorAt(1.0, QColor("#173a6b"));
  p.setPen(Qt::NoPen);
  p.setBrush(sky);
  p.drawRect(QRectF(0, 0, 100, 100));
  p.save();
  // Shrinking to 92 units and moving by 4 leaves an equal margin of 4 on all sides.
  p.translate(4, 4);
  p.scale(0.92, 0.92);
  drawFilmEmblem(p);
  p.restore();
}

// ---- the picture shown when an entry names none -----------------------------------------------

void drawNoImage(QPainter& p) {
  // The ground fills the whole grid with an opaque colour, so forGif() finds nothing here to make
  // transparent.
  p.setPen(Qt::NoPen);
  p.setBrush(QColor("#eef1f4"));
  p.drawRect(QRectF(0, 0, 100, 100));
  p.setPen(QPen(QColor("#9aa4ae"), 1.2));
  p.setBrush(Qt::NoBrush);
  // Inset by one unit so that the 1.2 wide line lies wholly inside the picture; on the edge itself
  // its outer half would be cut off.
  p.drawRect(QRectF(1, 1, 98, 98));

  // A framed landscape, greyed, standing for a picture that is not there.
  const QRectF frame(18, 22, 64, 40);
  p.setPen(outline(QColor("#8c96a0"), 1.6));
  p.setBrush(QColor("#dde3e9"));
  p.drawRoundedRect(frame, 3, 3);
  QPainterPath hills;
  hills.moveTo(20, 60);
  hills.lineTo(38, 40);
  hills.lineTo(50, 52);
  hills.lineTo(60, 44);
  hills.lineTo(80, 60);
  hills.closeSubpath();
  p.setPen(Qt::NoPen);
  p.setBrush(QColor("#b3bdc7"));
  p.drawPath(hills);
  p.setBrush(QColor("#c7ced6"));
  // The radii differ to make up for the tall format: at 96 by 128 they become 4.8 and 5.12 pixels,
  // nearly a circle.
  p.drawEllipse(QPointF(68, 32), 5, 4);

  QFont font("Liberation Sans");
  // A size in pixels is taken in design units and scaled with the drawing, about 11.5 pixels high
  // at 128; a size in points would also depend on the device's resolution. If the font is not
  // installed, Qt substitutes another and the width of the text may change.
  font.setPixelSize(9);
  font.setBold(true);
  p.setFont(font);
  p.setPen(QColor("#6b7580"));
  p.drawText(QRectF(0, 68, 100, 12), Qt::AlignCenter, "No Picture");
}

// ---- command button icons ---------------------------------------------------------------------

void drawVideotape(QPainter& p) {
  p.setPen(outline(QColor("#111111"), 3));
  p.setBrush(QColor("#2b2b2e"));
  p.drawRoundedRect(QRectF(6, 20, 88, 60), 6, 6);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor("#f0e7c8"));
  p.drawRect(QRectF(16, 26, 68, 14));
  p.setBrush(QColor("#c0392b"));
  p.drawRect(QRectF(16, 26, 68, 4));
  p.setBrush(QColor("#5d6770"));
  p.drawRoundedRect(QRectF(22, 46, 56, 22), 3, 3);
  p.setBrush(QColor("#1b1b1d"));
  p.drawRect(QRectF(36, 50, 28, 14));
  p.setBrush(QColor("#e8e8e8"));
  // The two spools are drawn over the ends of the dark window, leaving it visible between x 41 and
  // 59.
  p.drawEllipse(QPointF(33, 57), 8, 8);
  p.drawEllipse(QPointF(67, 57), 8, 8);
  p.setBrush(QColor("#2b2b2e"));
  p.drawEllipse(QPointF(33, 57), 3, 3);
  p.drawEllipse(QPointF(67, 57), 3, 3);
}

// Holes and frames are placed from the edges of `r` by fixed distances, so it must be wider than
// 26 and higher than 18 or the frames get no positive size. For the 50 by 88 strip in drawAdd()
// this gives seven pairs of holes and two frames of 24 by 35, with a gap of 6 between them.
void drawFrameStrip(QPainter& p, QRectF r) {
  p.setPen(outline(QColor("#1a120c"), 3));
  p.setBrush(QColor("#4a3326"));
  p.drawRect(r);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor("#f2e6c9"));
  for (double y = r.top() + 5; y + 6 < r.bottom(); y += 12) {
    p.drawRect(QRectF(r.left() + 3, y, 6, 6));
    p.drawRect(QRectF(r.right() - 9, y, 6, 6));
  }
  p.setBrush(QColor("#8fb3d9"));
  p.drawRect(QRectF(r.left() + 13, r.top() + 6, r.width() - 26, r.height() / 2 - 9));
  p.drawRect(QRectF(r.left() + 13, r.center().y() + 3, r.width() - 26, r.height() / 2 - 9));
}

void drawAdd(QPainter& p) {
  drawFrameStrip(p, QRectF(10, 6, 50, 88));
  // The badge lies over the strip's lower right part. With its outline it reaches 68 + 27 + 1.5 =
  // 96.5, still inside the grid.
  p.setPen(outline(QColor("#1d6b2a"), 3));
  p.setBrush(QColor("#3cb054"));
  p.drawEllipse(QPointF(68, 68), 27, 27);
  p.setPen(outline(Qt::white, 10));
  p.drawLine(QPointF(68, 53), QPointF(68, 83));
  p.drawLine(QPointF(53, 68), QPointF(83, 68));
}

void drawDelete(QPainter& p) {
  p.setPen(outline(QColor("#3d4750"), 3.5));
  QLinearGradient can(20, 0, 80, 0);
  can.setColorAt(0.0, QColor("#aeb8c2"));
  can.setColorAt(0.5, QColor("#e6ebef"));
  can.setColorAt(1.0, QColor("#96a1ac"));
  // This brush stays in force for the body, the lid and the handle, so one run of light and shade
  // crosses all three.
  p.setBrush(can);
  QPainterPath body;
  body.moveTo(22, 30);
  body.lineTo(78, 30);
  body.lineTo(72, 94);
  body.lineTo(28, 94);
  body.closeSubpath();
  p.drawPath(body);
  p.drawRoundedRect(QRectF(14, 18, 72, 11), 3, 3);
  p.drawRoundedRect(QRectF(40, 8, 20, 10), 2, 2);
  p.setPen(outline(QColor("#6c7781"), 4));
  for (double x : {38.0, 50.0, 62.0}) p.drawLine(QPointF(x, 40), QPointF(x, 84));
  p.setPen(outline(QColor("#c62828"), 9));
  p.drawLine(QPointF(60, 58), QPointF(90, 88));
  p.drawLine(QPointF(90, 58), QPointF(60, 88));
}

void drawSave(QPainter& p) {
  p.setPen(outline(QColor("#102a4c"), 3.5));
  p.setBrush(QColor("#2f64b0"));
  QPainterPath disk;
  disk.moveTo(8, 8);
  disk.lineTo(80, 8);
  disk.lineTo(92, 20);
  disk.lineTo(92, 92);
  disk.lineTo(8, 92);
  disk.closeSubpath();
  p.drawPath(disk);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor("#c9d2db"));
  p.drawRect(QRectF(24, 10, 48, 28));
  // The slot is filled with the disk's own blue, so it looks like an opening in the metal shutter.
  p.setBrush(QColor("#2f64b0"));
  p.drawRect(QRectF(56, 14, 10, 20));
  p.setBrush(QColor("#fbfbf7"));
  p.drawRect(QRectF(18, 50, 64, 38));
  p.setPen(outline(QColor("#9aa4ae"), 3));
  p.drawLine(QPointF(26, 62), QPointF(74, 62));
  p.drawLine(QPointF(26, 74), QPointF(74, 74));
}

void drawUndo(QPainter& p) {
  QPainterPath arc;
  arc.moveTo(30, 40);
  arc.cubicTo(60, 18, 96, 36, 88, 66);
  arc.cubicTo(82, 86, 58, 90, 44, 84);
  // The same curve is stroked twice, 18 wide and then 11, which leaves a dark rim of 3.5 on either
  // side, as wide as the arrowhead's outline. The head comes last because it has to hide the start
  // of the curve at (30, 40).
  p.setPen(outline(QColor("#0f3d6e"), 18));
  p.setBrush(Qt::NoBrush);
  p.drawPath(arc);
  p.setPen(outline(QColor("#3f8ee0"), 11));
  p.drawPath(arc);
  QPainterPath head;
  head.moveTo(8, 46);
  head.lineTo(42, 18);
  head.lineTo(44, 62);
  head.closeSubpath();
  p.setPen(outline(QColor("#0f3d6e"), 3.5));
  p.setBrush(QColor("#3f8ee0"));
  p.drawPath(head);
}

void drawFind(QPainter& p) {
  // The handle is drawn before the lens so that the rim covers its upper end.
  p.setPen(outline(QColor("#3b2412"), 16));
  p.drawLine(QPointF(62, 62), QPointF(88, 88));
  p.setPen(outline(QColor("#8a5a2b"), 9));
  p.drawLine(QPointF(64, 64), QPointF(87, 87));
  QRadialGradient glass(QPointF(32, 30), 40);
  glass.setColorAt(0.0, QColor("#ffffff"));
  glass.setColorAt(1.0, QColor("#9fcbef"));
  p.setPen(outline(QColor("#37414b"), 8));
  p.setBrush(glass);
  p.drawEllipse(QPointF(40, 40), 28, 28);
  p.setPen(outline(QColor(255, 255, 255, 220), 4));
  p.setBrush(Qt::NoBrush);
  // Qt takes arc angles in sixteenths of a degree, counter-clockwise from three o'clock: this
  // glint runs from 100 to 170 degrees, at the upper left of the glass.
  p.drawArc(QRectF(24, 24, 32, 32), 100 * 16, 70 * 16);
}

// A printer with a sheet coming out of it.
void drawPrint(QPainter& p) {
  p.setPen(outline(QColor("#37414b"), 4));
  p.setBrush(QColor("#ffffff"));
  p.drawRect(QRectF(28, 8, 44, 34));  // the sheet waiting at the top
  p.setBrush(QColor("#9aa5b1"));
  // The order makes the paper path: the body hides the foot of the waiting sheet, and the printed
  // sheet, drawn afterwards, covers the body from y 62 to 74 and so seems to come out of it.
  p.drawRoundedRect(QRectF(10, 38, 80, 36), 8, 8);
  p.setBrush(QColor("#ffffff"));
  p.drawRect(QRectF(26, 62, 48, 30));  // the printed sheet
  p.setPen(outline(QColor("#37414b"), 3));
  p.drawLine(QPointF(34, 72), QPointF(66, 72));
  p.drawLine(QPointF(34, 82), QPointF(58, 82));
  p.setPen(Qt::NoPen);
  p.setBrush(QColor("#3fa34d"));
  p.drawEllipse(QPointF(78, 48), 4, 4);
}

// An open door with an arrow leaving through it.
void drawExit(QPainter& p) {
  p.setPen(outline(QColor("#3b2412"), 5));
  p.setBrush(QColor("#c98b4a"));
  p.drawRect(QRectF(14, 10, 44, 80));
  p.setBrush(QColor("#8a5a2b"));
  QPolygonF door;
  // The door shares its left edge with the frame, while its free edge stands at x 40 and reaches
  // below the frame to 96, so it appears to swing towards the viewer. drawPolygon() closes the
  // shape.
  door << QPointF(14, 10) << QPointF(40, 18) << QPointF(40, 96) << QPointF(14, 90);
  p.drawPolygon(door);
  p.setPen(outline(QColor("#b3261e"), 9));
  p.drawLine(QPointF(50, 50), QPointF(88, 50));
  p.drawLine(QPointF(74, 36), QPointF(88, 50));
  p.drawLine(QPointF(74, 64), QPointF(88, 50));
}

void drawReview(QPainter& p) {
  p.setPen(outline(QColor("#4b5560"), 3));
  p.setBrush(QColor("#fffdf2"));
  p.drawRect(QRectF(12, 8, 60, 84));
  p.setPen(outline(QColor("#7fa7d1"), 3));
  for (double y = 24; y < 86; y += 11) p.drawLine(QPointF(20, y), QPointF(64, y));
  p.setPen(outline(QColor("#c0392b"), 3));
  p.drawLine(QPointF(24, 10), QPointF(24, 90));
  // A pencil across the page.
  p.save();
  // The pencil is built lying along the x axis around this point and then turned, its point at x
  // -44. After the turn the point lands near (41, 94), just below the foot of the page, and the
  // other end near (84, 33).
  p.translate(66, 58);
  p.rotate(-55);
  p.setPen(outline(QColor("#5c4410"), 2.5));
  p.setBrush(QColor("#f4c430"));
  p.drawRect(QRectF(-30, -7, 52, 14));
  p.setBrush(QColor("#e08e9b"));
  p.drawRect(QRectF(22, -7, 9, 14));
  QPainterPath tip;
  tip.moveTo(-30, -7);
  tip.lineTo(-44, 0);
  tip.lineTo(-30, 7);
  tip.closeSubpath();
  p.setBrush(QColor("#f1d7b0"));
  p.drawPath(tip);
  p.restore();
}

// `head` is the centre of the head, and everything else is measured from it in multiples of
// `size`. The shoulders' flat base lies 3 sizes below it and 1.6 sizes to either side: for the
// front figure in drawCast() that is y 42 + 51 = 93 and x from 10.8 to 65.2.
void drawPerson(QPainter& p, QPointF head, double size, const QColor& fill, const QColor& edge) {
  p.setPen(outline(edge, 3));
  p.setBrush(fill);
  QPainterPath shoulders;
  shoulders.moveTo(head.x() - size * 1.6, head.y() + size * 3.0);
  shoulders.cubicTo(head.x() - size * 1.6, head.y() + size * 1.2, head.x() + size * 1.6,
                    head.y() + size * 1.2, head.x() + size * 1.6, head.y() + size * 3.0);
  shoulders.closeSubpath();
  p.drawPath(shoulders);
  p.drawEllipse(head, size * 0.85, size * 0.85);
}

void drawCast(QPainter& p) {
  // The grey figure comes first so that the orange one stands in front where they overlap.
  drawPerson(p, QPointF(64, 30), 16, QColor("#9aa6b2"), QColor("#4a545e"));
  drawPerson(p, QPointF(38, 42), 17, QColor("#d9822b"), QColor("#6e3b0c"));
}

// ---- letter icons -----------------------------------------------------------------------------

Drawing letterIcon(char letter) {
  // The letter is captured by value, because the drawing runs after letterIcon() has returned.
  return [letter](QPainter& p) {
    QLinearGradient tile(0, 0, 0, 100);
    tile.setColorAt(0.0, QColor("#5b8fd6"));
    tile.setColorAt(1.0, QColor("#244d88"));
    p.setPen(QPen(QColor("#17345e"), 6));
    p.setBrush(tile);
    // Inset by 3, half the pen's width, so the border's outer edge falls exactly on the edge of
    // the grid.
    p.drawRoundedRect(QRectF(3, 3, 94, 94), 14, 14);
    QFont font("Liberation Sans");
    font.setPixelSize(74);
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRectF(0, 2, 100, 100), Qt::AlignCenter, QString(QChar(letter)));
  };
}

// ---- writers ----------------------------------------------------------------------------------

// A GIF has one transparent colour and no partial transparency: edge pixels are laid on the light
// grey of a button face, and what is mostly transparent becomes the transparent colour.
QImage forGif(const QImage& source) {
  // This format holds straight, not premultiplied, colours in 32 bits, which the QRgb access and
  // the mixing below both rely on. The work is done on a copy, so the source keeps its partial
  // transparency.
  QImage image = source.convertToFormat(QImage::Format_ARGB32);
  const QColor face("#efefef");
  for (int y = 0; y < image.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      const QRgb c = line[x];
      const int a = qAlpha(c);
      // After this loop every pixel has alpha 0 or 255. Pixels that are already opaque match
      // neither branch and keep their colour.
      if (a < 90) {
        line[x] = qRgba(0, 0, 0, 0);
      } else if (a < 255) {
        // A weighted mean in whole numbers: black at alpha 128 on the face's 239 gives (0 * 128 +
        // 239 * 127) / 255 = 119.
        auto mix = [a](int fg, int bg) { return (fg * a + bg * (255 - a)) / 255; };
        line[x] =
          qRgb(mix(qRed(c), face.red()), mix(qGreen(c), face.green()), mix(qBlue(c), face.blue()));
      }
    }
  }
  return image;
}

Magick::Image toMagick(const QImage& source) {
  // The RGBA8888 format fixes the byte order in memory as red, green, blue, alpha on every
  // machine, matching the "RGBA" map given below. At four bytes a pixel the rows have no padding,
  // so the pixels can be passed as one block.
  const QImage image = source.convertToFormat(QImage::Format_RGBA8888);
  Magick::Image out(image.width(), image.height(), "RGBA", Magick::CharPixel, image.constBits());
  return out;
}

// Magick++ reports trouble by throwing, and here that becomes a message and a false result, so
// main() can go on with the other pictures. Its warnings derive from the same Exception class and
// count as failures too.
bool writeGif(const QString& path, const QImage& image) {
  try {
    Magick::Image out = toMagick(forGif(image));
    out.magick("GIF");
    out.write(path.toStdString());
    return true;
  } catch (const Magick::Exception& e) {
    std::fprintf(stderr, "%s: %s\n", qPrintable(path), e.what());
    return false;
  }
}

// Writes all sizes as frames of one icon file. Unlike writeGif() it does not pass through
// forGif(), so soft edges keep their partial transparency.
bool writeIco(const QString& path, const std::vector<QImage>& sizes) {
  try {
    std::vector<Magick::Image> frames;
    for (const QImage& image : sizes) {
      frames.push_back(toMagick(image));
      frames.back().magick("ICO");
    }
    Magick::writeImages(frames.begin(), frames.end(), path.toStdString());
    return true;
  } catch (const Magick::Exception& e) {
    std::fprintf(stderr, "%s: %s\n", qPrintable(path), e.what());
    return false;
  }
}

bool writeBmp(const QString& path, const QImage& image) {
  // RGB32 has no alpha channel, so the drawing has to cover its whole area, as drawFilmPicture()
  // does.
  if (image.convertToFormat(QImage::Format_RGB32).save(path, "BMP")) return true;
  std::fprintf(stderr, "%s: cannot write\n", qPrintable(path));
  return false;
}

}  // namespace

// Exits with 0 when every picture was written, 1 when the folder or any picture failed, and 2 for
// a wrong number of arguments.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
    return 2;
  }
  // Must come before the application object, which picks its platform plugin when constructed;
  // offscreen lets the tool run where there is no display. The application in turn has to exist
  // before any text is drawn.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  Magick::InitializeMagick(argv[0]);
  const QDir out(QString::fromLocal8Bit(argv[1]));
  // Creates missing parent folders as well and succeeds if the folder is already there.
  if (!QDir().mkpath(out.path())) {
    std::fprintf(stderr, "cannot make %s\n", argv[1]);
    return 1;
  }
  auto at = [&out](const char* name) { return out.filePath(QString::fromLatin1(name)); };

  bool ok = true;
  // `&=` evaluates its right side even when `ok` is already false, so one failure does not keep
  // the later pictures from being tried.
  ok &= writeBmp(at("film.bmp"), render(32, 32, drawFilmPicture));
  // Each size is drawn afresh from the design rather than scaled from another, so edges are
  // smoothed for that size.
  ok &= writeIco(at("afilm.ico"), {render(16, 16, drawFilmEmblem), render(32, 32, drawFilmEmblem),
                                   render(48, 48, drawFilmEmblem)});
  ok &= writeGif(at("noimage.gif"), render(96, 128, drawNoImage));

  // The program's icon for the desktop's icon theme, one picture per size of the hicolor theme.
  for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
    const QString name = QStringLiteral("icon_%1.png").arg(size);
    if (!render(size, size, drawFilmEmblem).save(out.filePath(name), "PNG")) {
      std::fprintf(stderr, "%s: cannot write\n", qPrintable(name));
      ok = false;
    }
  }

  struct Icon {
    const char* name;
    void (*draw)(QPainter&);
  };
  const Icon icons[] = {{"add.gif", drawAdd},       {"vtapec.gif", drawVideotape},
                        {"delete.gif", drawDelete}, {"save.gif", drawSave},
                        {"undo.gif", drawUndo},     {"find.gif", drawFind},
                        {"review.gif", drawReview}, {"cast.gif", drawCast},
                        {"print.gif", drawPrint},   {"exit.gif", drawExit}};
  for (const Icon& icon : icons) ok &= writeGif(at(icon.name), render(24, 24, icon.draw));

  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    // The file name takes the small letter while the picture shows the capital: 'C' is written to
    // letter_c.gif. The arithmetic relies on the letters being consecutive, as they are in ASCII.
    const std::string name = std::string("letter_") + char(letter - 'A' + 'a') + ".gif";
    ok &= writeGif(at(name.c_str()), render(16, 16, letterIcon(letter)));
  }
  return ok ? 0 : 1;
}
