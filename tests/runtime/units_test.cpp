// Dialog units: the conversion between the layouts' measure and pixels.

#include "runtime/units.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>

namespace {

// One row of the table: a base pair, one unit count fed to both axes, and the pixels expected
// across and down.
struct Conversion {
  int baseX, baseY, units, pixelsX, pixelsY;
};

TEST(DialogUnits, ConvertsWithRoundingHalvesAwayFromZero) {
  // units * base / 4 (x) and units * base / 8 (y), rounded.
  const Conversion table[] = {
    {6, 13, 0, 0, 0},       {6, 13, 1, 2, 2},        // 1.5 -> 2, 1.625 -> 2
    {6, 13, 3, 5, 5},       {6, 13, 4, 6, 7},        // 4.5 -> 5, 4.875 -> 5; 6, 6.5 -> 7
    {6, 13, 429, 644, 697}, {7, 15, 100, 175, 188},  // 643.5 -> 644, 697.125; 175, 187.5 -> 188
    {6, 13, -3, -5, -5},    {8, 16, 417, 834, 834},
  };
  for (const Conversion& c : table) {
    const rt::DialogUnits du(c.baseX, c.baseY);
    EXPECT_EQ(du.toPixelsX(c.units), c.pixelsX) << c.baseX << " " << c.units;
    EXPECT_EQ(du.toPixelsY(c.units), c.pixelsY) << c.baseY << " " << c.units;
  }
}

TEST(DialogUnits, PixelsBackToUnitsRoundTripsWhenTheBaseIsCoarse) {
  const rt::DialogUnits du(6, 13);
  // With this base a unit is 1.5 pixels wide and 1.625 high, so rounding to a whole pixel shifts a
  // value by less than half a unit. The way back must round as well: 2 units down give 3.25, so 3
  // pixels, and 3 * 8 / 13 = 1.85 is 2 again only when rounded.
  for (int units = 0; units <= 500; ++units) {
    EXPECT_EQ(du.toUnitsX(du.toPixelsX(units)), units);
    EXPECT_EQ(du.toUnitsY(du.toPixelsY(units)), units);
  }
  const rt::Rect r{3, 3, 417, 249};
  EXPECT_EQ(du.toUnits(du.toPixels(r)), r);
  // 417 * 6 / 4 = 625.5 gives 626, and 249 * 13 / 8 = 404.6 gives 405.
  EXPECT_EQ(du.toPixels(r), QRect(5, 5, 626, 405));
}

TEST(DialogUnits, BaseComesFromTheFontMetrics) {
  QFont small = QApplication::font();
  small.setPointSize(8);
  QFont large = small;
  large.setPointSize(20);
  const rt::DialogUnits s(small), l(large);
  const QFontMetrics m(small);
  EXPECT_EQ(s.baseY(), m.height());
  const int letters =
    m.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  // letters / 26 is twice the average width of the 52 letters; adding 1 before halving rounds it.
  // A total of 340 gives 13, then 14 / 2 = 7.
  EXPECT_EQ(s.baseX(), (letters / 26 + 1) / 2);
  EXPECT_GT(l.baseX(), s.baseX());
  EXPECT_GT(l.baseY(), s.baseY());
  // A degenerate base never divides by zero.
  const rt::DialogUnits zero(0, 0);
  // A base of 0 counts as 1 here: 10 * 4 / 1 = 40.
  EXPECT_EQ(zero.toUnitsX(10), 40);
}

}  // namespace
