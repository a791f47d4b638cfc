#pragma once
// Dialog units: the measure of every window layout. One horizontal unit is a quarter of the
// window font's average character width, one vertical unit an eighth of its height, so a layout
// keeps its proportions whatever font and screen it meets.

#include <QFont>
#include <QRect>

namespace rt {

// A position and size in dialog units. A width or height of 0 means "the control's natural size".
struct Rect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  friend bool operator==(const Rect&, const Rect&) = default;
};

class DialogUnits {
public:
  // Base units taken from the font's metrics: baseX is the average width of the letters
  // a-z A-Z (rounded), baseY the font's line height, both in pixels.
  explicit DialogUnits(const QFont& font);
  // Base units given directly (pixels per 4 horizontal units, per 8 vertical units).
  DialogUnits(int baseX, int baseY);

  int baseX() const { return baseX_; }
  int baseY() const { return baseY_; }

  // Conversions round to the nearest pixel or unit (halves away from zero).
  int toPixelsX(int units) const;
  int toPixelsY(int units) const;
  int toUnitsX(int pixels) const;
  int toUnitsY(int pixels) const;
  QRect toPixels(const Rect& r) const;
  Rect toUnits(const QRect& r) const;

private:
  int baseX_;
  int baseY_;
};

}  // namespace rt
