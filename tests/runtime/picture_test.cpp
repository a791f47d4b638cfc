// Image controls: pictures of every kind the program meets, their natural size, and the missing
// picture in place of a blank or unreadable file.

#include "runtime/window.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPicture>
#include <QScrollArea>
#include <QTest>
#include <QWidget>
#include "support/qt_temp_folder.h"

namespace {

// A 24-bit PCX file (three planes, run-length encoded) of a solid colour.
QByteArray pcxImage(int width, int height, QRgb colour) {
  QByteArray header(128, '\0');
  const int bytesPerLine = width + (width % 2);
  header[0] = 10;  // manufacturer
  header[1] = 5;   // version
  header[2] = 1;   // run-length encoding
  header[3] = 8;   // bits per pixel and plane
  auto put16 = [&](int at, int v) {
    header[at] = static_cast<char>(v & 0xFF);
    header[at + 1] = static_cast<char>((v >> 8) & 0xFF);
  };
  put16(8, width - 1);
  put16(10, height - 1);
  put16(12, 72);
  put16(14, 72);
  header[65] = 3;  // planes
  put16(66, bytesPerLine);
  put16(68, 1);
  QByteArray data = header;
  const int channels[3] = {qRed(colour), qGreen(colour), qBlue(colour)};
  for (int y = 0; y < height; ++y) {
    for (int channel : channels) {
      int left = bytesPerLine;
      while (left > 0) {
        const int run = std::min(left, 63);
        data.append(static_cast<char>(0xC0 | run));
        data.append(static_cast<char>(channel));
        left -= run;
      }
    }
  }
  return data;
}

class Pictures : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    QImage png(60, 40, QImage::Format_RGB32);
    png.fill(Qt::red);
    ASSERT_TRUE(png.save(path("photo.png")));
    QImage bmp(24, 16, QImage::Format_RGB32);
    bmp.fill(Qt::blue);
    ASSERT_TRUE(bmp.save(path("film.bmp")));
    QImage missing(30, 20, QImage::Format_RGB32);
    missing.fill(Qt::gray);
    ASSERT_TRUE(missing.save(path("noimage.png")));
    rt::setMissingPicture(path("noimage.png"));
    window = std::make_unique<rt::Window>(rt::Layout{
      .caption = "Pictures",
      .at = {-1, -1, 200, 150},
      .controls = {
        {.kind = rt::Kind::Image, .number = 592, .name = "IMAGE", .at = {5, 5, 80, 100}}}});
    window->open();
  }
  void TearDown() override { rt::setMissingPicture(QString()); }
  QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
  QSize unitsOf(int w, int h) const {
    return QSize(window->units().toUnitsX(w), window->units().toUnitsY(h));
  }

  testsupport::QtTempFolder dir;
  std::unique_ptr<rt::Window> window;
};

TEST_F(Pictures, ReportTheirNaturalSizeInDialogUnits) {
  window->setImage(592, path("photo.png"));
  EXPECT_EQ(window->naturalSize(592), unitsOf(60, 40));
  EXPECT_EQ(window->image(592), path("photo.png"));
  // The name's case and extension do not decide the format: the content does.
  QFile::copy(path("film.bmp"), path("FILM.GIF"));
  window->setImage(592, path("FILM.GIF"));
  EXPECT_EQ(window->naturalSize(592), unitsOf(24, 16));
}

TEST_F(Pictures, BlankOrUnreadableFilesShowTheMissingPicture) {
  for (const QString& file : {QString(), QStringLiteral("   "), path("absent.gif"),
                              path("photo.png") + QStringLiteral(".x")}) {
    window->setImage(592, path("photo.png"));
    window->setImage(592, file);
    EXPECT_EQ(window->naturalSize(592), unitsOf(30, 20)) << file.toStdString();
    EXPECT_EQ(window->image(592), file);
  }
  QFile damaged(path("damaged.pcx"));
  ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
  damaged.write("not a picture at all");
  damaged.close();
  window->setImage(592, path("damaged.pcx"));
  EXPECT_EQ(window->naturalSize(592), unitsOf(30, 20));
  rt::setMissingPicture(QString());
  window->setImage(592, path("absent.gif"));
  EXPECT_EQ(window->naturalSize(592), QSize(0, 0));
}

// The picture shown again from the same file stays as it was only while the file does: a file
// rewritten, removed or made, or the missing picture replaced, is read again.
TEST_F(Pictures, AFileShownAgainIsReadAgainWhenItChanged) {
  const auto save = [&](const char* name, int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::green);
    ASSERT_TRUE(image.save(path(name)));
  };
  // Rewritten with other dimensions.
  window->setImage(592, path("photo.png"));
  ASSERT_EQ(window->naturalSize(592), unitsOf(60, 40));
  save("photo.png", 50, 30);
  window->setImage(592, path("photo.png"));
  EXPECT_EQ(window->naturalSize(592), unitsOf(50, 30));
  // Removed: the missing picture; made again: its own.
  ASSERT_TRUE(QFile::remove(path("photo.png")));
  window->setImage(592, path("photo.png"));
  EXPECT_EQ(window->naturalSize(592), unitsOf(30, 20));
  save("photo.png", 44, 22);
  window->setImage(592, path("photo.png"));
  EXPECT_EQ(window->naturalSize(592), unitsOf(44, 22));
  // The missing picture replaced while it stands for an absent file.
  window->setImage(592, path("absent.gif"));
  ASSERT_EQ(window->naturalSize(592), unitsOf(30, 20));
  save("noimage.png", 36, 24);
  window->setImage(592, path("absent.gif"));
  EXPECT_EQ(window->naturalSize(592), unitsOf(36, 24));
  // Another missing picture named.
  save("other.png", 12, 8);
  rt::setMissingPicture(path("other.png"));
  window->setImage(592, path("absent.gif"));
  EXPECT_EQ(window->naturalSize(592), unitsOf(12, 8));
}

TEST_F(Pictures, PaintbrushFilesAreRead) {
  QFile pcx(path("Poster.PCX"));
  ASSERT_TRUE(pcx.open(QIODevice::WriteOnly));
  pcx.write(pcxImage(33, 21, qRgb(0, 128, 0)));
  pcx.close();
  window->setImage(592, path("Poster.PCX"));
  EXPECT_EQ(window->naturalSize(592), unitsOf(33, 21));

  // A header claiming a picture of 60000 by 60000 over a few bytes: refused, the missing picture.
  QByteArray hostile = pcxImage(2, 2, qRgb(0, 0, 0));
  hostile[8] = hostile[10] = static_cast<char>(0x5F);
  hostile[9] = hostile[11] = static_cast<char>(0xEA);
  QFile big(path("big.pcx"));
  ASSERT_TRUE(big.open(QIODevice::WriteOnly));
  big.write(hostile);
  big.close();
  window->setImage(592, path("big.pcx"));
  EXPECT_EQ(window->naturalSize(592), unitsOf(30, 20));
}

TEST_F(Pictures, PageImagesAreReadAsVectorPictures) {
  QPicture page;
  QPainter painter(&page);
  painter.drawRect(0, 0, 850, 1100);
  painter.drawText(100, 100, QStringLiteral("Title List"));
  painter.end();
  ASSERT_TRUE(page.save(path("page1.pic")));
  window->setImage(592, path("page1.pic"));
  EXPECT_EQ(window->naturalSize(592),
            unitsOf(page.boundingRect().width(), page.boundingRect().height()));
  // Drawn without fault at any size.
  window->setPosition(592, {0, 0, 40, 50});
  window->widget(592)->grab();
}

}  // namespace

namespace {

TEST_F(Pictures, AScrollingImageDrawsItsPictureAtTheSizeGiven) {
  window->setImage(592, path("photo.png"));
  auto* area = qobject_cast<QScrollArea*>(window->widget(592));
  ASSERT_NE(area, nullptr);
  EXPECT_EQ(area->widget()->size(), area->viewport()->size());  // fitted while it does not scroll
  window->setScrollBars(592, true, true);
  EXPECT_EQ(area->widget()->size(), QSize(60, 40));  // its own size at first
  window->setPictureSize(592, 200, 300);
  const rt::DialogUnits du = window->units();
  EXPECT_EQ(area->widget()->size(), QSize(du.toPixelsX(200), du.toPixelsY(300)));
  EXPECT_EQ(area->horizontalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
  window->setScrollBars(592, false, true);
  EXPECT_EQ(area->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  window->setBackground(592, "white");
  EXPECT_EQ(area->viewport()->palette().color(QPalette::Window), QColor(Qt::white));
}

}  // namespace

namespace {

TEST_F(Pictures, ALeftClickOnAnAlertedImageComesAsAnAlertKey) {
  window->setImage(592, path("photo.png"));
  window->alert(rt::Key::MouseLeft, 592);
  auto* area = qobject_cast<QScrollArea*>(window->widget(592));
  ASSERT_NE(area, nullptr);
  QTest::mouseClick(area->widget(), Qt::RightButton);  // not alerted: nothing
  QTest::mouseClick(area->widget(), Qt::LeftButton);
  window->post(rt::Event::Resized, -1);
  std::vector<std::pair<rt::Event, int>> events;
  while (window->accept() && !(window->event() == rt::Event::Resized && window->control() == -1))
    if (window->event() == rt::Event::AlertKey)
      events.emplace_back(window->event(), window->control());
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].second, 592);
  EXPECT_EQ(rt::keyCode(), rt::Key::MouseLeft);
}

}  // namespace
