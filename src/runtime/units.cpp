/*
 * Converts layout positions and sizes between dialog units and pixels. A font or a given pair
 * supplies the two base sizes, which are fixed at construction, and the conversions all go through
 * one rounding helper.
 */
#include "runtime/units.h"

#include <QFontMetrics>

#include <cstdint>

namespace rt {

namespace {

// a * b / c rounded to the nearest integer, halves away from zero.
int scaleRounded(int a, int b, int c) {
  // The product is taken in 64 bits so that it cannot overflow, and the sign is handled apart
  // because integer division truncates toward zero: -3 * 2 / 4 is -1.5 and gives -2.
  const std::int64_t p = static_cast<std::int64_t>(a) * b;
  const std::int64_t q = p >= 0 ? (p + c / 2) / c : -((-p + c / 2) / c);
  return static_cast<int>(q);
}

}  // namespace

DialogUnits::DialogUnits(const QFont& font) {
  const QFontMetrics metrics(font);
  static const QString letters =
    QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
  // The average width of the 52 letters, rounded: (sum / 26 + 1) / 2.
  baseX_ = (metrics.horizontalAdvance(letters) / 26 + 1) / 2;
  baseY_ = metrics.height();
  // The base sizes are divisors in toUnitsX() and toUnitsY(), so neither may be 0.
  if (baseX_ < 1) baseX_ = 1;
  if (baseY_ < 1) baseY_ = 1;
}

DialogUnits::DialogUnits(int baseX, int baseY)
  : baseX_(baseX < 1 ? 1 : baseX), baseY_(baseY < 1 ? 1 : baseY) {}

int DialogUnits::toPixelsX(int units) const { return scaleRounded(units, baseX_, 4); }
int DialogUnits::toPixelsY(int units) const { return scaleRounded(units, baseY_, 8); }
int DialogUnits::toUnitsX(int pixels) const { return scaleRounded(pixels, 4, baseX_); }
int DialogUnits::toUnitsY(int pixels) const { return scaleRounded(pixels, 8, baseY_); }

QRect DialogUnits::toPixels(const Rect& r) const {
  return QRect(toPixelsX(r.x), toPixelsY(r.y), toPixelsX(r.width), toPixelsY(r.height));
}

Rect DialogUnits::toUnits(const QRect& r) const {
  return Rect{toUnitsX(r.x()), toUnitsY(r.y()), toUnitsX(r.width()), toUnitsY(r.height())};
}

}  // namespace rt
