#pragma once
// Reading back a report's PDF with poppler's tools: the words with their boxes
// (`pdftotext -bbox`), the plain text in reading order (`pdftotext`), and the page count.

#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <vector>

namespace reports::pdfcheck {

// One word: its page (1-based) and box in points (1/72 inch) from the page's top left.
struct Word {
  int page = 0;
  double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
  QString text;
};

inline QString runTool(const QString& tool, const QStringList& arguments) {
  QProcess p;
  p.start(tool, arguments);
  if (!p.waitForFinished(60000)) return {};
  return QString::fromUtf8(p.readAllStandardOutput());
}

inline std::vector<Word> pdfWords(const QString& pdf) {
  const QString html = runTool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, "-"});
  std::vector<Word> words;
  int page = 0;
  static const QRegularExpression token(QStringLiteral(
    R"re(<page |<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re"));
  for (auto it = token.globalMatch(html); it.hasNext();) {
    const auto m = it.next();
    if (m.captured(0).startsWith(QStringLiteral("<page"))) {
      ++page;
      continue;
    }
    QString text = m.captured(5);
    text.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    words.push_back({page, m.captured(1).toDouble(), m.captured(2).toDouble(),
                     m.captured(3).toDouble(), m.captured(4).toDouble(), text});
  }
  return words;
}

// The text of every page, pages separated by form feeds, lines by line breaks.
inline QString pdfText(const QString& pdf) {
  return runTool(QStringLiteral("pdftotext"), {pdf, "-"});
}

inline int pdfPages(const QString& pdf) {
  const QString info = runTool(QStringLiteral("pdfinfo"), {pdf});
  const auto m = QRegularExpression(QStringLiteral(R"(Pages:\s+(\d+))")).match(info);
  return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// Thousandths of an inch as points.
inline double points(double thousandths) { return thousandths * 72.0 / 1000.0; }

}  // namespace reports::pdfcheck
