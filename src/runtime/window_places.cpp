// Two things every window gets from its layout without its procedure asking: the place and size
// it had when last closed, kept in the settings file, and a keyboard order through its controls
// that follows the page as it is read.

#include "runtime/window_impl.h"

#include "frame/settings.h"
#include "runtime/text.h"

#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QScreen>
#include <QToolButton>

#include <QStringList>

#include <algorithm>
#include <functional>
#include <optional>

namespace rt {

namespace {

bool gRememberPlaces = false;
constexpr std::string_view kPlacesSection = "Windows";

// The settings key of a window: its layout's caption as bytes. A caption the file cannot hold as
// a key (empty, outside the code page, or with "=" or a line break in it) is not remembered.
std::optional<std::string> placeKey(const Layout& layout) {
  if (layout.flags & Flag::NoFrame) return std::nullopt;
  const QString caption = layout.caption.trimmed();
  if (caption.isEmpty() || caption.contains(u'=') || caption.contains(u'\n') ||
      caption.contains(u'\r'))
    return std::nullopt;
  return toBytes(caption);
}

struct Place {
  QRect frame;  // x, y of the frame's corner; width and height of the window inside the frame
  bool maximized = false;
};

std::optional<Place> parsePlace(const std::string& text) {
  const QStringList parts = QString::fromLatin1(text).split(u',');
  if (parts.size() != 4 && parts.size() != 5) return std::nullopt;
  int v[4];
  for (int i = 0; i < 4; ++i) {
    bool ok = false;
    v[i] = parts[i].trimmed().toInt(&ok);
    if (!ok) return std::nullopt;
  }
  if (v[2] <= 0 || v[3] <= 0) return std::nullopt;
  Place place{QRect(v[0], v[1], v[2], v[3])};
  if (parts.size() == 5) {
    if (parts[4].trimmed() != QLatin1String("max")) return std::nullopt;
    place.maximized = true;
  }
  return place;
}

// On a screen that exists now: the top strip of the window, where its title bar is, lies on one
// screen far enough to be seen and taken with the mouse.
bool onAScreen(const QRect& frame) {
  const int strip = std::min(frame.height(), 24);
  const QRect titleBar(frame.x(), frame.y(), frame.width(), strip);
  for (const QScreen* screen : QGuiApplication::screens()) {
    const QRect seen = screen->availableGeometry().intersected(titleBar);
    if (seen.height() >= strip && seen.width() >= std::min(frame.width(), 64)) return true;
  }
  return false;
}

}  // namespace

void rememberPlaces(bool on) { gRememberPlaces = on; }
bool remembersPlaces() { return gRememberPlaces; }

void WindowImpl::restorePlace() {
  const Layout& layout = owner_.layout_;
  // Keyed by the caption it opens with: a caption the procedure sets later (the file's name in
  // it, say) does not make it another window.
  placeKey_ = placeKey(layout);
  if (!gRememberPlaces || !placeKey_) return;
  const std::optional<std::string>& key = placeKey_;
  const std::optional<Place> place =
    parsePlace(frame::GETINI(kPlacesSection, *key, "", frame::kSettingsFileName));
  if (!place) return;
  QRect frame = place->frame;
  if (layout.flags & Flag::Resizable) {
    // Never smaller than the window's minimum (its designed size where the layout says so).
    frame.setSize(frame.size().expandedTo(top_->minimumSize()).expandedTo(top_->minimumSizeHint()));
  } else {
    frame.setSize(top_->size());
  }
  if (!onAScreen(frame)) return;
  if (layout.flags & Flag::Resizable) top_->resize(frame.size());
  top_->move(frame.topLeft());
  restoreMaximized_ = place->maximized && (layout.flags & Flag::Resizable);
}

void WindowImpl::savePlace() {
  const std::optional<std::string>& key = placeKey_;
  if (!gRememberPlaces || !top_ || !top_->isVisible() || !key) return;
  const bool maximized = top_->isMaximized();
  QRect frame(top_->pos(), top_->size());
  if (maximized) {
    // The place it goes back to when no longer maximised, its frame corner as pos() gives it.
    const QRect normal = top_->normalGeometry();
    if (normal.isValid())
      frame = QRect(normal.topLeft() - (top_->geometry().topLeft() - top_->pos()), normal.size());
  }
  QString text = QStringLiteral("%1,%2,%3,%4")
                   .arg(frame.x())
                   .arg(frame.y())
                   .arg(frame.width())
                   .arg(frame.height());
  if (maximized) text += QStringLiteral(",max");
  frame::PUTINI(kPlacesSection, *key, text.toStdString(), frame::kSettingsFileName);
}

// Tab and Shift+Tab go through the controls as a page is read: row by row from the top, each row
// from the left. Controls whose tops lie within a few units of a row's first control belong to
// that row (a prompt and its entry beside it); controls at one place keep the order of the
// layout's table. A frame (a panel, a group, an option group, a sheet) is read as one block at
// its place: what lies in it is gone through before what comes after it, so the fields of a
// panel beside a list follow one another. A toolbar's controls come first, as the toolbar lies
// above the client area. Disabled and hidden controls stay in the chain; Qt passes over them.
void WindowImpl::orderTabs() {
  tabsDirty_ = false;
  struct Node {
    ControlState* c;
    QRect at;               // pixels, in its host's coordinates
    bool stop;              // takes the focus by Tab
    bool frame;             // holds others
    int inside = -1;        // the node of the innermost frame it lies in
    std::vector<int> held;  // the nodes lying in it (a frame)
  };
  std::vector<Node> nodes;
  for (ControlState* c : order_) {
    QWidget* w = c->widget;
    if (!w || !c->kind().isPlaced()) continue;
    const Kind k = c->decl.kind;
    const bool frame =
      (k == Kind::Panel || k == Kind::Group || k == Kind::Option || k == Kind::Sheet) &&
      w->parentWidget() == client_;
    // Only a picture that scrolls has a use for the keyboard; a sheet's tabs are changed by the
    // arrow keys, its scroll buttons are for the mouse.
    if (k == Kind::Image)
      w->setFocusPolicy(static_cast<ImageBox*>(w)->scrolls() ? Qt::StrongFocus : Qt::NoFocus);
    // Tab leaves a text box as it leaves every other control, so the keyboard is never caught
    // in one (a review or cast list has no use for tab characters).
    if (auto* box = qobject_cast<QPlainTextEdit*>(w); box && k == Kind::Text)
      box->setTabChangesFocus(true);
    if (k == Kind::Sheet)
      for (QToolButton* b : w->findChildren<QToolButton*>()) b->setFocusPolicy(Qt::NoFocus);
    const bool stop = w->focusPolicy() & Qt::TabFocus;
    if (frame || stop) nodes.push_back({c, w->geometry(), stop, frame});
  }
  const auto area = [](const QRect& r) { return qint64(r.width()) * r.height(); };
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    if (nodes[i].c->widget->parentWidget() != client_) continue;  // a toolbar's
    for (std::size_t f = 0; f < nodes.size(); ++f) {
      if (f == i || !nodes[f].frame) continue;
      const bool declared =
        nodes[i].c->decl.parent == nodes[f].c->decl.number && nodes[f].c->decl.number != 0;
      const bool lies = nodes[f].at.adjusted(-1, -1, 1, 1).contains(nodes[i].at) &&
                        area(nodes[f].at) > area(nodes[i].at);
      if (!declared && !lies) continue;
      const int now = nodes[i].inside;
      if (now < 0 || area(nodes[f].at) < area(nodes[static_cast<std::size_t>(now)].at))
        nodes[i].inside = static_cast<int>(f);
    }
  }
  std::vector<int> top;  // the toolbar's, then the client area's outermost
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    if (nodes[i].inside >= 0)
      nodes[static_cast<std::size_t>(nodes[i].inside)].held.push_back(static_cast<int>(i));
    else
      top.push_back(static_cast<int>(i));
  }
  const int tolerance = std::max(2, units_.toPixelsY(4));
  const auto inToolbar = [this, &nodes](int n) {
    return nodes[static_cast<std::size_t>(n)].c->widget->parentWidget() != client_;
  };
  // One level in reading order: rows by their tops, each row by its lefts.
  const auto readingOrder = [&](std::vector<int>& level) {
    const auto at = [&nodes](int n) { return nodes[static_cast<std::size_t>(n)].at; };
    std::stable_sort(level.begin(), level.end(), [&](int a, int b) {
      if (inToolbar(a) != inToolbar(b)) return inToolbar(a);
      return at(a).top() < at(b).top();
    });
    std::size_t row = 0;
    while (row < level.size()) {
      std::size_t end = row + 1;
      while (end < level.size() && inToolbar(level[end]) == inToolbar(level[row]) &&
             at(level[end]).top() - at(level[row]).top() <= tolerance)
        ++end;
      std::stable_sort(level.begin() + static_cast<std::ptrdiff_t>(row),
                       level.begin() + static_cast<std::ptrdiff_t>(end),
                       [&](int a, int b) { return at(a).left() < at(b).left(); });
      row = end;
    }
  };
  std::vector<QWidget*> chain;
  std::function<void(std::vector<int>&)> walk = [&](std::vector<int>& level) {
    readingOrder(level);
    for (int n : level) {
      Node& node = nodes[static_cast<std::size_t>(n)];
      if (node.stop) chain.push_back(node.c->widget);  // a sheet's tabs before its pages
      if (node.frame) walk(node.held);
    }
  };
  walk(top);
  for (std::size_t i = 1; i < chain.size(); ++i) QWidget::setTabOrder(chain[i - 1], chain[i]);
}

}  // namespace rt
