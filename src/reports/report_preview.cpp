/*
 * Shows the finished pages of a report in a window, as a grid of thumbnails or as one zoomed page,
 * and leaves the user's decision in GLOBALRESPONSE. One event loop changes the page, the grid or
 * the zoom flags, and CHANGEDISPLAY then brings the controls in line with them. With ZOOMNOZOOM
 * set the thumbnails exist, otherwise the zoom image does, and the one is destroyed before the
 * other is created. The page shape is measured once, on the first page, and serves all the others.
 * Two small dialogs ask for a page number and a grid size.
 */
#include "reports/report_preview.h"

#include "frame/program_state.h"
#include "layouts/report_windows.h"
#include "runtime/message.h"
#include "runtime/report.h"
#include "runtime/window.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <array>

namespace reports {

using frame::GLOBALRESPONSE;

// A single page is named when the view holds one page or starts on the last one. With 4 thumbnails
// and 10 pages, page 5 gives "Pages 5-8 of 10", page 9 gives "Pages 9-10 of 10" and page 10 gives
// "Page 10 of 10".
QString previewPageText(std::int32_t currentPage, std::int32_t thumbnails, std::int32_t pages) {
  if (thumbnails < 2 || currentPage == pages)
    return QStringLiteral("Page %1 of %2").arg(currentPage).arg(pages);
  const std::int32_t last = std::min(currentPage + thumbnails - 1, pages);
  return QStringLiteral("Pages %1-%2 of %3").arg(currentPage).arg(last).arg(pages);
}

namespace {

using C = layouts::PreviewControls;
constexpr const char* kMagnifier = ":/pictures/find.gif";

// The preview window procedure: its locals and routines.
class ReportPreview {
public:
  // Keeps a reference to the caller's list, which must outlive the object. The layout is built
  // from fields, so fields has to stay declared before window: members are initialised in the
  // order of their declaration.
  explicit ReportPreview(const QStringList& pages)
    : PRINTPREVIEWQUEUE(pages), window(layouts::previewLayout(fields)) {}

  void run();

private:
  const QStringList& PRINTPREVIEWQUEUE;
  layouts::PreviewFields fields;
  rt::Window window;

  std::int32_t IMAGECOUNT = 0;
  std::int32_t IMAGEWIDTH = 0, IMAGEHEIGHT = 0;
  double IMAGEASPECTRATIO = 1;
  std::int32_t& CURRENTPAGE = fields.CURRENTPAGE;
  std::int32_t& PAGESACROSS = fields.PAGESACROSS;
  std::int32_t& PAGESDOWN = fields.PAGESDOWN;
  // The grid the present thumbnails were made for, 0 by 0 while a page is zoomed. A difference
  // from PAGESACROSS and PAGESDOWN makes CHANGEDISPLAY rebuild the thumbnails.
  std::int32_t DISPLAYEDPAGESACROSS = 0, DISPLAYEDPAGESDOWN = 0;
  // Pairs of box and image now in the window, 0 while a page is zoomed. Paging, the click test and
  // the status text count with it.
  std::int32_t THUMBNAILSPRESENT = 0;
  std::uint8_t ZOOMPRESENT = 0;
  // These names follow the order of fields.ZOOM, which ZOOMPOPUP also relies on when it turns a
  // menu choice into an index.
  std::uint8_t& ZOOMNOZOOM = fields.ZOOM[0];
  std::uint8_t& ZOOMPAGEWIDTH = fields.ZOOM[1];
  std::uint8_t& ZOOM50 = fields.ZOOM[2];
  std::uint8_t& ZOOM75 = fields.ZOOM[3];
  std::uint8_t& ZOOM100 = fields.ZOOM[4];
  std::uint8_t& ZOOM200 = fields.ZOOM[5];
  std::uint8_t& ZOOM300 = fields.ZOOM[6];
  double ZOOMMODIFIER = 1;
  std::int32_t THUMBNAILWIDTH = 0, THUMBNAILHEIGHT = 0;
  double THUMBNAILASPECTRATIO = 1;
  std::int32_t TOTALXSEPARATION = 0, TOTALYSEPARATION = 0;
  std::uint8_t RETURNVALUE = 0;

  // Pages count from 1, the list from 0. QStringList::value() gives an empty string for a number
  // outside the list.
  QString page(std::int32_t n) const { return PRINTPREVIEWQUEUE.value(n - 1); }

  void GETNEXTPAGE();
  void GETPREVPAGE();
  void CLEARZOOMVALUES() { std::fill(std::begin(fields.ZOOM), std::end(fields.ZOOM), 0); }
  void CONFIGUREZOOMRATIO();
  void FILLZOOMCONTROL();
  void CREATEZOOMCONTROL();
  void DESTROYZOOMCONTROL();
  void CREATETHUMBNAILS();
  void POSITIONTHUMBNAILS();
  void FILLTHUMBNAILS();
  void DESTROYTHUMBNAILS();
  void CHANGEDISPLAY();
  void ZOOMPOPUP();
  void SAVEASPDF();
  // The flag is itself one of those cleared, so it must be set after the clearing.
  void setZoom(std::uint8_t& flag) {
    CLEARZOOMVALUES();
    flag = 1;
    CHANGEDISPLAY();
  }
};

void ReportPreview::run() {
  // 1. The natural size of the first page decides the shape of every thumbnail.
  window.open();
  // This hidden image is loaded only to be measured. It needs a first page, which REPORTPREVIEW
  // ensures by turning an empty list away.
  window.create({.kind = rt::Kind::Image, .number = C::SIZINGIMAGE, .at = {0, 0, 10, 10},
                 .flags = rt::Flag::Hidden, .file = page(1)});
  const QSize natural = window.naturalSize(C::SIZINGIMAGE);
  // A picture without a size counts as 1 by 1, so neither the ratio here nor the page width in
  // CONFIGUREZOOMRATIO divides by zero. A page of 850 by 1100 gives 1100 / 850 = 1.294.
  IMAGEWIDTH = std::max(1, natural.width());
  IMAGEHEIGHT = std::max(1, natural.height());
  IMAGEASPECTRATIO = static_cast<double>(IMAGEHEIGHT) / IMAGEWIDTH;
  window.destroy(C::SIZINGIMAGE);
  // 2.
  IMAGECOUNT = static_cast<std::int32_t>(PRINTPREVIEWQUEUE.size());
  CURRENTPAGE = PAGESACROSS = PAGESDOWN = 1;
  // A shown grid of 0 by 0 differs from the 1 by 1 just set, so the first CHANGEDISPLAY creates
  // the thumbnail.
  DISPLAYEDPAGESACROSS = DISPLAYEDPAGESDOWN = THUMBNAILSPRESENT = 0;
  ZOOMPRESENT = 0;
  // 3.
  if (IMAGECOUNT == 1) {
    window.disable(C::CURRENTPAGE, C::PAGESDOWN);
    window.disable(C::VIEWMENU);
  } else {
    window.setRange(C::CURRENTPAGE, 1, IMAGECOUNT);
    window.setTip(C::CURRENTPAGE, QStringLiteral("Enter a page number from 1 to %1").arg(IMAGECOUNT));
  }
  window.setAccessibleName(C::CURRENTPAGE, QStringLiteral("Page"));
  // 4.
  ZOOMNOZOOM = 1;
  CHANGEDISPLAY();

  while (window.accept()) {
    const int control = window.control();
    switch (window.event()) {
    case rt::Event::Accepted:
      switch (control) {
      case C::PRINT:
      case C::PRINTBUTTON:
        // Only Print sets RETURNVALUE; Exit and the close box leave it 0, which becomes response 2
        // after the loop.
        RETURNVALUE = 1;
        window.post(rt::Event::CloseWindow);
        break;
      case C::EXIT:
      case C::EXITBUTTON: window.post(rt::Event::CloseWindow); break;
      case C::NEXT:
        GETNEXTPAGE();
        CHANGEDISPLAY();
        break;
      case C::PREVIOUS:
        GETPREVPAGE();
        CHANGEDISPLAY();
        break;
      case C::JUMP:
        CURRENTPAGE = PREVIEW_JUMPTOPAGE(CURRENTPAGE, IMAGECOUNT);
        CHANGEDISPLAY();
        break;
      case C::CHANGEDISPLAY:
        // The dialog writes straight into the fields. While a page is zoomed, the new grid waits
        // until the zoom ends.
        PREVIEW_SELECTDISPLAY(PAGESACROSS, PAGESDOWN);
        CHANGEDISPLAY();
        break;
      case C::ZOOMNOZOOM: setZoom(ZOOMNOZOOM); break;
      case C::ZOOMPAGEWIDTH: setZoom(ZOOMPAGEWIDTH); break;
      case C::ZOOM50: setZoom(ZOOM50); break;
      case C::ZOOM75: setZoom(ZOOM75); break;
      case C::ZOOM100: setZoom(ZOOM100); break;
      case C::ZOOM200: setZoom(ZOOM200); break;
      case C::ZOOM300: setZoom(ZOOM300); break;
      case C::ZOOMBUTTON: ZOOMPOPUP(); break;
      case C::CURRENTPAGE: CHANGEDISPLAY(); break;
      case C::PAGESACROSS:  // a number typed into a grid spin counts as spinning it
      case C::PAGESDOWN: setZoom(ZOOMNOZOOM); break;
      case C::SAVEPDF: SAVEASPDF(); break;
      default: break;
      }
      break;
    case rt::Event::NewSelection:
      if (control == C::CURRENTPAGE) CHANGEDISPLAY();
      // Spinning the grid ends a zoom, since the grid can only be seen in thumbnail mode.
      if (control == C::PAGESACROSS || control == C::PAGESDOWN) setZoom(ZOOMNOZOOM);
      break;
    case rt::Event::Rejected:
      if (control == C::CURRENTPAGE || control == C::PAGESACROSS || control == C::PAGESDOWN) {
        // A typed value beyond the range goes to the nearer bound.
        const std::int64_t typed = window.value(control);
        // With 12 pages, 40 typed into the page field becomes 12 and 0 becomes 1.
        const std::int32_t bound = typed > window.high(control) ? window.high(control) : window.low(control);
        (control == C::CURRENTPAGE ? CURRENTPAGE : control == C::PAGESACROSS ? PAGESACROSS : PAGESDOWN) = bound;
        CHANGEDISPLAY();
      }
      break;
    case rt::Event::AlertKey:
      if (rt::keyCode() == rt::Key::PageUp) {
        // The keys are posted as the matching commands, so keys and commands run through the same
        // cases above.
        window.post(rt::Event::Accepted, C::PREVIOUS);
      } else if (rt::keyCode() == rt::Key::PageDown) {
        window.post(rt::Event::Accepted, C::NEXT);
      } else if (rt::keyCode() == rt::Key::MouseLeft && control == C::ZOOMIMAGE) {
        setZoom(ZOOMNOZOOM);  // back to the thumbnails
      } else if (rt::keyCode() == rt::Key::MouseLeft && control > C::THUMBNAILIMAGE &&
                 control <= C::THUMBNAILIMAGE + THUMBNAILSPRESENT) {
        // Thumbnail 1 shows CURRENTPAGE: with page 5 first, a click on the third adds 3 - 1 and
        // gives page 7. This must precede setZoom, which loads the zoom image from CURRENTPAGE.
        CURRENTPAGE += control - C::THUMBNAILIMAGE - 1;  // that page at page width
        setZoom(ZOOMPAGEWIDTH);
      }
      break;
    case rt::Event::Resized: CHANGEDISPLAY(); break;
    default: break;
    }
  }
  GLOBALRESPONSE = RETURNVALUE ? 1 : 2;
  window.close();
}

// May follow any change of page, grid, zoom or window size, as it creates and destroys only what
// the new state needs. The thumbnails are created, positioned and filled in that order, since the
// later steps address controls the first one made.
void ReportPreview::CHANGEDISPLAY() {
  if (ZOOMNOZOOM) {
    if (ZOOMPRESENT) DESTROYZOOMCONTROL();
    if (DISPLAYEDPAGESDOWN != PAGESDOWN || DISPLAYEDPAGESACROSS != PAGESACROSS) {
      if (THUMBNAILSPRESENT) DESTROYTHUMBNAILS();
      CREATETHUMBNAILS();
      // Stored after CREATETHUMBNAILS, which may have clamped the grid: 15 across is remembered as
      // 10, so the next call finds no difference.
      DISPLAYEDPAGESACROSS = PAGESACROSS;
      DISPLAYEDPAGESDOWN = PAGESDOWN;
    }
    POSITIONTHUMBNAILS();
    FILLTHUMBNAILS();
    window.setStatus(3, QStringLiteral("No Zoom"));
  } else {
    if (THUMBNAILSPRESENT) DESTROYTHUMBNAILS();
    if (!ZOOMPRESENT) CREATEZOOMCONTROL();
    FILLZOOMCONTROL();
    // Forgetting the shown grid forces new thumbnails on the way back, even for the same grid as
    // before.
    DISPLAYEDPAGESACROSS = DISPLAYEDPAGESDOWN = 0;
  }
  window.display(C::ZOOMNOZOOM, C::ZOOM300);
  window.display(C::CURRENTPAGE, C::PAGESDOWN);
}

void ReportPreview::CREATETHUMBNAILS() {
  // The clamped numbers go back into the fields, so the window shows the grid really used, and
  // POSITIONTHUMBNAILS never divides by zero. The largest grid has 100 pairs.
  PAGESACROSS = std::clamp(PAGESACROSS, 1, 10);
  PAGESDOWN = std::clamp(PAGESDOWN, 1, 10);
  const std::int32_t THUMBNAILSREQUIRED = PAGESACROSS * PAGESDOWN;
  for (std::int32_t k = 1; k <= THUMBNAILSREQUIRED; ++k) {
    window.create({.kind = rt::Kind::Box, .number = C::THUMBNAILBOX + k,
                   .name = QStringLiteral("THUMBNAILBOX%1").arg(k), .at = {0, 0, 1, 1},
                   .tip = QStringLiteral("Frame of thumbnail %1").arg(k)});
    window.create({.kind = rt::Kind::Image, .number = C::THUMBNAILIMAGE + k,
                   .name = QStringLiteral("THUMBNAIL%1").arg(k), .at = {0, 0, 1, 1},
                   .tip = QStringLiteral("Click to view this page at page width"),
                   .alerts = {rt::Key::MouseLeft}});
  }
  THUMBNAILSPRESENT = THUMBNAILSREQUIRED;
}

void ReportPreview::DESTROYTHUMBNAILS() {
  // The range does not depend on how many pairs are present, so a changed grid size needs no care
  // here.
  window.hide(C::THUMBNAILBOX + 1, C::THUMBNAILIMAGE + 2 * C::MAXTHUMBNAILS + 1);
  window.destroy(C::THUMBNAILBOX + 1, C::THUMBNAILIMAGE + 2 * C::MAXTHUMBNAILS + 1);
  THUMBNAILSPRESENT = 0;
}

// Divides the client area into equal cells, shrinks one side of the cell to the page's shape, and
// places box k and image k on the same rectangle.
void ReportPreview::POSITIONTHUMBNAILS() {
  const rt::Rect client = window.geometry();
  // 1.-4. All divisions exact, then truncated toward zero.
  TOTALXSEPARATION = 3 * PAGESACROSS - 1;
  // The sum is 1 at each outer edge and 3 between neighbours: three rows need 1 + 3 + 3 + 1 = 8,
  // which is 3 * 3 - 1.
  TOTALYSEPARATION = 3 * PAGESDOWN - 1;
  THUMBNAILWIDTH = (client.width - TOTALXSEPARATION) / PAGESACROSS;
  THUMBNAILHEIGHT = (client.height - 18 - TOTALYSEPARATION) / PAGESDOWN;
  // A window too small for its grid would give sizes of zero or less, and the ratio below divides
  // by the width.
  THUMBNAILWIDTH = std::max(1, THUMBNAILWIDTH);
  THUMBNAILHEIGHT = std::max(1, THUMBNAILHEIGHT);
  // Two across and one down in 800 by 600 give cells of 397 by 580, ratio 1.461. A page of ratio
  // 1.294 is flatter, so the width stays and the height becomes 397 * 1.294 = 513. A page taller
  // than its cell keeps the height and loses width.
  THUMBNAILASPECTRATIO = static_cast<double>(THUMBNAILHEIGHT) / THUMBNAILWIDTH;
  // 5. The page's shape.
  if (IMAGEASPECTRATIO > THUMBNAILASPECTRATIO)
    THUMBNAILWIDTH = static_cast<std::int32_t>(THUMBNAILHEIGHT / IMAGEASPECTRATIO);
  else
    THUMBNAILHEIGHT = static_cast<std::int32_t>(THUMBNAILWIDTH * IMAGEASPECTRATIO);
  // 6. Row by row, column by column.
  std::int32_t THUMBNAILYPOSITION = 1;
  std::int32_t CURRENTTHUMBNAIL = 0;
  for (std::int32_t THUMBNAILROW = 1; THUMBNAILROW <= PAGESDOWN; ++THUMBNAILROW) {
    std::int32_t THUMBNAILXPOSITION = 1;
    for (std::int32_t THUMBNAILCOLUMN = 1; THUMBNAILCOLUMN <= PAGESACROSS; ++THUMBNAILCOLUMN) {
      ++CURRENTTHUMBNAIL;
      const int CURRENTBORDERBOX = C::THUMBNAILBOX + CURRENTTHUMBNAIL;
      const int CURRENTIMAGEBOX = C::THUMBNAILIMAGE + CURRENTTHUMBNAIL;
      const rt::Rect at{THUMBNAILXPOSITION, THUMBNAILYPOSITION, THUMBNAILWIDTH, THUMBNAILHEIGHT};
      window.setPosition(CURRENTBORDERBOX, at);
      window.setBackground(CURRENTBORDERBOX, QStringLiteral("#ffffff"));
      window.setPosition(CURRENTIMAGEBOX, at);
      window.setPointer(CURRENTIMAGEBOX, kMagnifier);
      // The step uses the fitted width, so the thumbnails keep a gap of 3 and spare room gathers
      // at the right.
      THUMBNAILXPOSITION += THUMBNAILWIDTH + 3;
    }
    THUMBNAILYPOSITION += THUMBNAILHEIGHT + 3;
  }
}

// Slots past the last page are hidden, not destroyed, so paging back can show them again. Ten
// pages in a 2 by 2 grid starting at page 9 fill two slots and hide two.
void ReportPreview::FILLTHUMBNAILS() {
  for (std::int32_t k = 1; k <= THUMBNAILSPRESENT; ++k) {
    const std::int32_t PROCESSEDPAGE = CURRENTPAGE + k - 1;
    if (PROCESSEDPAGE > IMAGECOUNT) {
      if (!window.isHidden(C::THUMBNAILBOX + k)) window.hide(C::THUMBNAILBOX + k);
      if (!window.isHidden(C::THUMBNAILIMAGE + k)) window.hide(C::THUMBNAILIMAGE + k);
    } else {
      window.setImage(C::THUMBNAILIMAGE + k, page(PROCESSEDPAGE));
      if (window.isHidden(C::THUMBNAILBOX + k)) window.unhide(C::THUMBNAILBOX + k);
      if (window.isHidden(C::THUMBNAILIMAGE + k)) window.unhide(C::THUMBNAILIMAGE + k);
    }
  }
  if (IMAGECOUNT > 1) {
    CURRENTPAGE == 1 ? window.disable(C::PREVIOUS) : window.enable(C::PREVIOUS);
    // The same bound as in GETNEXTPAGE: from page 9 of 10 with 4 thumbnails, 13 is beyond the end
    // and Next is disabled.
    CURRENTPAGE + THUMBNAILSPRESENT > IMAGECOUNT ? window.disable(C::NEXT) : window.enable(C::NEXT);
  }
  window.setStatus(2, previewPageText(CURRENTPAGE, THUMBNAILSPRESENT, IMAGECOUNT));
}

void ReportPreview::CREATEZOOMCONTROL() {
  const rt::Rect client = window.geometry();
  window.create({.kind = rt::Kind::Image, .number = C::ZOOMIMAGE, .name = QStringLiteral("ZOOMIMAGE"),
                 .at = {0, 0, client.width, client.height},
                 .tip = QStringLiteral("Click to go back to the thumbnails"),
                 .flags = rt::Flag::HScroll | rt::Flag::VScroll, .alerts = {rt::Key::MouseLeft}});
  window.setBackground(C::ZOOMIMAGE, QStringLiteral("#ffffff"));
  window.setPointer(C::ZOOMIMAGE, kMagnifier);
  window.unhide(C::ZOOMIMAGE);
  ZOOMPRESENT = 1;
}

void ReportPreview::DESTROYZOOMCONTROL() {
  window.destroy(C::ZOOMIMAGE);
  ZOOMPRESENT = 0;
}

// Takes the first flag that is set and expects ZOOMIMAGE to exist, since it switches that
// control's scroll bars. At page width, a window 900 wide and a page 600 wide give 1.5; the
// picture then fits across, so the horizontal bar is turned off.
void ReportPreview::CONFIGUREZOOMRATIO() {
  struct Ratio {
    std::uint8_t* flag;
    double modifier;  // 0: the window's width over the page's
    const char* status;
  };
  const std::array<Ratio, 6> ratios{{{&ZOOMPAGEWIDTH, 0, "Zoom (Page Width)"},
                                     {&ZOOM50, 0.5, "Zoom (50%)"},
                                     {&ZOOM75, 0.75, "Zoom (75%)"},
                                     {&ZOOM100, 1.0, "Zoom (100%)"},
                                     {&ZOOM200, 2.0, "Zoom (200%)"},
                                     {&ZOOM300, 3.0, "Zoom (300%)"}}};
  for (const Ratio& r : ratios) {
    if (!*r.flag) continue;
    const bool pageWidth = r.modifier == 0;
    ZOOMMODIFIER = pageWidth ? static_cast<double>(window.geometry().width) / IMAGEWIDTH : r.modifier;
    window.setScrollBars(C::ZOOMIMAGE, !pageWidth, true);
    window.setStatus(3, QString::fromLatin1(r.status));
    return;
  }
}

// CONFIGUREZOOMRATIO comes first because the picture size below uses its ZOOMMODIFIER. The window
// is measured on each call, so a resize rescales the page width view. At 75% a page of 600 by 800
// becomes 450 by 600.
void ReportPreview::FILLZOOMCONTROL() {
  CONFIGUREZOOMRATIO();
  const rt::Rect client = window.geometry();
  window.setPosition(C::ZOOMIMAGE, {0, 0, client.width, client.height});  // the window's client area
  window.setImage(C::ZOOMIMAGE, page(CURRENTPAGE));
  window.setStatus(2, QStringLiteral("Page %1 of %2").arg(CURRENTPAGE).arg(IMAGECOUNT));
  window.setPictureSize(C::ZOOMIMAGE, static_cast<int>(IMAGEWIDTH * ZOOMMODIFIER),
                        static_cast<int>(IMAGEHEIGHT * ZOOMMODIFIER));
}

// Thumbnails advance by a whole grid, and only if a page is left to start the next one: 10 pages
// with 4 thumbnails go 1, 5, 9 and stay at 9. A zoomed page advances by one, as THUMBNAILSPRESENT
// is 0 then.
void ReportPreview::GETNEXTPAGE() {
  if (ZOOMNOZOOM) {
    if (CURRENTPAGE + THUMBNAILSPRESENT <= IMAGECOUNT) CURRENTPAGE += THUMBNAILSPRESENT;
  } else if (CURRENTPAGE < IMAGECOUNT) {
    ++CURRENTPAGE;
  }
}

void ReportPreview::GETPREVPAGE() {
  if (ZOOMNOZOOM) {
    // A whole grid back may pass the start: page 3 with 4 thumbnails gives -1, which becomes page
    // 1.
    CURRENTPAGE -= THUMBNAILSPRESENT;
    if (CURRENTPAGE <= 0) CURRENTPAGE = 1;
  } else if (CURRENTPAGE > 1) {
    --CURRENTPAGE;
  }
}

void ReportPreview::ZOOMPOPUP() {
  // "-No Zoom|-|-Page Width|-50%|..." with the current choice's dash made a plus.
  static const char* const names[] = {"No Zoom", "Page Width", "50%", "75%", "100%", "200%", "300%"};
  QStringList items;
  for (int i = 0; i < 7; ++i) {
    items << (fields.ZOOM[i] ? u'+' : u'-') + QString::fromLatin1(names[i]);
    if (i == 0) items << QStringLiteral("-");
  }
  const int POPUPSELECTION = rt::popup(items.join(u'|'));
  // The choice is taken as counted without the separator, so 3 means "50%" and ZOOM[2]. A result
  // outside 1 to 7 changes nothing.
  if (POPUPSELECTION >= 1 && POPUPSELECTION <= 7) setZoom(fields.ZOOM[POPUPSELECTION - 1]);
}

void ReportPreview::SAVEASPDF() {
  // Serves as the proposed name and then receives the chosen one.
  QString path = QDir::home().filePath(QStringLiteral("Report.pdf"));
  if (!rt::chooseFile(QStringLiteral("Save as PDF"), path, QStringLiteral("PDF Files|*.pdf"),
                      rt::FileFlag::Save | rt::FileFlag::Overwrite))
    return;
  // The file written is always a PDF file by its name: a name chosen with another extension
  // (a catalogue's, say) gets ".pdf" added rather than being replaced by the pages.
  if (QFileInfo(path).suffix().compare(QStringLiteral("pdf"), Qt::CaseInsensitive) != 0)
    path += QStringLiteral(".pdf");
  QString failure;
  // A failed write is only reported; the event loop goes on and another name can be tried.
  if (!rt::writePdf(PRINTPREVIEWQUEUE, path, &failure))
    rt::message(failure, QStringLiteral("Save as PDF"), rt::Icon::Exclamation);
}

}  // namespace

void REPORTPREVIEW(const QStringList& PRINTPREVIEWQUEUE) {
  if (PRINTPREVIEWQUEUE.isEmpty()) {  // nothing to show: as Exit
    GLOBALRESPONSE = 2;
    return;
  }
  ReportPreview(PRINTPREVIEWQUEUE).run();
}

std::int32_t PREVIEW_JUMPTOPAGE(std::int32_t INPUT_CURRENTPAGE, std::int32_t INPUT_TOTALPAGES) {
  using C = layouts::JumpControls;
  // The dialog edits JUMPPAGE, and only OK copies it to RETURNPAGE, so a number typed before
  // Cancel is dropped.
  std::int32_t JUMPPAGE = INPUT_CURRENTPAGE;
  std::int32_t RETURNPAGE = INPUT_CURRENTPAGE;
  rt::Window JUMPWINDOW(layouts::jumpLayout(JUMPPAGE, INPUT_TOTALPAGES));
  JUMPWINDOW.open();
  while (JUMPWINDOW.accept()) {
    const int control = JUMPWINDOW.control();
    switch (JUMPWINDOW.event()) {
    case rt::Event::Accepted:
      if (control == C::OKBUTTON) {
        JUMPWINDOW.update(C::JUMPPAGE);
        // std::clamp needs an upper bound not below the lower one, so a total of 0 pages counts as
        // 1.
        RETURNPAGE = std::clamp(JUMPPAGE, 1, std::max(1, INPUT_TOTALPAGES));
        JUMPWINDOW.post(rt::Event::CloseWindow);
      }
      if (control == C::CANCELBUTTON) JUMPWINDOW.post(rt::Event::CloseWindow);
      break;
    case rt::Event::Rejected:
      if (control == C::JUMPPAGE) {
        JUMPPAGE = JUMPWINDOW.value(C::JUMPPAGE) > JUMPWINDOW.high(C::JUMPPAGE)
                     ? JUMPWINDOW.high(C::JUMPPAGE)
                     : JUMPWINDOW.low(C::JUMPPAGE);
        JUMPWINDOW.display(C::JUMPPAGE);
      }
      break;
    default: break;
    }
  }
  JUMPWINDOW.close();
  return RETURNPAGE;
}

// The dialog works on the caller's variables and keeps no copy to go back to.
void PREVIEW_SELECTDISPLAY(std::int32_t& INPUT_PAGESACROSS, std::int32_t& INPUT_PAGESDOWN) {
  using C = layouts::SelectDisplayControls;
  rt::Window SELECTWINDOW(layouts::selectDisplayLayout(INPUT_PAGESACROSS, INPUT_PAGESDOWN));
  SELECTWINDOW.open();
  while (SELECTWINDOW.accept()) {
    if (SELECTWINDOW.event() == rt::Event::Accepted && SELECTWINDOW.control() == C::OK) {
      SELECTWINDOW.update(C::INPUT_PAGESACROSS, C::INPUT_PAGESDOWN);
      SELECTWINDOW.post(rt::Event::CloseWindow);
    }
    if (SELECTWINDOW.event() == rt::Event::Rejected) {
      const int control = SELECTWINDOW.control();
      std::int32_t& value = control == C::INPUT_PAGESACROSS ? INPUT_PAGESACROSS : INPUT_PAGESDOWN;
      value = SELECTWINDOW.value(control) > SELECTWINDOW.high(control) ? SELECTWINDOW.high(control)
                                                                       : SELECTWINDOW.low(control);
      SELECTWINDOW.display(control);
    }
  }
  // Applied however the dialog was closed, so the caller gets 1 to 10 in both directions.
  INPUT_PAGESACROSS = std::clamp(INPUT_PAGESACROSS, 1, 10);
  INPUT_PAGESDOWN = std::clamp(INPUT_PAGESDOWN, 1, 10);
  SELECTWINDOW.close();
}

}  // namespace reports
