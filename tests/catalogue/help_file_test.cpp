// The help file the Help menu opens names every command of the catalogue window's menus, shows
// only pictures that are there, and has the index that Search opens.

#include "layouts/catalog_layout.h"
#include "runtime/layout.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QString>

namespace {

QString helpText() {
  QFile f(QStringLiteral(REEL_SOURCE_DIR "/docs/FILM.html"));
  EXPECT_TRUE(f.open(QIODevice::ReadOnly));
  return QString::fromUtf8(f.readAll());
}

// The help's words as a reader sees them: markup and entities dropped, blanks folded.
QString plain(QString html) {
  html.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
  html.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
  html.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
  return html.simplified();
}

TEST(HelpFile, NamesEveryMenuCommand) {
  const QString help = plain(helpText());
  int items = 0;
  for (const rt::Control& c : layouts::catalogLayout().controls) {
    if (c.kind != rt::Kind::Item || c.text.isEmpty()) continue;
    ++items;
    QString text = c.text;
    text.remove('&');
    EXPECT_TRUE(help.contains(text, Qt::CaseInsensitive)) << text.toStdString();
  }
  EXPECT_GT(items, 40);
}

TEST(HelpFile, EveryPictureItShowsIsThereAndTheIndexIsThere) {
  const QString html = helpText();
  static const QRegularExpression image(QStringLiteral(R"re(<img src="([^"]+)")re"));
  int pictures = 0;
  for (auto it = image.globalMatch(html); it.hasNext(); ++pictures) {
    const QString file = it.next().captured(1);
    EXPECT_TRUE(QFileInfo::exists(QStringLiteral(REEL_SOURCE_DIR "/docs/") + file))
      << file.toStdString();
  }
  EXPECT_GT(pictures, 5);
  EXPECT_TRUE(html.contains(QStringLiteral("id=\"search\"")));
  EXPECT_TRUE(html.contains(QStringLiteral("id=\"contents\"")));
}

}  // namespace
