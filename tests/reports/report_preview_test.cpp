// The report preview: thumbnails and their grid, the zoomed page, moving through the pages, the
// jump and display dialogs, the zoom popup, Print, Exit and "Save as PDF...".

#include "report_run_fixture.h"
#include "support/pdf_reader.h"

#include "reports/report_preview.h"
#include "runtime/widgets.h"

#include <QPainter>
#include <QFile>
#include <QPicture>

#include <set>

namespace reports {
namespace {

using V = layouts::PreviewControls;

// `count` pages of the numbered report (one detail a page).
class PreviewTest : public ::testing::Test {
protected:
  // The layout has room for three details on a page, so endPage after each print is what makes one
  // page per title. The title must be set before print(1), because the layout's detail band is
  // bound to MOV.TITLE. With count 7 this gives the pages "Film 1" to "Film 7", each footed with
  // its own page number.
  void makePages(int count) {
    frame::resetProgramState();
    report = std::make_unique<rt::Report>(testing::numberedLayout());
    report->open();
    for (int i = 1; i <= count; ++i) {
      frame::MOV.TITLE = "Film " + std::to_string(i);
      report->print(1);
      report->endPage();
    }
    pages = report->pageFiles();
    ASSERT_EQ(pages.size(), count);
  }
  // Runs the preview with the steps given, one per wait; the preview is closed after them.
  void preview(std::vector<std::function<void(rt::Window&)>> steps) {
    // The steps are handed to the responder in order before the preview starts, since
    // REPORTPREVIEW does not return until the window is closed. A dialog opened from the preview
    // waits as well, so it uses up a step of its own and that step receives the dialog's window.
    for (auto& s : steps) user.step(std::move(s));
    REPORTPREVIEW(pages);
  }
  rt::Responder user;
  // Kept as a member so that the report outlives makePages: the page files belong to it and must
  // still exist while the preview shows them.
  std::unique_ptr<rt::Report> report;
  QStringList pages;
};

TEST_F(PreviewTest, OnePageDisablesTheMovingControls) {
  makePages(1);
  // The expectations sit inside a step, which would be skipped silently if the preview never
  // waited. The flag turns that case into a failure.
  bool checked = false;
  preview({[&](rt::Window& w) {
    EXPECT_FALSE(w.isEnabled(V::CURRENTPAGE));
    EXPECT_FALSE(w.isEnabled(V::PAGESACROSS));
    EXPECT_FALSE(w.isEnabled(V::PAGESDOWN));
    EXPECT_FALSE(w.isEnabled(V::VIEWMENU));
    EXPECT_EQ(w.status(2), "Page 1 of 1");
    EXPECT_EQ(w.status(3), "No Zoom");
    // Thumbnail controls are numbered from THUMBNAILIMAGE + 1, while the page list starts at 0, so
    // cell k showing from page 1 holds pages[k - 1].
    EXPECT_EQ(w.image(V::THUMBNAILIMAGE + 1), pages[0]);
    checked = true;
    w.press(V::PRINT);
  }});
  EXPECT_TRUE(checked);
  // Print leaves 1 in GLOBALRESPONSE; the tests below that leave by Exit or by closing the window
  // expect 2.
  EXPECT_EQ(frame::GLOBALRESPONSE, 1);
}

TEST_F(PreviewTest, SevenPagesInATwoByTwoGrid) {
  makePages(7);
  preview({
    [](rt::Window& w) {
      EXPECT_EQ(w.high(V::CURRENTPAGE), 7);
      // Each choice gets its own step because the window has to handle the event before the new
      // grid can be seen at the next wait.
      w.choose(V::PAGESACROSS, 2);
    },
    [](rt::Window& w) { w.choose(V::PAGESDOWN, 2); },
    [&](rt::Window& w) {
      EXPECT_EQ(w.status(2), "Pages 1-4 of 7");
      for (int k = 1; k <= 4; ++k) EXPECT_EQ(w.image(V::THUMBNAILIMAGE + k), pages[k - 1]) << k;
      // Two across by two down makes four cells, so a fifth thumbnail control is not merely hidden
      // but absent.
      EXPECT_FALSE(w.exists(V::THUMBNAILIMAGE + 5));
      EXPECT_FALSE(w.isEnabled(V::PREVIOUS));
      EXPECT_TRUE(w.isEnabled(V::NEXT));
      w.press(V::NEXT);
    },
    [&](rt::Window& w) {
      // Next moves by the whole grid: 1 + 4 = 5. Pages 5 to 7 fill three of the four cells, and
      // the status text stops at the last page instead of saying 8.
      EXPECT_EQ(w.status(2), "Pages 5-7 of 7");
      EXPECT_EQ(w.image(V::THUMBNAILIMAGE + 3), pages[6]);
      // The unused fourth cell keeps its controls and is only hidden, image and box together, so
      // that Previous can bring it back.
      EXPECT_TRUE(w.isHidden(V::THUMBNAILIMAGE + 4));
      EXPECT_TRUE(w.isHidden(V::THUMBNAILBOX + 4));
      EXPECT_FALSE(w.isEnabled(V::NEXT));
      w.press(V::NEXT);  // stays
    },
    [](rt::Window& w) {
      EXPECT_EQ(w.status(2), "Pages 5-7 of 7");
      w.press(V::PREVIOUS);
    },
    [](rt::Window& w) {
      EXPECT_EQ(w.status(2), "Pages 1-4 of 7");
      EXPECT_FALSE(w.isHidden(V::THUMBNAILIMAGE + 4));
      w.post(rt::Event::CloseWindow);
    },
  });
  EXPECT_EQ(frame::GLOBALRESPONSE, 2);
  // Proves that all the steps ran. Without it, a preview that closed early would leave the later
  // expectations unchecked.
  EXPECT_TRUE(user.scriptDone());
}

// From page 3 a grid of four would step back to 3 - 4 = -1. The move stops at page 1, and the page
// field has to agree with the status text.
TEST_F(PreviewTest, PreviousNeverGoesBelowTheFirstPage) {
  makePages(7);
  preview({
    [](rt::Window& w) { w.choose(V::PAGESACROSS, 2); },
    [](rt::Window& w) { w.choose(V::PAGESDOWN, 2); },
    [](rt::Window& w) { w.choose(V::CURRENTPAGE, 3); },
    [](rt::Window& w) {
      EXPECT_EQ(w.status(2), "Pages 3-6 of 7");
      w.press(V::PREVIOUS);
    },
    [](rt::Window& w) {
      EXPECT_EQ(w.status(2), "Pages 1-4 of 7");
      EXPECT_EQ(w.value(V::CURRENTPAGE), 1);
      w.press(V::EXIT);
    },
  });
  EXPECT_TRUE(user.scriptDone());
}

TEST_F(PreviewTest, TwoHundredPercentOnPageTwoAndBackByAClick) {
  makePages(5);
  preview({
    [](rt::Window& w) { w.choose(V::CURRENTPAGE, 2); },
    [](rt::Window& w) { w.press(V::ZOOM200); },
    [&](rt::Window& w) {
      EXPECT_EQ(w.status(3), "Zoom (200%)");
      EXPECT_EQ(w.status(2), "Page 2 of 5");
      EXPECT_TRUE(w.isChecked(V::ZOOM200));
      EXPECT_FALSE(w.isChecked(V::ZOOMNOZOOM));
      ASSERT_TRUE(w.exists(V::ZOOMIMAGE));
      // Zooming swaps the controls: the thumbnails are removed and the zoom image is created in
      // their place. Going back does the reverse, which the next step checks.
      EXPECT_FALSE(w.exists(V::THUMBNAILIMAGE + 1));
      EXPECT_EQ(w.image(V::ZOOMIMAGE), pages[1]);
      // The cast gives access to the scroll bars and the inner view, which the plain widget does
      // not offer. The fatal check ends the step before a null pointer is used.
      auto* box = static_cast<rt::ImageBox*>(w.widget(V::ZOOMIMAGE));
      ASSERT_NE(box, nullptr);
      EXPECT_TRUE(box->scrolls());
      EXPECT_EQ(box->horizontalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
      // Twice the page's natural size (816 by 1056 pixels), within the rounding of dialog units.
      EXPECT_NEAR(box->view()->width(), 2 * 816, 2 * 816 / 50);
      // The tolerance is one fiftieth in whole numbers: 2112 / 50 = 42 pixels of height, and 1632
      // / 50 = 32 of width.
      EXPECT_NEAR(box->view()->height(), 2 * 1056, 2 * 1056 / 50);
      // The key code is set apart from the event, which carries just the control number, so it has
      // to be in place before the alert key is posted.
      rt::setKeyCode(rt::Key::MouseLeft);
      w.post(rt::Event::AlertKey, V::ZOOMIMAGE);
    },
    [&](rt::Window& w) {
      EXPECT_EQ(w.status(3), "No Zoom");
      // Leaving the zoom returns to the page that was zoomed, not to the first one.
      EXPECT_EQ(w.status(2), "Page 2 of 5");
      EXPECT_FALSE(w.exists(V::ZOOMIMAGE));
      EXPECT_EQ(w.image(V::THUMBNAILIMAGE + 1), pages[1]);
      w.press(V::EXITBUTTON);
    },
  });
  EXPECT_TRUE(user.scriptDone());
  EXPECT_EQ(frame::GLOBALRESPONSE, 2);
}

TEST_F(PreviewTest, TheThirdThumbnailFromPageFiveShowsPageSevenAtPageWidth) {
  makePages(9);
  preview({
    [](rt::Window& w) { w.choose(V::PAGESACROSS, 2); },
    [](rt::Window& w) { w.choose(V::PAGESDOWN, 2); },
    [](rt::Window& w) { w.choose(V::CURRENTPAGE, 5); },
    [](rt::Window& w) {
      rt::setKeyCode(rt::Key::MouseLeft);
      // The grid starts at page 5, so its third cell is page 5 + 3 - 1 = 7, found at pages[6]. The
      // click both moves to that page and zooms it to the page width.
      w.post(rt::Event::AlertKey, V::THUMBNAILIMAGE + 3);
    },
    [&](rt::Window& w) {
      EXPECT_EQ(w.status(2), "Page 7 of 9");
      EXPECT_EQ(w.status(3), "Zoom (Page Width)");
      EXPECT_EQ(w.image(V::ZOOMIMAGE), pages[6]);
      auto* box = static_cast<rt::ImageBox*>(w.widget(V::ZOOMIMAGE));
      // At page width nothing can stick out sideways, so the horizontal bar is off, whereas at
      // 200% it appears as needed.
      EXPECT_EQ(box->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
      // As wide as the window.
      EXPECT_NEAR(w.units().toUnitsX(box->view()->width()), w.geometry().width, 2);
      w.press(V::EXIT);
    },
  });
  EXPECT_TRUE(user.scriptDone());
}

TEST_F(PreviewTest, APageTwiceAsHighAsWideKeepsItsShapeInAWideCell) {
  // Page images of 100 by 200 pixels.
  testsupport::QtTempFolder dir;
  // The page list is filled by hand here, without a report, because numbered pages do not have
  // this shape. Two files are enough to make it a preview of several pages.
  for (int i = 0; i < 2; ++i) {
    QPicture picture;
    QPainter p(&picture);
    p.fillRect(QRect(0, 0, 100, 200), Qt::white);
    // The painter must finish recording before the picture is saved.
    p.end();
    // Sets the picture's size to exactly 100 by 200, so the expected shape does not depend on the
    // bounds worked out from the drawing.
    picture.setBoundingRect(QRect(0, 0, 100, 200));
    const QString file = dir.filePath(QStringLiteral("tall%1.pic").arg(i));
    ASSERT_TRUE(picture.save(file));
    pages << file;
  }
  preview({[](rt::Window& w) {
    // The page's shape in dialog units, which the thumbnails are measured in.
    const double ratio = static_cast<double>(w.units().toUnitsY(200)) / w.units().toUnitsX(100);
    const rt::Rect client = w.geometry();
    const int cellWidth = client.width - 2;
    const int cellHeight = client.height - 18 - 2;
    // The premise of the test: filling the cell's width would need more height than there is. The
    // height is therefore the limit, and the width follows from it.
    ASSERT_GT(cellWidth * ratio, cellHeight);  // the cell is wider than the page's shape
    const rt::Rect at = w.position(V::THUMBNAILIMAGE + 1);
    EXPECT_EQ(at.height, cellHeight);  // the height is kept
    EXPECT_EQ(at.width, static_cast<int>(cellHeight / ratio));
    EXPECT_EQ(w.position(V::THUMBNAILBOX + 1), at);
    // On the screen the thumbnail is twice as high as wide, as the page.
    const QSize shown = w.widget(V::THUMBNAILIMAGE + 1)->size();
    // The ratio in dialog units need not be 2, as horizontal and vertical units can differ in
    // size, so the true shape is checked in pixels.
    EXPECT_NEAR(static_cast<double>(shown.height()) / shown.width(), 2.0, 0.05);
    w.press(V::EXIT);
  }});
  EXPECT_TRUE(user.scriptDone());
}

TEST_F(PreviewTest, JumpAndDisplayDialogsAndTheKeys) {
  makePages(7);
  preview({
    [](rt::Window& w) { w.press(V::JUMP); },
    [](rt::Window& jump) {
      EXPECT_EQ(jump.caption(), "Jump to a Report Page");
      EXPECT_EQ(jump.high(layouts::JumpControls::JUMPPAGE), 7);
      jump.type(layouts::JumpControls::JUMPPAGE, "4");
      jump.press(layouts::JumpControls::OKBUTTON);
    },
    [](rt::Window& w) {
      EXPECT_EQ(w.status(2), "Page 4 of 7");
      w.press(V::JUMP);
    },
    [](rt::Window& jump) {
      jump.type(layouts::JumpControls::JUMPPAGE, "6");
      jump.press(layouts::JumpControls::CANCELBUTTON);
    },
    [](rt::Window& w) {
      EXPECT_EQ(w.status(2), "Page 4 of 7");  // Cancel keeps the page
      rt::setKeyCode(rt::Key::PageDown);
      // Control 0 means that the key is not tied to any one control. With a single thumbnail
      // shown, the page keys move by one page.
      w.post(rt::Event::AlertKey, 0);
    },
    [](rt::Window& w) {
      EXPECT_EQ(w.status(2), "Page 5 of 7");
      rt::setKeyCode(rt::Key::PageUp);
      w.post(rt::Event::AlertKey, 0);
    },
    [](rt::Window& w) {
      EXPECT_EQ(w.status(2), "Page 4 of 7");
      w.press(V::CHANGEDISPLAY);
    },
    [](rt::Window& select) {
      EXPECT_EQ(select.caption(), "Change the Report Display");
      select.type(layouts::SelectDisplayControls::INPUT_PAGESACROSS, "3");
      select.type(layouts::SelectDisplayControls::INPUT_PAGESDOWN, "2");
      select.press(layouts::SelectDisplayControls::OK);
    },
    [](rt::Window& w) {
      EXPECT_EQ(w.value(V::PAGESACROSS), 3);
      EXPECT_EQ(w.value(V::PAGESDOWN), 2);
      // Three across by two down gives six cells, which from page 4 would reach page 9. The text
      // is cut to the last page, 7.
      EXPECT_EQ(w.status(2), "Pages 4-7 of 7");
      w.type(V::CURRENTPAGE, "99");  // above the range: pulled back to the last page
    },
    [](rt::Window& w) {
      EXPECT_EQ(w.value(V::CURRENTPAGE), 7);
      // One page is left to show, so the text uses the singular form although the grid still has
      // six cells.
      EXPECT_EQ(w.status(2), "Page 7 of 7");
      w.press(V::EXIT);
    },
  });
  EXPECT_TRUE(user.scriptDone());
}

TEST_F(PreviewTest, TheZoomButtonsPopupChecksTheCurrentZoom) {
  makePages(3);
  // Popup answers count the choices and leave out the separator: No Zoom is 1, Page Width 2, 50%
  // 3, 75% 4, 100% 5 and 200% 6.
  user.answerPopup(6);  // 200%
  user.answerPopup(0);  // nothing chosen
  preview({
    [](rt::Window& w) { w.press(V::ZOOMBUTTON); },
    [](rt::Window& w) {
      EXPECT_EQ(w.status(3), "Zoom (200%)");
      w.press(V::ZOOMBUTTON);
    },
    [](rt::Window& w) {
      EXPECT_EQ(w.status(3), "Zoom (200%)");
      w.press(V::ZOOMNOZOOM);
    },
    [](rt::Window& w) {
      EXPECT_EQ(w.status(3), "No Zoom");
      EXPECT_TRUE(w.isChecked(V::ZOOMNOZOOM));
      w.press(V::EXIT);
    },
  });
  const auto popups = user.shown(rt::Shown::What::Popup);
  ASSERT_EQ(popups.size(), 2u);
  // A plus marks the checked item and a minus an unchecked one. The text is taken as the popup
  // opens, so the first still has No Zoom checked and the second shows the 200% chosen in the
  // first.
  EXPECT_EQ(popups[0].text, "+No Zoom|-|-Page Width|-50%|-75%|-100%|-200%|-300%");
  EXPECT_EQ(popups[1].text, "-No Zoom|-|-Page Width|-50%|-75%|-100%|+200%|-300%");
}

TEST_F(PreviewTest, SaveAsPdfWritesEveryPageAndKeepsThePreviewOpen) {
  makePages(4);
  testsupport::QtTempFolder out;
  // The name is given without an ending; the file is looked for below as kept.pdf, so the ending
  // must be added on saving.
  user.answerFile(out.filePath("kept"));
  preview({
    [](rt::Window& w) { w.press(V::SAVEPDF); },
    [](rt::Window& w) {
      EXPECT_TRUE(w.isOpen());
      w.press(V::EXIT);
    },
  });
  const auto pdf = test_support::pdfWordsPerPage(out.filePath("kept.pdf"));
  ASSERT_EQ(pdf.size(), 4u);
  EXPECT_EQ(pdf[3], (QStringList{"Film", "4", "Page", "4"}));
  EXPECT_EQ(frame::GLOBALRESPONSE, 2);
}

TEST_F(PreviewTest, SaveAsPdfUnderACataloguesNameLeavesTheCatalogue) {
  makePages(2);
  testsupport::QtTempFolder out;
  const QString catalogue = out.filePath("Films.FLM");
  {
    // The inner block closes the file, and so writes its bytes out, before the preview runs.
    QFile f(catalogue);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("catalogue bytes");
  }
  user.answerFile(catalogue);
  preview({
    [](rt::Window& w) { w.press(V::SAVEPDF); },
    [](rt::Window& w) { w.press(V::EXIT); },
  });
  QFile f(catalogue);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), QByteArray("catalogue bytes"));
  // The ending is appended to the whole name rather than put in place of .FLM, which is how the
  // catalogue escapes being overwritten.
  EXPECT_EQ(test_support::pdfWordsPerPage(out.filePath("Films.FLM.pdf")).size(), 2u);
}

TEST(PreviewLayout, EveryMenuItemHasItsOwnHelpText) {
  layouts::PreviewFields fields;
  const rt::Layout layout = layouts::previewLayout(fields);
  QStringList tips;
  for (const rt::Control& c : layout.controls)
    if (c.kind == rt::Kind::Item && !(c.flags & rt::Flag::Check)) tips << c.tip;
  // Makes sure that the loop collected something, since an empty list would also have no
  // duplicates.
  EXPECT_TRUE(tips.contains("View the previous page or pages of the report"));
  // removeDuplicates returns how many entries it took out, so 0 means that no two texts were
  // equal.
  EXPECT_EQ(tips.removeDuplicates(), 0);
}

TEST(PreviewStatus, PagePositionTexts) {
  EXPECT_EQ(previewPageText(1, 1, 1), "Page 1 of 1");
  EXPECT_EQ(previewPageText(3, 1, 9), "Page 3 of 9");
  EXPECT_EQ(previewPageText(1, 4, 7), "Pages 1-4 of 7");
  // The arguments are the first page shown, the number of cells and the page count. The last page
  // is the smaller of 5 + 4 - 1 = 8 and 7.
  EXPECT_EQ(previewPageText(5, 4, 7), "Pages 5-7 of 7");
  EXPECT_EQ(previewPageText(7, 4, 7), "Page 7 of 7");
}

}  // namespace
}  // namespace reports

namespace reports {
namespace {

using testing::expectNamed;

TEST_F(PreviewTest, EveryControlHasAnAccessibleName) {
  makePages(3);
  preview({
    [](rt::Window& w) {
      // The range is wide enough to take in the thumbnails; numbers without a control are skipped.
      // The check is repeated after zooming because the zoomed page has controls of its own.
      expectNamed(w, 1, 400);
      w.press(V::ZOOM100);
    },
    [](rt::Window& w) {
      expectNamed(w, 1, 400);
      w.press(V::JUMP);
    },
    [](rt::Window& jump) {
      expectNamed(jump, 1, 10);
      jump.press(layouts::JumpControls::CANCELBUTTON);
    },
    [](rt::Window& w) { w.press(V::CHANGEDISPLAY); },
    [](rt::Window& select) {
      expectNamed(select, 1, 10);
      select.press(layouts::SelectDisplayControls::OK);
    },
    [](rt::Window& w) { w.press(V::EXIT); },
  });
  EXPECT_TRUE(user.scriptDone());
}

}  // namespace
}  // namespace reports
