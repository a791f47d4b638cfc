// The small windows of the catalogue window, headless through the test responder: captions,
// controls and texts, the long texts reaching the record buffer, the picture viewer's size for
// no picture, a small, a large, a missing and an unreadable picture and the PCX and WMF forms,
// the splash window's two ways of closing, and the about box's link.

#include "catalogue/small_windows.h"
#include "catalogue/custom_names.h"
#include "frame/program_state.h"
#include "frame/settings.h"
#include "layouts/small_layouts.h"
#include "runtime/responder.h"
#include "runtime/window.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QKeySequence>
#include <QProcess>
#include "support/qt_temp_folder.h"
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace catalogue {
namespace {

using rt::Window;

// Opens the small windows one at a time and checks what they show, what they write to the global
// record buffer frame::MOV and how they close. A test fills MOV or the settings first, then queues
// steps, presses or timer events on an rt::Responder, and only then calls the window's procedure,
// which plays the queue and returns once the window has closed. Steps read or type inside the open
// window; MOV and the responder's lists are checked after the return. The fixture gives its tests
// their own settings folder and resets the global state around them.
class SmallWindows : public ::testing::Test {
protected:
  void SetUp() override {
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test goes on without a
    // folder for its files.
    ASSERT_TRUE(temp.isValid());
    previousConfig_ = qgetenv("XDG_CONFIG_HOME");
    // Set before the program state is reset and before a window opens, so that the INI entries
    // written by the about box tests stay out of the user's own settings.
    qputenv("XDG_CONFIG_HOME", temp.filePath("config").toLocal8Bit());
    // MOV is a global and outlives a test. Without the reset, a text or picture name left by one
    // test would show up in the next, and the test that types into an empty review box would find
    // old text there.
    frame::resetProgramState();
    // Names the picture that stands in for a file that is missing or unreadable;
    // MissingAndUnreadablePicturesShowTheNoImagePicture depends on it.
    rt::setMissingPicture(":/pictures/noimage.gif");
  }
  void TearDown() override {
    qputenv("XDG_CONFIG_HOME", previousConfig_);
    frame::resetProgramState();
  }

  // Writes a picture of one colour and the given pixel size to the temporary folder and returns
  // its path. QImage::save is given no format and takes it from the suffix, so the name picks the
  // encoder: "a.jpg" becomes a JPEG file, "c.bmp" a bitmap. Using a name twice in one test
  // overwrites the first file.
  QString picture(const char* name, int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    // A new QImage has uninitialised pixels, so they are set before saving.
    image.fill(Qt::darkCyan);
    const QString path = temp.filePath(name);
    EXPECT_TRUE(image.save(path));
    return path;
  }

  // The size of the viewer window and the place of its OK button, read while it is open.
  struct Viewer {
    rt::Rect client;
    rt::Rect ok;
    rt::Rect picture;
    bool pictureHidden = false;
    // The picture's own size as the window reports it. The tests compare it with the 100 by 60
    // minimum or with another picture's natural size, not with the pixel count of the file, so
    // they do not depend on how pixels are converted to window units.
    QSize natural;
    QString caption;
  };
  // Shows the file in the viewer and returns what was measured while it was open. The step is
  // queued before the press, so it reads the window before OK closes it. It can fill the local
  // variable by reference because VIEWGRAPHIC does not return until the window has closed. An
  // empty name means a record without a picture.
  Viewer view(const QString& file) {
    frame::MOV.GRAPHICFILE = file.toStdString();
    Viewer seen;
    user.step([&seen](Window& w) {
      seen.client = w.geometry();
      seen.ok = w.position(layouts::ViewGraphicControls::OK);
      seen.picture = w.position(layouts::ViewGraphicControls::PICTURE);
      seen.pictureHidden = w.isHidden(layouts::ViewGraphicControls::PICTURE);
      seen.natural = w.naturalSize(layouts::ViewGraphicControls::PICTURE);
      seen.caption = w.caption();
    });
    user.press(layouts::ViewGraphicControls::OK);
    VIEWGRAPHIC();
    // An entry here would mean that the responder had to close a window its script had left open.
    EXPECT_TRUE(user.idleCloses().isEmpty()) << "the viewer did not close on OK";
    // A missing or broken picture has to be handled quietly too, so this holds for every file a
    // test passes in.
    EXPECT_TRUE(user.shown().empty()) << "a picture problem showed a message";
    return seen;
  }

  // The viewer's window size and button place for a picture area of width x height.
  static void expectViewerFor(const Viewer& v, int width, int height) {
    // The window is 30 higher than the picture area, which leaves a strip for the button. For an
    // area of 100 by 60 the window is 100 by 90 and OK sits at x = 100 / 2 - 15 = 35, y = 60 + 8 =
    // 68. The window size may be off by one, the button place may not; an odd width is halved
    // downwards.
    EXPECT_EQ(v.caption, "Display Graphic");
    EXPECT_NEAR(v.client.width, width, 1);
    EXPECT_NEAR(v.client.height, height + 30, 1);
    EXPECT_EQ(v.ok.x, width / 2 - 15);
    EXPECT_EQ(v.ok.y, height + 8);
  }

  testsupport::QtTempFolder temp;
  rt::Responder user;

private:
  QByteArray previousConfig_;
};

// --- the picture viewer ---------------------------------------------------------------------------

TEST_F(SmallWindows, ViewerWithoutAPictureShowsAnEmpty100By60Area) {
  // The empty name leaves the minimum area in place and hides the picture control instead of
  // showing the no-image picture.
  const Viewer v = view("");
  expectViewerFor(v, 100, 60);
  EXPECT_TRUE(v.pictureHidden);
}

TEST_F(SmallWindows, ViewerForASmallPictureKeepsTheSmallestSize) {
  const Viewer v = view(picture("small.png", 40, 20));
  // These three make sure the picture really is smaller than the minimum both ways; otherwise the
  // checks below would pass or fail for another case.
  ASSERT_GT(v.natural.width(), 0);
  ASSERT_LT(v.natural.width(), 100);
  ASSERT_LT(v.natural.height(), 60);
  expectViewerFor(v, 100, 60);
  EXPECT_FALSE(v.pictureHidden);
  // The picture keeps its own size, centred in the area.
  EXPECT_EQ(v.picture.width, v.natural.width());
  // Half of the unused width lies to the left: a natural width of 40 would give x = (100 - 40) / 2
  // = 30.
  EXPECT_EQ(v.picture.x, (100 - v.natural.width()) / 2);
}

TEST_F(SmallWindows, ViewerForALargePictureTakesItsSize) {
  // Larger than the minimum both ways, so the area takes the natural size and the picture fills it
  // from the top left corner, with no centring.
  const Viewer v = view(picture("large.jpg", 900, 500));
  ASSERT_GT(v.natural.width(), 100);
  ASSERT_GT(v.natural.height(), 60);
  expectViewerFor(v, v.natural.width(), v.natural.height());
  EXPECT_EQ(v.picture, (rt::Rect{0, 0, v.natural.width(), v.natural.height()}));
}

TEST_F(SmallWindows, ViewerForAWidePictureRaisesOnlyTheHeight) {
  // Width and height are held to their minimum separately: the width follows the 800 pixel picture
  // while the height, from only 10 pixels, is raised to 60.
  const Viewer v = view(picture("wide.bmp", 800, 10));
  ASSERT_GT(v.natural.width(), 100);
  expectViewerFor(v, v.natural.width(), 60);
}

TEST_F(SmallWindows, MissingAndUnreadablePicturesShowTheNoImagePicture) {
  // Checked first because the comparisons below are between natural sizes; without the resource
  // they could agree for the wrong reason.
  const QImage noImage(":/pictures/noimage.gif");
  ASSERT_FALSE(noImage.isNull()) << "the program's noimage.gif is not among the resources";

  const Viewer missing = view(temp.filePath("gone.gif"));
  EXPECT_FALSE(missing.natural.isEmpty());
  const QString junk = temp.filePath("junk.gif");
  {
    // The inner block closes the file, so its bytes are on disk before the viewer reads it.
    QFile f(junk);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Starts like a GIF but has no picture behind the signature, so a check of the first bytes
    // alone would accept it.
    f.write("GIF89a this is not a picture");
  }
  const Viewer unreadable = view(junk);
  EXPECT_EQ(unreadable.natural, missing.natural);
  // The lambda returns before view is called, and its local QFile is closed by then; the viewer
  // therefore finds all 300 bytes.
  const Viewer wrongPcx = view([&] {
    const QString p = temp.filePath("junk.pcx");
    QFile f(p);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(300, '\x0A'));
    return p;
  }());
  EXPECT_EQ(wrongPcx.natural, missing.natural);
}

TEST_F(SmallWindows, GifJpegBmpIcoAndPngPicturesAreRead) {
  // Each written at 48 x 32 pixels (the GIF is the program's own picture, copied out), and each
  // compared with a PNG of the same size.
  const QImage gif(":/pictures/noimage.gif");
  ASSERT_FALSE(gif.isNull());
  // The upper-case suffix, like "b.JPEG" below, checks that the case of the suffix does not
  // matter.
  const QString gifFile = temp.filePath("copy.GIF");
  ASSERT_TRUE(QFile::copy(":/pictures/noimage.gif", gifFile));
  const Viewer gifView = view(gifFile);
  // The PNG is made with the GIF's pixel size, so equal natural sizes mean the GIF was decoded at
  // its full size.
  EXPECT_EQ(gifView.natural, view(picture("gif_size.png", gif.width(), gif.height())).natural);

  const Viewer reference = view(picture("reference.png", 48, 32));
  // An empty reference would let the loop below pass with pictures that were not read at all.
  ASSERT_FALSE(reference.natural.isEmpty());
  for (const char* name : {"a.jpg", "b.JPEG", "c.bmp", "d.ico"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(view(picture(name, 48, 32)).natural, reference.natural);
  }
}

TEST_F(SmallWindows, PaintbrushAndMetafilePicturesAreRead) {
  const Viewer pcx = view(REEL_TEST_DATA "/small_window_picture.pcx");
  const Viewer wmf = view(REEL_TEST_DATA "/small_window_drawing.wmf");
  const Viewer png = view(picture("same.png", 40, 24));
  // Both are 40 x 24 pixels, so they must agree exactly. The metafile is checked only by its shape
  // and by being wider than the PNG.
  EXPECT_EQ(pcx.natural, png.natural) << "the 40 x 24 PCX file";
  EXPECT_GT(wmf.natural.width(), wmf.natural.height()) << "the 2:1 metafile";
  EXPECT_GT(wmf.natural.width(), png.natural.width());
}

// --- the review and cast pages -----------------------------------------------------------------

TEST_F(SmallWindows, ReviewPageShowsTheTitleAndKeepsTheTypedText) {
  // The fields are filled before the window opens, since the step expects to find them in the
  // controls.
  frame::MOV.TITLEKEY = "ALIEN";
  frame::MOV.CONTENTS = "old review";
  user.step([](Window& w) {
    EXPECT_EQ(w.caption(), "ReelCabinet Review Page");
    EXPECT_EQ(w.text(layouts::LongTextControls::TITLE), "ALIEN");
    EXPECT_EQ(w.text(layouts::LongTextControls::TEXT), "old review");
    EXPECT_EQ(w.text(layouts::LongTextControls::OK), "OK");
    // Typing replaces the whole text and does not add to it, which is why "old review" must be
    // gone from the record afterwards.
    w.type(layouts::LongTextControls::TEXT, "In space no one\nhears you scream.");
  });
  user.press(layouts::LongTextControls::OK);
  COMMENTWINDOW();
  EXPECT_TRUE(user.idleCloses().isEmpty());
  const std::string contents = frame::MOV.CONTENTS.str();
  // The two lines are looked for separately and the break between them is left open here; the cast
  // page test fixes it as carriage return and line feed.
  EXPECT_EQ(contents.substr(0, 15), "In space no one");
  EXPECT_NE(contents.find("hears you scream."), std::string::npos);
  EXPECT_EQ(contents.find("old review"), std::string::npos);
}

TEST_F(SmallWindows, KeysTypedIntoTheReviewBoxReachTheRecordOnOK) {
  user.step([](Window& w) {
    // Sends key events to the edit box itself, where the other tests use the window's type call.
    // The assertion inside the step leaves only the step, so the press on OK still follows. The
    // exact result relies on CONTENTS being empty after SetUp.
    QWidget* box = w.widget(layouts::LongTextControls::TEXT);
    ASSERT_NE(box, nullptr);
    box->setFocus();
    QTest::keyClicks(box, "Typed by hand");
  });
  user.press(layouts::LongTextControls::OK);
  COMMENTWINDOW();
  EXPECT_EQ(frame::MOV.CONTENTS.str(), "Typed by hand");
}

TEST_F(SmallWindows, LongTextsAreCutAtTheirFieldWidths) {
  // 6000 letters are typed into a field that holds 5000, so the last 1000 must be dropped; the
  // cast page does the same with 9000 and 8000.
  user.step([](Window& w) { w.type(layouts::LongTextControls::TEXT, QString(6000, 'r')); });
  user.press(layouts::LongTextControls::OK);
  COMMENTWINDOW();
  EXPECT_EQ(frame::MOV.CONTENTS.str(), std::string(5000, 'r'));

  user.step([](Window& w) {
    EXPECT_EQ(w.caption(), "ReelCabinet Cast Page");
    w.type(layouts::LongTextControls::TEXT, QString(9000, 'c'));
  });
  user.press(layouts::LongTextControls::OK);
  SONGSWINDOW();
  EXPECT_EQ(frame::MOV.CAST.str(), std::string(8000, 'c'));
  // Saving the cast must leave the review from the first window as it was.
  EXPECT_EQ(frame::MOV.CONTENTS.str(), std::string(5000, 'r'));
}

TEST_F(SmallWindows, CastPageClosedByItsCloseBoxKeepsTheText) {
  frame::MOV.CAST = "Sigourney Weaver";
  user.step(
    [](Window& w) { w.type(layouts::LongTextControls::TEXT, "Sigourney Weaver\nJohn Hurt"); });
  // The close box keeps the typed text just as OK does; it does not cancel.
  user.close();
  SONGSWINDOW();
  // The record keeps line breaks as carriage return and line feed.
  EXPECT_EQ(frame::MOV.CAST.str(), "Sigourney Weaver\r\nJohn Hurt");
}

// --- the splash window -----------------------------------------------------------------------------

TEST_F(SmallWindows, SplashClosesOnItsFiveSecondTimer) {
  user.step([](Window& w) {
    EXPECT_EQ(w.caption(), "");
    EXPECT_EQ(w.text(layouts::SplashControls::FIRSTWORD), "Reel");
    EXPECT_EQ(w.text(layouts::SplashControls::SECONDWORD), "Cabinet");
    EXPECT_EQ(w.text(layouts::SplashControls::VERSION), "Version 5.1");
    EXPECT_FALSE(w.text(layouts::SplashControls::COPYRIGHT).isEmpty());
    EXPECT_EQ(w.timer(), 500);
  });
  // Queues the timer event, so the test does not wait for the real time to pass.
  user.timer();
  FILMSPLASH();
  EXPECT_TRUE(user.idleCloses().isEmpty()) << "the splash did not close itself";
  EXPECT_TRUE(user.scriptDone());
  // The timer's way of closing also leaves 2 in GLOBALRESPONSE; the click tests do not check this
  // value.
  EXPECT_EQ(frame::GLOBALRESPONSE, 2);
}

TEST_F(SmallWindows, SplashClosesOnAClick) {
  for (int key : {rt::Key::MouseLeft, rt::Key::MouseRight, rt::Key::MouseLeft2}) {
    SCOPED_TRACE(key);
    // A new responder for each pass, because a pass that succeeds leaves its second step unused,
    // and that step would otherwise fail the next window.
    rt::Responder clicks;
    clicks.step([key](Window& w) {
      // The key code is set before the event is posted, so it is in place when the window handles
      // the event.
      rt::setKeyCode(key);
      w.post(rt::Event::AlertKey);
    });
    clicks.step([](Window&) { ADD_FAILURE() << "the splash is still open after the click"; });
    FILMSPLASH();
    EXPECT_TRUE(clicks.idleCloses().isEmpty());
    // The second step runs only if the splash outlives the click. An unfinished script is
    // therefore the proof that it closed in time.
    EXPECT_FALSE(clicks.scriptDone());
  }
}

// A mouse click as the user makes it: delivered to the deepest widget under the middle of the window.
void clickMiddle(Window& w, Qt::MouseButton button, bool twice) {
  // QTest delivers the event straight to the widget it is given, so the search starts at the
  // window's own widget and goes down to the one a user would hit.
  QWidget* target = w.widget(0);
  QPoint at(target->width() / 2, target->height() / 2);
  while (QWidget* child = target->childAt(at)) {
    // The point is converted while target is still the parent; swapping these two lines would map
    // it from the child to itself and leave it in the wrong coordinates.
    at = child->mapFrom(target, at);
    target = child;
  }
  if (twice)
    QTest::mouseDClick(target, button, {}, at);
  else
    QTest::mouseClick(target, button, {}, at);
}

TEST_F(SmallWindows, SplashClosesOnARealMouseClick) {
  for (Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton}) {
    rt::Responder clicks;
    // Unlike the posted AlertKey above, this also checks that a click landing on a control inside
    // the splash reaches the window.
    clicks.step([button](Window& w) { clickMiddle(w, button, false); });
    clicks.step([](Window&) { ADD_FAILURE() << "the splash is still open after the click"; });
    FILMSPLASH();
    EXPECT_FALSE(clicks.scriptDone()) << button;
  }
  rt::Responder doubleClick;
  doubleClick.step([](Window& w) { clickMiddle(w, Qt::LeftButton, true); });
  doubleClick.step(
    [](Window&) { ADD_FAILURE() << "the splash is still open after the double click"; });
  FILMSPLASH();
  EXPECT_FALSE(doubleClick.scriptDone());
}

TEST_F(SmallWindows, SplashStaysForAnotherKey) {
  user.step([](Window& w) {
    // Same event as a click but with a key that must not close the splash. The following step and
    // the timer are then both used up, which scriptDone confirms.
    rt::setKeyCode(rt::Key::Enter);
    w.post(rt::Event::AlertKey);
  });
  user.step([](Window& w) { EXPECT_TRUE(w.isOpen()); });
  user.timer();
  FILMSPLASH();
  EXPECT_TRUE(user.scriptDone()) << "the splash closed before its timer";
}

// --- the about box and the notices -------------------------------------------------------------

TEST_F(SmallWindows, AboutBoxLinkOpensTheMakersPageFromTheSettings) {
  user.step([](Window& w) {
    EXPECT_EQ(w.caption(), "About Reel Cabinet");
    EXPECT_EQ(w.text(layouts::AboutControls::TITLE), "Reel Cabinet 5.1");
    EXPECT_EQ(w.text(layouts::AboutControls::WRITTENBY), "Written by:");
    EXPECT_EQ(w.text(layouts::AboutControls::MAKER), "Reel Cabinet");
    EXPECT_EQ(w.text(layouts::AboutControls::LINK), kDefaultMakerPage);
  });
  // The link must leave the box open, since OK is pressed after it in the same window.
  user.press(layouts::AboutControls::LINK);
  user.press(layouts::AboutControls::OK);
  ABOUTREELCABINET();
  EXPECT_TRUE(user.idleCloses().isEmpty());
  // The responder records the address as a shown item of kind WebPage; the count is asserted
  // before the first item is read.
  const auto pages = user.shown(rt::Shown::What::WebPage);
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(pages[0].text, kDefaultMakerPage);

  frame::PUTINI("ReelCabinetWeb", "MakerPage", "https://films.example.net/maker",
                "ReelCabinet.INI");
  frame::PUTINI("ReelCabinetWeb", "MakerName", "Ann Example", "ReelCabinet.INI");
  // The second round needs its own responder so that the web page of the first round is not
  // counted again.
  rt::Responder again;
  again.step([](Window& w) { EXPECT_EQ(w.text(layouts::AboutControls::MAKER), "Ann Example"); });
  again.press(layouts::AboutControls::LINK);
  again.press(layouts::AboutControls::OK);
  ABOUTREELCABINET();
  ASSERT_EQ(again.shown(rt::Shown::What::WebPage).size(), 1u);
  EXPECT_EQ(again.shown(rt::Shown::What::WebPage)[0].text, "https://films.example.net/maker");
  EXPECT_EQ(makerPageAddress(), "https://films.example.net/maker");
  // Only the maker's entries were written, so the home page keeps its default.
  EXPECT_EQ(homePageAddress(), kDefaultHomePage);
}

TEST_F(SmallWindows, AboutBoxLinkLooksLikeALink) {
  // Underlined in the link colour with the pointing hand, unlike the plain copyright line below it.
  user.step([](Window& w) {
    QWidget* link = w.widget(layouts::AboutControls::LINK);
    QWidget* line = w.widget(layouts::AboutControls::COPYRIGHT);
    ASSERT_NE(link, nullptr);
    ASSERT_NE(line, nullptr);
    EXPECT_TRUE(link->font().underline());
    EXPECT_FALSE(line->font().underline());
    EXPECT_EQ(link->cursor().shape(), Qt::PointingHandCursor);
    // Compared through the role the widget really draws its text with, so the check holds under
    // any palette.
    EXPECT_EQ(link->palette().color(link->foregroundRole()), link->palette().color(QPalette::Link));
  });
  user.press(layouts::AboutControls::OK);
  ABOUTREELCABINET();
  EXPECT_TRUE(user.idleCloses().isEmpty());
}

TEST_F(SmallWindows, AboutBoxShowsAnAddressWithAnAmpersandAsWritten) {
  const QString address = "https://films.example.net/maker?lang=en&page=2";
  // Qt reads a single & in a button text as a shortcut mark and hides it: "en&page" would show as
  // "enpage" with Alt+P as shortcut.
  frame::PUTINI("ReelCabinetWeb", "MakerPage", address.toStdString(), "ReelCabinet.INI");
  user.step([&address](Window& w) {
    auto* link = qobject_cast<QAbstractButton*>(w.widget(layouts::AboutControls::LINK));
    ASSERT_NE(link, nullptr);
    // No letter of the address is taken as the link's shortcut, and every character shows.
    EXPECT_TRUE(QKeySequence::mnemonic(link->text()).isEmpty()) << link->text().toStdString();
    // The button text carries "&&" for each &. It is copied first because replace changes the
    // string in place.
    EXPECT_EQ(QString(link->text()).replace("&&", "&"), address);
  });
  user.press(layouts::AboutControls::LINK);
  user.press(layouts::AboutControls::OK);
  ABOUTREELCABINET();
  ASSERT_EQ(user.shown(rt::Shown::What::WebPage).size(), 1u);
  // The address that is opened has its single & again, without the doubling used for display.
  EXPECT_EQ(user.shown(rt::Shown::What::WebPage)[0].text, address);
}

TEST_F(SmallWindows, NewFileNoticeShowsItsLinesInOrder) {
  user.step([](Window& w) {
    EXPECT_EQ(w.caption(), "New File Opened");
    EXPECT_EQ(w.text(layouts::NoticeControls::HEADING), "First Time User");
    // Line i belongs to control FIRSTLINE + i, so the nine controls need consecutive numbers in
    // the order of the list.
    const QStringList& lines = layouts::newFileNoticeLines();
    ASSERT_EQ(lines.size(), 9);
    EXPECT_EQ(lines.first(), "A New ReelCabinet File was opened using the name");
    EXPECT_EQ(lines.last(), "automatically open the last ReelCabinet file you used.");
    for (int i = 0; i < lines.size(); ++i)
      EXPECT_EQ(w.text(layouts::NoticeControls::FIRSTLINE + i), lines[i]);
    // The text comes back with its shortcut mark, here and unlike the plain "OK" of the review
    // page.
    EXPECT_EQ(w.text(layouts::NoticeControls::OK), "&OK");
    // The lines are shown top to bottom in their order.
    for (int i = 1; i < lines.size(); ++i)
      EXPECT_GT(w.position(layouts::NoticeControls::FIRSTLINE + i).y,
                w.position(layouts::NoticeControls::FIRSTLINE + i - 1).y);
  });
  user.press(layouts::NoticeControls::OK);
  NEWFILEOPENED();
  EXPECT_TRUE(user.idleCloses().isEmpty());
}

TEST_F(SmallWindows, PressAddNotice) {
  user.step([](Window& w) {
    EXPECT_EQ(w.caption(), "How to Add Film Entries");
    EXPECT_EQ(w.text(layouts::NoticeControls::FIRSTLINE), "Please press ADD to enter a new Film.");
  });
  user.press(layouts::NoticeControls::OK);
  PRESSADD();
  EXPECT_TRUE(user.idleCloses().isEmpty());
}

TEST_F(SmallWindows, EverySmallWindowTakesTheFilmPictureAsItsIcon) {
  for (const rt::Layout& layout :
       {layouts::splashLayout(), layouts::commentLayout(), layouts::songsLayout(),
        layouts::viewGraphicLayout(), layouts::aboutLayout("m", "a"),
        layouts::newFileOpenedLayout(), layouts::pressAddLayout(), layouts::customNamesLayout()})
    EXPECT_EQ(layout.icon, ":/pictures/film.bmp") << layout.caption.toStdString();
  // The loop compares only the path; this makes sure a picture can be loaded from it. The two
  // arguments of aboutLayout do not matter for the icon.
  EXPECT_FALSE(QImage(":/pictures/film.bmp").isNull());
}

// --- screenshots --------------------------------------------------------------------------------------

// Not a check of behaviour: with REEL_SCREENSHOT_DIR set (on an X server), each small window is
// opened and the screen taken with ImageMagick's import while it shows.
TEST(SmallWindowScreens, Take) {
  const QString folder = qEnvironmentVariable("REEL_SCREENSHOT_DIR");
  if (folder.isEmpty()) GTEST_SKIP() << "set REEL_SCREENSHOT_DIR to take screenshots";
  QDir().mkpath(folder);
  // This test does not use the fixture, so it does the reset and names the missing picture itself.
  frame::resetProgramState();
  frame::loadFieldCaptions();
  rt::setMissingPicture(":/pictures/noimage.gif");
  frame::MOV.TITLEKEY = "ALIEN";
  frame::MOV.CONTENTS = "A crew answers a distress call.";
  frame::MOV.CAST = "Sigourney Weaver\nTom Skerritt\nJohn Hurt";
  auto shot = [&](const char* name) {
    // The returned step keeps copies of folder and name, since it runs later, after shot has
    // returned.
    return [folder, name](Window& w) {
      QWidget* top = w.widget(0);
      EXPECT_TRUE(QTest::qWaitForWindowExposed(top->window())) << name;
      QTest::qWait(300);  // let the window manager-less server paint it
      const QString file = folder + "/" + name + ".png";
      // Waits for import to finish, so the window is still open while its picture is taken; a
      // result other than 0 also covers a program that could not be started.
      const int rc =
        QProcess::execute("import", {"-window", QString::number(top->window()->winId()), file});
      EXPECT_EQ(rc, 0) << name;
      EXPECT_TRUE(QFile::exists(file)) << name;
    };
  };
  struct Step {
    const char* name;
    void (*run)();
    // The control that closes the window, or 0 for the splash, which has no button and is closed
    // by the timer event.
    int ok;
  };
  const Step steps[] = {
    {"splash", FILMSPLASH, 0},
    {"review", COMMENTWINDOW, layouts::LongTextControls::OK},
    {"cast", SONGSWINDOW, layouts::LongTextControls::OK},
    {"viewer_none", VIEWGRAPHIC, layouts::ViewGraphicControls::OK},
    {"about", ABOUTREELCABINET, layouts::AboutControls::OK},
    {"new_file", NEWFILEOPENED, layouts::NoticeControls::OK},
    {"press_add", PRESSADD, layouts::NoticeControls::OK},
    {"custom_names", CUSTOMNAMES, layouts::CustomNamesControls::CANCEL},
  };
  for (const Step& s : steps) {
    rt::Responder user;
    user.step(shot(s.name));
    if (s.ok)
      user.press(s.ok);
    else
      user.timer();
    s.run();
  }
  // A drawing, a picture larger than the smallest area, and a missing picture.
  testsupport::QtTempFolder temp;
  QImage large(420, 260, QImage::Format_RGB32);
  large.fill(Qt::darkCyan);
  const QString largeFile = temp.filePath("large.png");
  EXPECT_TRUE(large.save(largeFile));
  const std::pair<const char*, std::string> pictures[] = {
    {"viewer_picture", REEL_TEST_DATA "/small_window_drawing.wmf"},
    {"viewer_large", largeFile.toStdString()},
    {"viewer_missing", temp.filePath("gone.gif").toStdString()},
  };
  for (const auto& [name, file] : pictures) {
    frame::MOV.GRAPHICFILE = file;
    rt::Responder user;
    user.step(shot(name));
    user.press(layouts::ViewGraphicControls::OK);
    VIEWGRAPHIC();
  }
  // The field-name window with every caption as long as it may be, and a long title above
  // the review page.
  for (int n = 1; n <= 18; ++n) frame::FIELD(n) = std::string(n == 10 ? 15 : 9, 'W');
  // A title of 100 wide letters shows how the review page copes with a text longer than its line.
  frame::MOV.TITLEKEY = std::string(100, 'W');
  const Step wide[] = {
    {"custom_names_wide", CUSTOMNAMES, layouts::CustomNamesControls::CANCEL},
    {"review_long_title", COMMENTWINDOW, layouts::LongTextControls::OK},
  };
  for (const Step& s : wide) {
    rt::Responder user;
    user.step(shot(s.name));
    user.press(s.ok);
    s.run();
  }
}

}  // namespace
}  // namespace catalogue
