#pragma once
// Reading back a PDF with poppler's tools, the one reader every report test uses: the words with
// their boxes (`pdftotext -bbox`), the words of each page, the plain text in reading order
// (`pdftotext`) and the number of pages (`pdfinfo`).

#include <gtest/gtest.h>

#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <vector>

namespace test_support {

// One word: its page (1-based) and box in points (1/72 inch) from the page's top left.
struct PdfWord {
  int page = 0;
  double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
  QString text;
};

// The standard output of a poppler tool; a tool that does not finish fails the test.
inline QString pdfTool(const QString& tool, const QStringList& arguments) {
  QProcess p;
  p.start(tool, arguments);
  EXPECT_TRUE(p.waitForFinished(60000)) << tool.toStdString() << " did not finish";
  return QString::fromUtf8(p.readAllStandardOutput());
}

// Every word of the file in reading order, with the markup's escapes undone.
inline std::vector<PdfWord> pdfWords(const QString& pdf) {
  const QString html = pdfTool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
  std::vector<PdfWord> words;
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
    text.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
    text.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    text.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
    text.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    words.push_back({page, m.captured(1).toDouble(), m.captured(2).toDouble(),
                     m.captured(3).toDouble(), m.captured(4).toDouble(), text});
  }
  return words;
}

// The words of each page, in reading order (a page with no words at the end is not counted:
// use pdfPageCount for the number of pages).
inline std::vector<QStringList> pdfWordsPerPage(const QString& pdf) {
  std::vector<QStringList> pages;
  for (const PdfWord& w : pdfWords(pdf)) {
    if (static_cast<int>(pages.size()) < w.page) pages.resize(static_cast<std::size_t>(w.page));
    pages[static_cast<std::size_t>(w.page - 1)] << w.text;
  }
  return pages;
}

// The text of every page, pages separated by form feeds, lines by line breaks.
inline QString pdfText(const QString& pdf) {
  return pdfTool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
}

// The number of pages, as pdfinfo reads it; -1 when it cannot.
inline int pdfPageCount(const QString& pdf) {
  const QString info = pdfTool(QStringLiteral("pdfinfo"), {pdf});
  static const QRegularExpression pages(QStringLiteral(R"(Pages:\s+(\d+))"));
  const auto m = pages.match(info);
  return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// The first word with this text (on this page, when page is not 0); nullptr when there is none.
inline const PdfWord* findPdfWord(const std::vector<PdfWord>& words, const QString& text, int page = 0) {
  for (const PdfWord& w : words)
    if (w.text == text && (page == 0 || w.page == page)) return &w;
  return nullptr;
}

// Thousandths of an inch as points.
inline double points(double thousandths) { return thousandths * 72.0 / 1000.0; }

}  // namespace test_support
