#pragma once
// REPORTPREVIEW: the pages of a completed report run, before anything reaches the printer. It
// shows a grid of page thumbnails (1 to 10 across and down) or one page zoomed (page width, 50 to
// 300 percent), moves through the pages (View menu, Page Up and Page Down, the page field, a
// click on a thumbnail), and ends with Print (GLOBALRESPONSE 1) or Exit and the close box (2).
// "Save as PDF..." in the File menu writes the pages into a PDF file and keeps the preview open.
// The page list (PRINTPREVIEWQUEUE) is never changed.
//
// PREVIEW_JUMPTOPAGE asks for a page number (the current page after Cancel or the close box);
// PREVIEW_SELECTDISPLAY edits the caller's grid in place.

#include <QString>
#include <QStringList>

#include <cstdint>

namespace reports {

void REPORTPREVIEW(const QStringList& PRINTPREVIEWQUEUE);

std::int32_t PREVIEW_JUMPTOPAGE(std::int32_t INPUT_CURRENTPAGE, std::int32_t INPUT_TOTALPAGES);
void PREVIEW_SELECTDISPLAY(std::int32_t& INPUT_PAGESACROSS, std::int32_t& INPUT_PAGESDOWN);

// The texts of status zone 2 (the page position) and zone 3 (the zoom state), for a first page
// shown, the thumbnails present and the number of pages.
QString previewPageText(std::int32_t currentPage, std::int32_t thumbnails, std::int32_t pages);

}  // namespace reports
