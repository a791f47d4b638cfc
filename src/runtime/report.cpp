/*
 * Lays out the bands of a report with the current values of their variables, flows them onto pages
 * and replays the finished pages on paper or into a PDF. Report hands its calls to ReportImpl,
 * whose print path measures a band first, then chooses the page and draws. Each retained page is
 * recorded in a QPicture and saved to a file in a temporary folder, and those files are the only
 * link to printPages() and writePdf(). They vanish when the report closes, so printing has to come
 * before close(). Coordinates stay in thousandths of an inch until the painter scales them.
 */
#include "runtime/report.h"

#include "runtime/picture_reader.h"
#include "runtime/responder.h"
#include "runtime/text.h"

#include "frame/dates.h"

#include <QDir>
#include <QFile>
#include <QFontMetricsF>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QPicture>
#include <QPrintDialog>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace rt {

// --- fonts and texts -------------------------------------------------------------------------------

QString fontFamily(const QString& face) {
  // The lowered copy serves only the comparisons; a face that matches none of them goes back in
  // its own spelling.
  const QString f = face.trimmed().toLower();
  if (f.isEmpty() || f == u"arial" || f == u"ms sans serif" || f == u"microsoft sans serif")
    return QStringLiteral("Liberation Sans");
  // The narrow family alone is too light for this face; reportFont() adds the bold.
  if (f == u"impact") return QStringLiteral("Liberation Sans Narrow");
  if (f == u"times new roman") return QStringLiteral("Liberation Serif");
  if (f == u"courier new") return QStringLiteral("Liberation Mono");
  return face.trimmed();  // fontconfig finds the nearest installed face
}

namespace {

// One point is about 13.89 thousandths of an inch.
constexpr double kThousandthsPerPoint = 1000.0 / 72.0;

// Only face and size decide. A control font that sets nothing but bold, italic or a colour still
// counts as default and is replaced whole by the report's font.
bool isDefaultFont(const ReportFont& f) { return f.face.isEmpty() && f.size == 0; }

// Returns a reference to one of its arguments, so both must outlive the result.
const ReportFont& effective(const ReportFont& font, const ReportFont& reportDefault) {
  return isDefaultFont(font) ? reportDefault : font;
}

}  // namespace

QFont reportFont(const ReportFont& given, const ReportFont& reportDefault) {
  const ReportFont& f = effective(given, reportDefault);
  // Face and size fall back separately: a font with only a size takes the report's face, one with
  // only a face takes the report's size, and 10 points is the last resort.
  const QString face = f.face.isEmpty() ? reportDefault.face : f.face;
  const int size = f.size > 0 ? f.size : (reportDefault.size > 0 ? reportDefault.size : 10);
  QFont font(fontFamily(face));
  // Thousandths of an inch are the page's pixels: 8 points are 111 of them.
  font.setPixelSize(std::max(1, static_cast<int>(std::lround(size * kThousandthsPerPoint))));
  // The test reads the requested face, because the mapped family name no longer tells that it was
  // Impact.
  font.setBold(f.bold || face.trimmed().compare(u"impact", Qt::CaseInsensitive) == 0);
  font.setItalic(f.italic);
  font.setUnderline(f.underline);
  font.setHintingPreference(QFont::PreferNoHinting);  // metrics that scale with the page
  font.setStyleStrategy(QFont::PreferOutline);
  return font;
}

// Works on whole hundredths, so nothing is rounded: 123456 splits into 1234 and 56 and becomes
// "$1,234.56".
QString reportValueText(std::int64_t hundredths) {
  if (hundredths == 0) return {};
  const bool negative = hundredths < 0;
  // The lowest 64-bit value has no positive counterpart, so one is added before negating and again
  // afterwards as unsigned: -300 gives 299, then 300.
  const std::uint64_t magnitude =
    negative ? static_cast<std::uint64_t>(-(hundredths + 1)) + 1 : static_cast<std::uint64_t>(hundredths);
  QString whole = QString::number(magnitude / 100);
  // Commas go in from the right, so the positions still to come stay valid: "1234567" takes one at
  // 4, then one at 1, giving "1,234,567".
  for (int i = static_cast<int>(whole.size()) - 3; i > 0; i -= 3) whole.insert(i, u',');
  const QString cents = QString::number(magnitude % 100).rightJustified(2, u'0');
  return (negative ? QStringLiteral("-$") : QStringLiteral("$")) + whole + u'.' + cents;
}

namespace {

QString variableText(const ReportControl& c) {
  const Binding& v = c.use;
  switch (c.picture) {
  case ReportPicture::Value:
    // Only a variable of type Hundredths is already in hundredths; another number counts as whole
    // units, so 12 becomes 1200 and prints as "$12.00".
    return reportValueText(v.type() == Binding::Type::Hundredths ? v.number() : v.number() * 100);
  case ReportPicture::Date:
    return shownText(v, Picture::Date);
  case ReportPicture::Text:
    break;
  }
  if (v.type() == Binding::Type::Text) {
    std::string bytes = v.bytes();
    // The limit counts stored bytes and is applied before they are decoded for display.
    if (c.characters > 0 && bytes.size() > static_cast<std::size_t>(c.characters))
      bytes.resize(static_cast<std::size_t>(c.characters));
    return displayText(bytes);
  }
  // The padding never cuts: in 3 positions 7 becomes two blanks and "7", while 1234 keeps all four
  // digits.
  QString digits = QString::number(v.number());
  return c.characters > 0 ? digits.rightJustified(c.characters, u' ') : digits;
}

QString controlText(const ReportControl& c, int page) {
  // The page number wins over the rest, then a bound variable, then the computed text; the other
  // values of `source` are not consulted here.
  if (c.source == Source::PageNumber) {
    const QString digits = QString::number(page);
    return c.text + (c.characters > 0 ? digits.rightJustified(c.characters, u' ') : digits);
  }
  if (c.use.bound()) return c.text + variableText(c);
  if (c.compute) return c.text + c.compute();
  return c.text;
}

// Breaks a text into the lines it takes in `width` (paragraphs at line breaks, words wrapped,
// a word longer than the line broken anywhere).
QStringList wrapText(const QString& text, const QFont& font, double width) {
  // The pair is replaced before the single carriage return, otherwise each CR LF would count as
  // two line breaks.
  QString t = text;
  t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  t.replace(u'\r', u'\n');
  QStringList lines;
  for (const QString& paragraph : t.split(u'\n')) {
    // A blank paragraph inside the text keeps one empty line; those at the end are removed below,
    // so they do not make a band grow.
    if (paragraph.trimmed().isEmpty()) {
      lines << QString();
      continue;
    }
    QTextLayout layout(paragraph, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (;;) {
      // Each line needs its width before the next one is created, since that decides where the
      // next begins. An invalid line means the paragraph is used up.
      QTextLine line = layout.createLine();
      if (!line.isValid()) break;
      line.setLineWidth(width);
      // Blanks at the wrap point are cut off, as they would otherwise count in the width that
      // right-aligned and centred lines are placed by.
      QString piece = paragraph.mid(line.textStart(), line.textLength());
      while (!piece.isEmpty() && piece.back().isSpace()) piece.chop(1);
      lines << piece;
    }
    layout.endLayout();
  }
  while (!lines.isEmpty() && lines.back().isEmpty()) lines.removeLast();
  // An empty text gives an empty list, which layOutBand() still measures as one line.
  return lines;
}

// One control placed in its band with the current values.
struct Placed {
  // Points into the report's layout, which must stay alive and unchanged while this placement is
  // in use.
  const ReportControl* control = nullptr;
  QRectF box;  // thousandths of an inch, relative to the band
  QFont font;
  // Points into the font cache, whose map keeps its entries in place as it grows. Null for
  // anything but a String control, which printAcrossPages() uses to tell texts apart.
  const QFontMetricsF* metrics = nullptr;
  QStringList lines;  // String
  bool clip = false;
};

// The texts and boxes are fixed when the band is laid out, so drawing it later does not read the
// variables again. Pictures are the exception: drawBand() reads their files itself.
struct BandLayout {
  std::vector<Placed> placed;
  int height = 0;
};

// The fonts of the controls, made once per report: building a font and its metrics for every
// band printed would cost more than the rest of the layout.
struct FontCache {
  struct Entry {
    QFont font;
    // QFontMetricsF has no default constructor, so it starts from a default font until of()
    // assigns the real metrics.
    QFontMetricsF metrics{QFont()};
  };
  // The key is the control's address, so the bands must not be moved or edited once a control has
  // been laid out.
  std::unordered_map<const ReportControl*, Entry> entries;
  const Entry& of(const ReportControl& c, const ReportLayout& layout) {
    auto it = entries.find(&c);
    if (it == entries.end()) {
      Entry e;
      e.font = reportFont(c.font, layout.font);
      e.metrics = QFontMetricsF(e.font);
      it = entries.emplace(&c, std::move(e)).first;
    }
    return it->second;
  }
};

// Works in two passes: the first sizes each control and notes how far texts grew past their
// declared bottom, the second moves the controls below them. Nothing is drawn, so it also serves
// for measuring and for pages that are not retained.
BandLayout layOutBand(const Band& band, const ReportLayout& layout, int page, FontCache& fonts) {
  BandLayout out;
  struct Growth {
    double from;  // the declared bottom of the growing control
    double by;
  };
  std::vector<Growth> growths;
  int declaredBottom = 0;
  for (const ReportControl& c : band.controls) {
    Placed p;
    p.control = &c;
    double declaredEnd = -1;  // a growing text's declared bottom
    p.box = QRectF(c.at.x, c.at.y, c.at.width, c.at.height);
    if (c.kind == Kind::String) {
      const FontCache::Entry& f = fonts.of(c, layout);
      p.font = f.font;
      const QFontMetricsF& metrics = f.metrics;
      p.metrics = &f.metrics;
      const QString text = controlText(c, page);
      // Wrapping needs a fixed width; with a width of 0 the Grow flag has no effect and the text
      // stays on one line.
      if ((c.flags & ReportFlag::Grow) && c.at.width > 0) {
        p.lines = wrapText(text, p.font, c.at.width);
        const double oneLine = metrics.lineSpacing();
        // An empty text still counts as one line.
        const double needed = std::max<double>(1, p.lines.size()) * metrics.lineSpacing();
        // A declared height below one line is raised to one line, so a single line never counts as
        // growth.
        const double declared = std::max<double>(c.at.height, oneLine);
        p.box.setHeight(std::max(declared, needed));
        declaredEnd = c.at.y + declared;
        if (needed > declared) growths.push_back({double(c.at.y) + declared, needed - declared});
      } else {
        p.lines = QStringList{text};
        if (c.at.width == 0) p.box.setWidth(metrics.horizontalAdvance(text));
        if (c.at.height == 0) p.box.setHeight(metrics.height());
        // Clipping needs both sizes fixed. Widening below changes the box that is later clipped
        // to, so a widened text shows in full.
        p.clip = c.at.width > 0 && c.at.height > 0;
        if ((c.flags & ReportFlag::Widen) && c.at.width > 0) {
          // With a width of 500 and a text of 620 the extra is 120: right-aligned text moves its
          // left edge out by 120, centred text gains 60 on each side.
          const double extra = metrics.horizontalAdvance(text) - c.at.width;
          if (extra > 0) {
            if (c.flags & Flag::RightAligned)
              p.box.setLeft(p.box.left() - extra);
            else if (c.flags & Flag::Centered)
              p.box.adjust(-extra / 2, 0, extra / 2, 0);
            else
              p.box.setWidth(p.box.width() + extra);
          }
        }
      }
    } else if (c.kind == Kind::Image && (c.at.width == 0 || c.at.height == 0)) {
      // The natural size takes the picture at 96 pixels to the inch, so 192 pixels become 2000. An
      // unreadable picture keeps its size of 0 and drawBand() skips it.
      const QImage image = readPicture(c.file);
      if (!image.isNull()) {
        if (c.at.width == 0) p.box.setWidth(image.width() * 1000.0 / kPagePixelsPerInch);
        if (c.at.height == 0) p.box.setHeight(image.height() * 1000.0 / kPagePixelsPerInch);
      }
    }
    // A growing text counts with its declared bottom, not its grown one, so that the blank space
    // designed below the controls can be measured afterwards.
    declaredBottom = std::max(
      declaredBottom, static_cast<int>(std::ceil(declaredEnd >= 0 ? declaredEnd : p.box.bottom())));
    out.placed.push_back(std::move(p));
  }
  // Controls below a growing text move down by what it grew.
  double bottom = 0;
  // This waits until every growth is known, so the order of controls in the band does not matter.
  // Declared positions are compared: a control beside a growing text stays, and one below several
  // gets the sum of their growths.
  for (Placed& p : out.placed) {
    double shift = 0;
    for (const Growth& g : growths)
      if (p.control->at.y >= g.from) shift += g.by;
    p.box.translate(0, shift);
    bottom = std::max(bottom, p.box.bottom());
  }
  // Grown bands keep their bottom margin. In a band of 400, a text declared to end at 200 needs
  // 300 more, and a control from 210 to 310 moves to 510 to 610. The gap of 90 is added again, so
  // the height is 700.
  const int gap = std::max(0, band.at.height - declaredBottom);
  out.height = std::max(band.at.height, static_cast<int>(std::ceil(bottom)) + (growths.empty() ? 0 : gap));
  return out;
}

QPen linePen(const ReportControl& c) {
  QPen pen(c.colour.isValid() ? c.colour : QColor(Qt::black));
  pen.setWidthF(c.lineWidth > 0 ? c.lineWidth : 10);
  // A cosmetic pen would keep its width in device pixels; this one scales with the page.
  pen.setCosmetic(false);
  pen.setCapStyle(Qt::FlatCap);
  pen.setJoinStyle(Qt::MiterJoin);
  return pen;
}

// `slice`, when given, is the part of the page a band taller than a page shows now: a text line
// is drawn only on the page whose slice holds its whole height.
void drawBand(QPainter& painter, const BandLayout& band, QPointF origin,
              std::optional<QRectF> slice = std::nullopt) {
  for (const Placed& p : band.placed) {
    const ReportControl& c = *p.control;
    const QRectF box = p.box.translated(origin);
    switch (c.kind) {
    case Kind::Line: {
      painter.setPen(linePen(c));
      // A line is either horizontal or vertical: the larger measure gives direction and length,
      // and the smaller is ignored.
      if (c.at.width >= c.at.height)
        painter.drawLine(QPointF(box.left(), box.top()), QPointF(box.left() + c.at.width, box.top()));
      else
        painter.drawLine(QPointF(box.left(), box.top()), QPointF(box.left(), box.top() + c.at.height));
      break;
    }
    case Kind::Box:
      painter.setPen(linePen(c));
      painter.setBrush(c.fill.isValid() && !(c.flags & Flag::Transparent) ? QBrush(c.fill)
                                                                           : QBrush(Qt::NoBrush));
      painter.drawRect(box);
      painter.setBrush(Qt::NoBrush);
      break;
    case Kind::Image: {
      const QImage image = readPicture(c.file);
      if (image.isNull() || box.isEmpty()) break;
      // The picture keeps its proportions and is centred: 400 by 200 pixels in a box of 1000 by
      // 1000 become 1000 by 500, placed 250 down.
      const QSizeF fitted = QSizeF(image.size()).scaled(box.size(), Qt::KeepAspectRatio);
      painter.drawImage(QRectF(box.x() + (box.width() - fitted.width()) / 2,
                               box.y() + (box.height() - fitted.height()) / 2, fitted.width(),
                               fitted.height()),
                        image);
      break;
    }
    default: {  // String
      painter.setFont(p.font);
      // A colour counts only when the control's font also names a face or a size; otherwise the
      // text is black.
      painter.setPen(c.font.colour.isValid() && !isDefaultFont(c.font) ? c.font.colour
                                                                      : QColor(Qt::black));
      const QFontMetricsF& metrics = *p.metrics;
      // Saving and restoring limits the clip to this control, so the next one is drawn under the
      // clip that was in force before.
      if (p.clip) {
        painter.save();
        painter.setClipRect(box);
      }
      // Text is drawn from its baseline, which lies one ascent below the top of the line.
      double y = box.top() + metrics.ascent();
      for (const QString& line : p.lines) {
        double x = box.left();
        // A box of natural width is exactly as wide as its text, so alignment would change
        // nothing.
        if (c.at.width > 0) {
          const double advance = metrics.horizontalAdvance(line);
          if (c.flags & Flag::RightAligned)
            x = box.right() - advance;
          else if (c.flags & Flag::Centered)
            x = box.left() + (box.width() - advance) / 2;
        }
        const double top = y - metrics.ascent();
        // Within a thousandth of an inch: the slices end on whole thousandths.
        const bool inSlice = !slice || (top >= slice->top() - 1 &&
                                        top + metrics.lineSpacing() <= slice->bottom() + 1);
        if (!line.isEmpty() && inSlice) painter.drawText(QPointF(x, y), line);
        // Moves on for empty and skipped lines too, so the lines keep their places from slice to
        // slice.
        y += metrics.lineSpacing();
      }
      if (p.clip) painter.restore();
      break;
    }
    }
  }
}

}  // namespace

// --- Report ---------------------------------------------------------------------------------------

class ReportImpl {
public:
  explicit ReportImpl(const ReportLayout& layout) : layout(layout) {}

  // Refers to the layout held by Report, which is declared before the implementation there and so
  // is built first and destroyed last.
  const ReportLayout& layout;
  FontCache fonts;
  bool open = false;
  std::unique_ptr<QTemporaryDir> folder;
  int first = -1, last = -1;
  std::function<void(const QString&)> append;
  QStringList files;

  int page = 0;  // number of the current or last page
  bool pageStarted = false;
  // Picture and painter exist only while a retained page is open. On other pages the painter is
  // null and the layout runs without drawing, which keeps page numbers and breaks the same for any
  // retained range.
  std::unique_ptr<QPicture> picture;  // the current page when it is retained
  std::unique_ptr<QPainter> painter;
  // Where the next detail goes: down the detail area, or across and down the label area.
  int y = 0;
  int x = 0;
  // The tallest label in the current row, which sets how far down the next row starts.
  int rowHeight = 0;

  bool retained(int n) const {
    return (first == -1 || n >= first) && (last == -1 || n <= last);
  }

  const Band* detailBand(int number) const {
    // The first detail band with the number wins.
    for (const Band& b : layout.bands)
      if (b.kind == BandKind::Detail && b.number == number) return &b;
    return nullptr;
  }

  void printFixed(BandKind kind) {
    for (const Band& b : layout.bands) {
      if (b.kind != kind) continue;
      const BandLayout placed = layOutBand(b, layout, page, fonts);
      if (painter) drawBand(*painter, placed, QPointF(b.at.x, b.at.y));
    }
  }

  void startPage() {
    // Counted before the header is printed, so the header shows the new page's number.
    ++page;
    pageStarted = true;
    x = y = rowHeight = 0;
    if (retained(page)) {
      picture = std::make_unique<QPicture>();
      painter = std::make_unique<QPainter>(picture.get());
      painter->setRenderHint(QPainter::Antialiasing);
      painter->setRenderHint(QPainter::TextAntialiasing);
      // From here on drawing is in thousandths of an inch: a width of 8500 becomes 816 pixels.
      painter->scale(kPagePixelsPerInch / 1000.0, kPagePixelsPerInch / 1000.0);
      // Filled before the shift is applied, so the white ground covers the whole page while only
      // the printed matter moves.
      painter->fillRect(QRectF(0, 0, layout.page.width, layout.page.height), Qt::white);
      painter->translate(layout.shiftX, layout.shiftY);
    }
    printFixed(BandKind::Header);
  }

  void endPage() {
    if (!pageStarted) return;
    // The footer needs the painter and the page number of this page, so it comes before anything
    // is torn down.
    printFixed(BandKind::Footer);
    pageStarted = false;
    if (!painter) return;
    // The recording is complete only once the painter has ended, and the painter must go before
    // the picture it draws on.
    painter->end();
    painter.reset();
    // Fixes the picture's size to the whole page, however little was drawn on it.
    picture->setBoundingRect(QRect(0, 0, layout.page.width * kPagePixelsPerInch / 1000,
                                   layout.page.height * kPagePixelsPerInch / 1000));
    const QString file =
      QDir(folder->path()).filePath(QStringLiteral("page-%1.pic").arg(page, 5, 10, QChar(u'0')));
    const bool saved = picture->save(file);
    picture.reset();
    if (!saved) return;  // a full disk: the page is missing from the list, never a broken file
    // Listed before it is announced, so the callback already finds the file in the list.
    files << file;
    if (append) append(file);
  }

  void printDetail(const Band& band) {
    // Without a started page, startPage() will raise the number by one before drawing, so the band
    // is laid out with that coming number.
    const BandLayout placed = layOutBand(band, layout, page + (pageStarted ? 0 : 1), fonts);
    if (layout.labels) {
      const Inches& area = *layout.labels;
      // At least 1, so that x is above 0 after any label, which the row test below relies on.
      const int width = std::max(1, band.at.width);
      const int height = placed.height;
      // Rows go on a sheet while they fit the area and the paper below its corner.
      const int room = std::min(area.height, layout.page.height - area.y);
      if (!pageStarted) {
        startPage();
      } else {
        // With an area 8000 wide and labels of 2600, three go at 0, 2600 and 5200; the fourth
        // would end at 10400 and opens a new row. The test for x above 0 lets a label wider than
        // the area stand alone.
        if (x > 0 && x + width > area.width) {
          x = 0;
          y += rowHeight;
          rowHeight = 0;
        }
        // The first row of a sheet is placed even when it is too tall, since a new sheet would not
        // give it more room.
        if (y > 0 && y + height > room) {
          endPage();
          startPage();
        }
      }
      if (painter) drawBand(*painter, placed, QPointF(area.x + x + band.at.x, area.y + y + band.at.y));
      x += width;
      rowHeight = std::max(rowHeight, height);
      return;
    }
    // The band's offset inside the detail area counts towards its height, so it is kept between
    // successive bands.
    const int height = band.at.y + placed.height;
    if (height > layout.detail.height) {
      printAcrossPages(band, placed, height);
      return;
    }
    bool moved = false;
    if (!pageStarted) {
      startPage();
    } else if (y > 0 && y + height > layout.detail.height) {
      endPage();
      startPage();
      moved = true;
    }
    if (painter) {
      // On the next page a page number in the band is that page's: lay it out once more.
      const QPointF origin(layout.detail.x + band.at.x, layout.detail.y + band.at.y + y);
      if (moved)
        drawBand(*painter, layOutBand(band, layout, page, fonts), origin);
      else
        drawBand(*painter, placed, origin);
    }
    // Advances on pages that are not drawn as well, because the page breaks depend on it.
    y += height;
  }

  // A band taller than the whole detail area (a long review or cast) begins on a page of its own
  // and goes on over the next pages, each showing the next slice of it. A slice ends above the
  // first line of a growing text that would cross the area's lower edge, so no line is cut.
  void printAcrossPages(const Band& band, const BandLayout& placed, int height) {
    // A page that holds no detail yet is used as it is, which avoids putting out a page with
    // nothing but header and footer.
    if (pageStarted && y > 0) endPage();
    if (!pageStarted) startPage();
    int offset = 0;  // how much of the band the pages before have shown
    for (;;) {
      const int room = layout.detail.height - y;
      int cut = offset + room;
      if (height - offset > room) {
        for (const Placed& p : placed.placed) {
          // Only texts of two or more lines move the cut; other controls crossing the edge are
          // split by the clip.
          if (!p.metrics || p.lines.size() < 2) continue;
          const double spacing = p.metrics->lineSpacing();
          for (qsizetype i = 0; i < p.lines.size(); ++i) {
            const double top = band.at.y + p.box.top() + i * spacing;
            if (top < cut && top + spacing > cut && top > offset) cut = static_cast<int>(std::floor(top));
          }
        }
        // Rounding down can bring the cut back to the offset; without this the loop would make no
        // headway.
        if (cut <= offset) cut = offset + room;  // a line taller than the area: cut through it
      } else {
        cut = height;
      }
      if (painter) {
        painter->save();
        const QRectF slice(0, layout.detail.y + y, layout.page.width, cut - offset);
        painter->setClipRect(slice);
        // The origin is raised by what earlier pages have shown, so the part starting at the
        // offset lands at the top of the slice.
        drawBand(*painter, placed,
                 QPointF(layout.detail.x + band.at.x, layout.detail.y + band.at.y + y - offset), slice);
        painter->restore();
      }
      y += cut - offset;
      offset = cut;
      // Returns with the last page still open and y below the final slice: a band of 10000 cut at
      // 7990 leaves y at 2010, where the next band can follow.
      if (offset >= height) return;
      endPage();
      startPage();
    }
  }

  void close() {
    // The page in progress is dropped without footer or file, so endPage() has to come first if it
    // is wanted. The page number survives until the next open().
    if (painter) painter->end();
    painter.reset();
    picture.reset();
    pageStarted = false;
    files.clear();
    folder.reset();  // removes the page files
    open = false;
  }
};

Report::Report(ReportLayout layout) : layout_(std::move(layout)), impl_(std::make_unique<ReportImpl>(layout_)) {}
Report::~Report() { close(); }

void Report::open() {
  // Opening an open report changes nothing, so its pages and numbering are kept.
  if (impl_->open) return;
  impl_->folder = std::make_unique<QTemporaryDir>(QDir::temp().filePath(QStringLiteral("reelcabinet-report-XXXXXX")));
  // If the folder cannot be made the report stays closed, and print() and endPage() then do
  // nothing; isOpen() tells the caller.
  impl_->open = impl_->folder->isValid();
  if (!impl_->open) impl_->folder.reset();
  impl_->page = 0;
  impl_->files.clear();
}

void Report::close() { impl_->close(); }
bool Report::isOpen() const { return impl_->open; }

// The bounds are tested as each page starts, so a change does not affect the page in progress.
void Report::retain(int firstPage, int lastPage) {
  impl_->first = firstPage;
  impl_->last = lastPage;
}

void Report::previewTo(std::function<void(const QString&)> append) { impl_->append = std::move(append); }

void Report::print(int band) {
  if (!impl_->open) return;
  if (const Band* b = impl_->detailBand(band)) impl_->printDetail(*b);
}

void Report::endPage() {
  if (impl_->open) impl_->endPage();
}

int Report::pageNumber() const { return impl_->page; }
const QStringList& Report::pageFiles() const { return impl_->files; }

// Lays the band out in full just to measure it, and works on a closed report too. Before the first
// page it takes page 1 for any page number in the band.
int Report::bandHeight(int band) const {
  const Band* b = impl_->detailBand(band);
  return b ? layOutBand(*b, layout_, std::max(1, impl_->page), impl_->fonts).height : 0;
}

// --- printing ---------------------------------------------------------------------------------------

namespace {

// Replays the pages on a painter of a paged device whose origin is the paper's corner.
bool replay(const QStringList& pageFiles, QPagedPaintDevice& device, QPainter& painter, int from,
            int to, QString* failure) {
  // Beginning the painter has already opened the first sheet, so a new one is requested only
  // between pages.
  bool firstPage = true;
  for (int i = from; i <= to; ++i) {
    QPicture picture;
    // Loaded before the next sheet is requested, so an unreadable file does not add an empty one.
    // Both bounds are inclusive indexes into the list, and the caller keeps them in range.
    if (!picture.load(pageFiles[i])) {
      if (failure) *failure = QStringLiteral("The page image %1 cannot be read.").arg(pageFiles[i]);
      return false;
    }
    if (!firstPage && !device.newPage()) {
      if (failure) *failure = QStringLiteral("The printer did not take a new page.");
      return false;
    }
    firstPage = false;
    // QPicture::play scales by the device's resolution over the default one; the page images are
    // 96 pixels to the inch, so what is left to scale is the default resolution over 96.
    painter.save();
    const double s = static_cast<double>(picture.logicalDpiX()) / kPagePixelsPerInch;
    painter.scale(s, static_cast<double>(picture.logicalDpiY()) / kPagePixelsPerInch);
    painter.drawPicture(0, 0, picture);
    painter.restore();
  }
  return true;
}

}  // namespace

bool writePdf(const QStringList& pageFiles, const QString& pdfFile, QString* failure) {
  if (pageFiles.isEmpty()) {
    if (failure) *failure = QStringLiteral("There is no page to write.");
    return false;
  }
  // The pages go to a new file that replaces the old one only once it is whole: a failed write
  // leaves a file of that name as it was.
  QSaveFile file(pdfFile);
  if (!file.open(QIODevice::WriteOnly)) {
    if (failure) *failure = QStringLiteral("The file %1 cannot be written.").arg(pdfFile);
    return false;
  }
  QPdfWriter writer(&file);
  writer.setResolution(1200);
  writer.setPageSize(QPageSize(QPageSize::Letter));
  // Without margins the painter's origin is the paper's corner, as replay() expects.
  writer.setPageMargins(QMarginsF(0, 0, 0, 0));
  writer.setCreator(QStringLiteral("Reel Cabinet"));
  QPainter painter;
  if (!painter.begin(&writer)) {
    if (failure) *failure = QStringLiteral("The file %1 cannot be written.").arg(pdfFile);
    return false;
  }
  const bool ok = replay(pageFiles, writer, painter, 0, static_cast<int>(pageFiles.size()) - 1, failure);
  // Ending the painter writes out the rest of the PDF, so it must come before the commit.
  painter.end();
  if (!ok) return false;  // the unfinished file is dropped
  if (!file.commit()) {
    if (failure) *failure = QStringLiteral("The file %1 cannot be written.").arg(pdfFile);
    return false;
  }
  return true;
}

bool printPages(const QStringList& pageFiles, const QString& pdfFile) {
  // A named PDF file comes first, then a responder if one is present, and only then the print
  // dialog.
  if (pageFiles.isEmpty()) return false;
  if (!pdfFile.isEmpty()) return writePdf(pageFiles, pdfFile);
  if (Responder* user = Responder::current()) {
    QString path;
    int from = 1, to = static_cast<int>(pageFiles.size());
    // The range counts from 1 with both ends included: pages 3 to 5 become three files starting at
    // index 2.
    if (!user->onPrint(static_cast<int>(pageFiles.size()), path, from, to)) return false;
    return writePdf(pageFiles.mid(from - 1, to - from + 1), path);
  }
  QPrinter printer(QPrinter::HighResolution);
  printer.setPageSize(QPageSize(QPageSize::Letter));
  // Puts the origin at the paper's corner instead of the printable area's.
  printer.setFullPage(true);
  printer.setFromTo(1, static_cast<int>(pageFiles.size()));
  QPrintDialog dialog(&printer);
  dialog.setAccessibleName(QStringLiteral("Print"));
  dialog.setMinMax(1, static_cast<int>(pageFiles.size()));
  dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
  if (dialog.exec() != QDialog::Accepted) return false;
  // Indexes from 0 from here on, while the dialog's page numbers count from 1.
  int from = 0, to = static_cast<int>(pageFiles.size()) - 1;
  if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
    // The range is forced into the pages there are: with 5 pages, a choice of 3 to 9 gives indexes
    // 2 to 4. The lower limit on the end keeps it from falling before the start.
    from = std::clamp(printer.fromPage(), 1, to + 1) - 1;
    to = std::clamp(printer.toPage() > 0 ? printer.toPage() : to + 1, from + 1, to + 1) - 1;
  }
  QPainter painter;
  if (!painter.begin(&printer)) return false;
  const bool ok = replay(pageFiles, printer, painter, from, to, nullptr);
  painter.end();
  // The printer can report an error even though each page was replayed, so its state is checked as
  // well.
  return ok && printer.printerState() != QPrinter::Error;
}

}  // namespace rt
