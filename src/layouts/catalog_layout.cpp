/*
 * Builds the declared layout of the catalogue window as data: a vector of control descriptions
 * with numbers, places in dialog units and bindings to the program-wide variables in `frame`.
 * catalogLayout() hands one vector to four helpers in turn, which append menus, browsing controls,
 * command buttons and entry fields. The tables COMMANDBUTTONS and ENTRIES drive the repeated
 * controls. catalogLargePlacements() holds a second set of places for the same control numbers,
 * and reads ENTRIES too, so a changed row affects both layouts. catalogLargeExtent() works out
 * from those places how much room the large layout takes.
 */
#include "layouts/catalog_layout.h"

#include "frame/program_state.h"
#include "runtime/bind.h"
#include "runtime/window.h"

#include <algorithm>
#include <utility>

namespace layouts {

namespace {

using C = CatalogControls;
using rt::Control;
using rt::Kind;
using rt::Rect;

// --- the designed layout, in dialog units -------------------------------------------------------
//
//  +--------------------------------------------------------------------------------------------+
//  | [ALL][category tabs...]                  [add][copy][del][save][undo][find][rev][cast]      |
//  | +----------------------------+            ADD  COPY DELETE SAVE UNDO FIND REVIEW CAST         |
//  | | list of entries            |  +- panel -------------------------------------------------+ |
//  | |                            |  | Title:    [..................................]          | |
//  | |                            |  | Category: [...................v]                         | |
//  | |                            |  | Star1:    [.........v]   Review:   [..........]          | |
//  | +----------------------------+  |  ... ten rows, left and right columns ...                | |
//  | [x] Sort by Stars:    +-----+   |                                                          | |
//  | Total Movies: 0       | pic |   |                                                          | |
//  | [View Graphic][Add]   +-----+   +----------------------------------------------------------+ |
//  |        [A][B][C] ... [Z]                                                                    |
//  +--------------------------------------------------------------------------------------------+

constexpr Rect SHEETAT{3, 3, 422, 281};
// The list ends at x = 194 and y = 162, which leaves 5 units before the panel at 199 and 6 above
// the sort box at 168.
constexpr Rect LISTAT{9, 20, 185, 142};
constexpr Rect PANELAT{199, 56, 225, 206};
constexpr Rect IMAGEAT{114, 166, 60, 80};
// The eighth button starts at 201 + 7 * 28 = 397 and ends at 422, just inside the sheet's right
// edge at 425. Another button at this step would run past the sheet.
constexpr int BUTTONX = 201, BUTTONSTEP = 28, BUTTONY = 19, BUTTONW = 25, BUTTONH = 21;
constexpr int BUTTONCAPTIONY = 41, BUTTONCAPTIONH = 8;
// Z starts at 46 + 25 * 13 = 371 and ends at 383; the step leaves one unit between neighbouring
// letters.
constexpr int LETTERX = 46, LETTERSTEP = 13, LETTERY = 268, LETTERW = 12, LETTERH = 11;

// Entry rows: ten rows 20 units apart; each caption 2 units lower than its field.
constexpr int ROWY = 62, ROWSTEP = 20, FIELDH = 12, PROMPTH = 10;
// Captions end one unit before their fields: 203 + 40 = 243 on the left, 314 + 44 = 358 on the
// right. Both columns stay within the panel, which ends at x = 424.
constexpr int LEFTPROMPTX = 203, LEFTPROMPTW = 40, LEFTFIELDX = 244, LEFTFIELDW = 66;
constexpr int RIGHTPROMPTX = 314, RIGHTPROMPTW = 44, RIGHTFIELDX = 359, RIGHTFIELDW = 60;
// The copy date has a wider caption, so its field starts later and is narrower: 375 + 44 = 419,
// the same right edge as the other right-hand fields (359 + 60).
constexpr int COPYDATEPROMPTW = 60, COPYDATEFIELDX = 375, COPYDATEFIELDW = 44;
// The title spans both columns, 244 + 175 = 419, which works because row 0 has no right-hand pair.
constexpr int TITLEFIELDW = 175, CATEGORYFIELDW = 110;

// One command button together with the caption below it. The two become separate controls:
// `number` belongs to the button, while the caption's number is worked out from the row's position
// in the table.
struct CommandButton {
  int number;
  const char* name;
  // File name only; addCommands() turns it into a resource path with programPicture().
  const char* icon;
  const char* tip;
  const char* caption;
};
// The order is binding. A row's position sets the x of button and caption and the caption's
// number, NEWPROMPT + position, and the large layout addresses the buttons as NEW + 0 to NEW + 7.
// The rows must therefore follow the control numbers 576 to 583. A ninth row would give its
// caption the number 592, which is already IMAGE.
constexpr CommandButton COMMANDBUTTONS[] = {
  {C::NEW, "NEW", "add.gif", "Add New Film", "ADD"},
  {C::DUPLICATE, "DUPLICATE", "vtapec.gif", "Create Duplicate Film", "COPY"},
  {C::DELETE, "DELETE", "delete.gif", "Delete Film", "DELETE"},
  {C::SAVE, "SAVE", "save.gif", "Save Film Contents", "SAVE"},
  {C::UNDO, "UNDO", "undo.gif", "Undo Last Operation", "UNDO"},
  {C::FIND, "FIND", "find.gif", "Find Matching Films", "FIND"},
  {C::COMMENT, "COMMENT", "review.gif", "Comment on Film", "REVIEW"},
  {C::SONGS, "SONGS", "cast.gif", "List Cast of Film", "CAST"},
};

// Chooses how addEntries() finishes a field: Category and Star become combos with a list, Value
// and Date stay plain entries with a picture, and Text is left as it is.
enum class EntryKind { Text, Category, Star, Value, Date };

// One caption and its entry field. Row 0 and 1 hold the title and the category alone; from row 2
// each row has a left and a right pair.
struct EntryPair {
  int prompt;
  int caption;  // n of FCn
  // Also the key for fieldBinding() and for the special widths of title, category and copy date.
  int field;
  const char* name;
  EntryKind kind;
  int width;  // characters the field takes
  // Multiplied by ROWSTEP in the designed layout and used as an index into rowY in the large one,
  // so it must stay within 0 to 9.
  int row;
  bool right;
};
// Listed row by row, left before right, in the order of the control numbers 600 to 635. The
// caption numbers do not follow that order: FC6 stands beside FC3 in row 2.
constexpr EntryPair ENTRIES[] = {
  {C::FC1PROMPT, 1, C::MOV_TITLE, "MOV.TITLE", EntryKind::Text, 100, 0, false},
  {C::FC2PROMPT, 2, C::MOV_CATEGORY, "MOV.CATEGORY", EntryKind::Category, 80, 1, false},
  {C::FC3PROMPT, 3, C::MOV_STAR1, "MOV.STAR1", EntryKind::Star, 80, 2, false},
  {C::FC6PROMPT, 6, C::MOV_REVIEW, "MOV.REVIEW", EntryKind::Text, 15, 2, true},
  {C::FC4PROMPT, 4, C::MOV_STAR2, "MOV.STAR2", EntryKind::Star, 80, 3, false},
  {C::FC7PROMPT, 7, C::MOV_LENGTH, "MOV.LENGTH", EntryKind::Text, 25, 3, true},
  {C::FC5PROMPT, 5, C::MOV_STAR3, "MOV.STAR3", EntryKind::Star, 80, 4, false},
  {C::FC8PROMPT, 8, C::MOV_VALUE, "MOV.VALUE", EntryKind::Value, 9, 4, true},
  {C::FC9PROMPT, 9, C::MOV_LOCATION, "MOV.LOCATION", EntryKind::Text, 50, 5, false},
  {C::FC10PROMPT, 10, C::MOV_COPYDATE, "MOV.COPYDATE", EntryKind::Text, 50, 5, true},
  {C::FC11PROMPT, 11, C::MOV_CONDITION, "MOV.CONDITION", EntryKind::Text, 50, 6, false},
  {C::FC17PROMPT, 17, C::MOV_CUSTOM1, "MOV.CUSTOM1", EntryKind::Text, 50, 6, true},
  {C::FC12PROMPT, 12, C::MOV_PRODUCER, "MOV.PRODUCER", EntryKind::Text, 80, 7, false},
  {C::FC18PROMPT, 18, C::MOV_CUSTOM2, "MOV.CUSTOM2", EntryKind::Text, 50, 7, true},
  {C::FC13PROMPT, 13, C::MOV_DIRECTOR, "MOV.DIRECTOR", EntryKind::Text, 80, 8, false},
  {C::FC14PROMPT, 14, C::MOV_RATING, "MOV.RATING", EntryKind::Text, 10, 8, true},
  {C::FC15PROMPT, 15, C::MOV_LENTTO, "MOV.LENTTO", EntryKind::Text, 80, 9, false},
  {C::FC16PROMPT, 16, C::MOV_DATELENT, "MOV.DATELENT", EntryKind::Date, 8, 9, true},
};

// Maps a field's control number to its member of the current film record. A field added to ENTRIES
// needs a case here as well, or it falls to the default and gets an empty binding.
rt::Binding fieldBinding(int field) {
  // A reference, so that bind() is given the members of the program-wide record and not those of a
  // local copy.
  frame::MovRecord& m = frame::MOV;
  switch (field) {
  case C::MOV_TITLE: return rt::bind(m.TITLE);
  case C::MOV_CATEGORY: return rt::bind(m.CATEGORY);
  case C::MOV_STAR1: return rt::bind(m.STAR1);
  case C::MOV_REVIEW: return rt::bind(m.REVIEW);
  case C::MOV_STAR2: return rt::bind(m.STAR2);
  case C::MOV_LENGTH: return rt::bind(m.LENGTH);
  case C::MOV_STAR3: return rt::bind(m.STAR3);
  case C::MOV_VALUE: return rt::bind(m.VALUE);
  case C::MOV_LOCATION: return rt::bind(m.LOCATION);
  case C::MOV_COPYDATE: return rt::bind(m.COPYDATE);
  case C::MOV_CONDITION: return rt::bind(m.CONDITION);
  case C::MOV_CUSTOM1: return rt::bind(m.CUSTOM1);
  case C::MOV_PRODUCER: return rt::bind(m.PRODUCER);
  case C::MOV_CUSTOM2: return rt::bind(m.CUSTOM2);
  case C::MOV_DIRECTOR: return rt::bind(m.DIRECTOR);
  case C::MOV_RATING: return rt::bind(m.RATING);
  case C::MOV_LENTTO: return rt::bind(m.LENTTO);
  case C::MOV_DATELENT: return rt::bind(m.DATELENT);
  default: return {};
  }
}

// Appends each menu followed by its items. The tie between them is the parent number, so an item
// must be given the number of the menu it belongs to.
void addMenus(std::vector<Control>& c) {
  auto menu = [&c](int number, const char* name, const char* text) {
    c.push_back({.kind = Kind::Menu, .number = number, .name = name, .text = text});
  };
  // Items get no name, unlike menus, and are told apart by number. The key is left out for items
  // without a shortcut.
  auto item = [&c](int parent, int number, const char* text, const char* key = "") {
    c.push_back({.kind = Kind::Item, .number = number, .text = text, .parent = parent, .key = key});
  };
  // Separators carry neither number nor name, only the menu they stand in.
  auto separator = [&c](int parent) { c.push_back({.kind = Kind::Separator, .parent = parent}); };

  menu(C::FILEMENU, "FILEMENU", "&File");
  item(C::FILEMENU, C::FILENEW, "&New ReelCabinet File...");
  item(C::FILEMENU, C::FILEOPEN, "&Open ReelCabinet File ...");
  item(C::FILEMENU, C::FILESAVEAS, "&Save ReelCabinet File As ...");
  separator(C::FILEMENU);
  item(C::FILEMENU, C::FILETOCSV, "Convert To .CSV (comma-delimited) File...");
  item(C::FILEMENU, C::FILEFROMCSV, "Convert From .CSV (comma-delimited) File...");
  separator(C::FILEMENU);
  item(C::FILEMENU, C::FILEEXIT, "E&xit", "Ctrl+Q");  // the desktop's key for Quit

  menu(C::FILMMENU, "FILMMENU", "&Film");
  item(C::FILMMENU, C::FILMNEW, "&New", "Ctrl+N");
  item(C::FILMMENU, C::FILMDUPLICATE, "Duplicate", "Ctrl+M");
  item(C::FILMMENU, C::FILMDELETE, "&Delete", "Ctrl+D");
  item(C::FILMMENU, C::FILMSAVE, "&Save", "Ctrl+S");
  item(C::FILMMENU, C::FILMUNDO, "&Undo", "Ctrl+U");
  separator(C::FILMMENU);
  item(C::FILMMENU, C::FILMFIND, "&Find", "Ctrl+F");

  menu(C::GRAPHICSMENU, "GRAPHICSMENU", "Graphics");
  item(C::GRAPHICSMENU, C::VIEWGRAPHICITEM, "View Graphic", "Ctrl+I");
  item(C::GRAPHICSMENU, C::NEWGRAPHICITEM, "New Graphic", "Ctrl+G");

  menu(C::LABELSMENU, "LABELSMENU", "&Labels");
  item(C::LABELSMENU, C::LABELVIDEOFACE, "Print Video Face (1.83\" x 3.06\")");
  item(C::LABELSMENU, C::LABELVIDEOSPINE, "Print Video Spine (.67\" x 5.81\")");
  separator(C::LABELSMENU);
  item(C::LABELSMENU, C::LABELADDRESS, "Print Address Labels (1\" x 2.63\")");
  item(C::LABELSMENU, C::LABELBUSINESSCARD, "Print Business Cards (2\" x 3.5\")");
  item(C::LABELSMENU, C::LABELDISKETTE, "Print Diskette Labels (2.75\" x 2.75\")");
  item(C::LABELSMENU, C::LABELNOTECARD, "Print Note Cards (3.75\" x 5\")");
  item(C::LABELSMENU, C::LABELRETURNADDRESS, "Print Return Address Labels (.5\" x 1.75\")");
  item(C::LABELSMENU, C::LABELFILEFOLDER, "Print File Folder Labels (.5\" x 3\")");
  separator(C::LABELSMENU);
  item(C::LABELSMENU, C::LABELPOSITIONITEM, "Label Sheet Position...");

  menu(C::REPORTSMENU, "REPORTSMENU", "&Reports");
  item(C::REPORTSMENU, C::CUSTOMREPORT, "Custom Report");
  separator(C::REPORTSMENU);
  item(C::REPORTSMENU, C::REPORTTITLELIST, "Print Title List");
  item(C::REPORTSMENU, C::REPORTBYTITLE, "Print Sorted by Title - Short Report");
  item(C::REPORTSMENU, C::REPORTBYSTARS, "Print Sorted by Stars - Short Report");
  item(C::REPORTSMENU, C::REPORTBYCATEGORY, "Print Sorted by Category - Short Report");
  item(C::REPORTSMENU, C::REPORTBYREVIEW, "Print Sorted by Review - Short Report");
  item(C::REPORTSMENU, C::REPORTBYCOPYDATE, "Print Sorted by CopyRight Date - Short Report");
  item(C::REPORTSMENU, C::REPORTBYLOCATION, "Print Sorted by Location - Short Report");
  item(C::REPORTSMENU, C::REPORTBYRATING, "Print Sorted by Rating - Short Report");
  item(C::REPORTSMENU, C::REPORTBYPRODUCER, "Print Sorted by Producer - Short Report");
  item(C::REPORTSMENU, C::REPORTBYDIRECTOR, "Print Sorted by Director - Short Report");
  item(C::REPORTSMENU, C::REPORTBYCUSTOM1, "Print Sorted by Custom1 - Short Report");
  item(C::REPORTSMENU, C::REPORTBYCUSTOM2, "Print Sorted by Custom2 - Short Report");
  item(C::REPORTSMENU, C::REPORTBYVALUE, "Print Sorted by Value - Totals Included");
  item(C::REPORTSMENU, C::REPORTALLFIELDS, "Print Sorted by Title - All Fields Included");
  item(C::REPORTSMENU, C::REPORTWITHREVIEW, "Print Sorted by Title - Review Included");
  item(C::REPORTSMENU, C::REPORTBYLENTTO, "Print Sorted by Lent To - Short Report");
  item(C::REPORTSMENU, C::REPORTBYDATELENT, "Print Sorted by Lent Date - Short Report");

  menu(C::CUSTOMFIELDSMENU, "CUSTOMFIELDSMENU", "&Custom Fields");
  item(C::CUSTOMFIELDSMENU, C::CUSTOMNAMESITEM, "Set up Custom Field Names");

  menu(C::HELPMENU, "HELPMENU", "&Help");
  item(C::HELPMENU, C::HELPCONTENTS, "How to Use ReelCabinet ...");
  item(C::HELPMENU, C::HELPSEARCH, "Search ReelCabinet Help...");
  separator(C::HELPMENU);
  item(C::HELPMENU, C::HOMEPAGE, "&Go to Reel Cabinet Home Page...");
  item(C::HELPMENU, C::MAKERPAGE, "&Go to Brindlewood...");
  separator(C::HELPMENU);
  item(C::HELPMENU, C::ABOUT, "About ReelCabinet ...");
}

// Appends the controls for choosing a film: sheet and tab, list, letter buttons, sort box, count
// and picture. Containers come before the controls that name them as parent.
void addBrowsing(std::vector<Control>& c) {
  c.push_back({.kind = Kind::Sheet,
               .number = C::SHEET,
               .name = "SHEET",
               .at = SHEETAT,
               .use = rt::bind(frame::SHEET)});
  // The one tab declared here. The numbers from 50 on are left to the category tabs.
  c.push_back(
    {.kind = Kind::Tab, .number = C::ALL, .name = "ALL", .text = "ALL", .parent = C::SHEET});

  c.push_back({.kind = Kind::List,
               .number = C::FILMLIST,
               .name = "FILMLIST",
               .at = LISTAT,
               .flags = rt::Flag::VScroll,
               .from = rt::listOf(frame::ACT),
               .alerts = {rt::Key::Insert, rt::Key::Delete}});

  // The group frames the letter row with 2 units to spare on every side: it runs from x = 44 to 44
  // + 341 = 385, while the letters run from 46 to 383.
  c.push_back({.kind = Kind::Option,
               .number = C::LETTER,
               .name = "LETTER",
               .at = {LETTERX - 2, LETTERY - 2, 25 * LETTERSTEP + LETTERW + 4, LETTERH + 4},
               .flags = rt::Flag::Transparent,
               .use = rt::bind(frame::LETTER)});
  // Numbers, places and icons all follow from i, so the constants A to Z must stay consecutive: i
  // = 10 gives 560, which is KA.
  for (int i = 0; i < 26; ++i) {
    const char letter = static_cast<char>('A' + i);
    // The button for K is named "KA", like its constant; its tip still shows plain "K".
    const QString name = letter == 'K' ? QStringLiteral("KA") : QString(QChar(letter));
    // Icon names use the lower-case letter: i = 2 gives "letter_c.gif".
    const std::string icon = std::string("letter_") + static_cast<char>('a' + i) + ".gif";
    c.push_back({.kind = Kind::Radio,
                 .number = C::A + i,
                 .name = name,
                 .at = {LETTERX + i * LETTERSTEP, LETTERY, LETTERW, LETTERH},
                 .parent = C::LETTER,
                 .icon = programPicture(icon.c_str()),
                 .tip = QString(QChar(letter)),
                 .flags = rt::Flag::Flat});
  }

  c.push_back({.kind = Kind::Check,
               .number = C::LISTBYSTARS,
               .name = "LISTBYSTARS",
               .text = "Sort by Stars:",
               .at = {12, 168, 70, 10},
               .use = rt::bind(frame::LISTBYSTARS)});
  c.push_back({.kind = Kind::Prompt,
               .number = C::TOTMOV,
               .name = "TOTMOV",
               .text = "Total Movies:",
               .at = {12, 182, 48, 10}});
  // The count is a control of its own beside the fixed "Total Movies:" text, so that only this
  // part is bound to a variable.
  c.push_back({.kind = Kind::String,
               .number = C::TOTALENTRIES,
               .name = "TOTALENTRIES",
               .at = {62, 182, 44, 10},
               .use = rt::bind(frame::TOTALENTRIES)});
  // The two graphic buttons share a row, 12 to 60 and 62 to 110, and stop short of the picture at
  // x = 114.
  c.push_back({.kind = Kind::Button,
               .number = C::IMAGEBUTTON,
               .name = "IMAGEBUTTON",
               .text = "View Graphic",
               .at = {12, 197, 48, 14},
               .tip = "View Full Size Image"});
  c.push_back({.kind = Kind::Button,
               .number = C::ADDBUTTON,
               .name = "ADDBUTTON",
               .text = "Add Graphic",
               .at = {62, 197, 48, 14}});
  // The layout names a fixed picture from the program's resources and no film's own.
  c.push_back({.kind = Kind::Image,
               .number = C::IMAGE,
               .name = "IMAGE",
               .at = IMAGEAT,
               .file = programPicture("noimage.gif")});
}

// Walks COMMANDBUTTONS twice, first for the buttons and then for the captions, so all eight
// buttons precede the captions in the vector.
void addCommands(std::vector<Control>& c) {
  int i = 0;
  for (const CommandButton& b : COMMANDBUTTONS) {
    c.push_back({.kind = Kind::Button,
                 .number = b.number,
                 .name = b.name,
                 .at = {BUTTONX + i * BUTTONSTEP, BUTTONY, BUTTONW, BUTTONH},
                 .icon = programPicture(b.icon),
                 .tip = b.tip});
    ++i;
  }
  // Counting starts again, because captions are numbered and placed by the same positions as their
  // buttons.
  i = 0;
  for (const CommandButton& b : COMMANDBUTTONS) {
    // Each caption takes a full step of 28 units, starting 2 left of its button. Neighbouring
    // captions thus touch without overlapping, and the centred text sits under the button to
    // within half a unit. The last one gets 584 + 7 = 591, SONGSPROMPT.
    c.push_back({.kind = Kind::Prompt,
                 .number = C::NEWPROMPT + i,
                 .text = b.caption,
                 .at = {BUTTONX - 2 + i * BUTTONSTEP, BUTTONCAPTIONY, BUTTONSTEP, BUTTONCAPTIONH},
                 .font = {.size = 7},
                 .flags = rt::Flag::Centered});
    ++i;
  }
}

// Appends the panel and then a caption and a field for each row of ENTRIES. The fields do not name
// the panel as parent; their places are measured like the panel's own, so moving PANELAT alone
// would leave them behind.
void addEntries(std::vector<Control>& c) {
  c.push_back({.kind = Kind::Panel, .number = C::PANELUSE, .name = "PANELUSE", .at = PANELAT});
  for (const EntryPair& e : ENTRIES) {
    // Row 0 lies at 62 and row 9 at 62 + 9 * 20 = 242; that last field ends at 254, above the
    // panel's lower edge at 262.
    const int y = ROWY + e.row * ROWSTEP;
    const bool copyDate = e.field == C::MOV_COPYDATE;
    Rect prompt{e.right ? RIGHTPROMPTX : LEFTPROMPTX, y + 2,
                copyDate  ? COPYDATEPROMPTW
                : e.right ? RIGHTPROMPTW
                          : LEFTPROMPTW,
                PROMPTH};
    Rect field{e.right ? RIGHTFIELDX : LEFTFIELDX, y, e.right ? RIGHTFIELDW : LEFTFIELDW, FIELDH};
    // Replaces the whole rectangle, since the wider caption reaches to 314 + 60 = 374 and would
    // cover a field starting at 359.
    if (copyDate) field = {COPYDATEFIELDX, y, COPYDATEFIELDW, FIELDH};
    if (e.field == C::MOV_TITLE) field.width = TITLEFIELDW;
    if (e.field == C::MOV_CATEGORY) field.width = CATEGORYFIELDW;

    // The caption's text comes from the variable FC(n) and is not fixed here, so custom field
    // names can show. Its widget is named after the same n, such as "FC6".
    c.push_back({.kind = Kind::String,
                 .number = e.prompt,
                 .name = QStringLiteral("FC%1").arg(e.caption),
                 .at = prompt,
                 .use = rt::bind(frame::FC(e.caption))});

    // `at` is measured in dialog units, while `width` is the number of characters. The control
    // starts as a plain entry, and the switch below changes what its kind needs.
    Control entry{.kind = Kind::Entry,
                  .number = e.field,
                  .name = e.name,
                  .at = field,
                  .width = e.width,
                  .use = fieldBinding(e.field)};
    switch (e.kind) {
    case EntryKind::Text: break;
    case EntryKind::Category:
      // The queue only supplies the choices; the chosen value still belongs to the film record
      // through `use`, set above.
      entry.kind = Kind::Combo;
      entry.from = rt::listOf(frame::CATEGORYQUEUE, &frame::CategoryRow::CATEGORY);
      break;
    case EntryKind::Star:
      // The three star fields draw on the same queue, but each keeps its own binding.
      entry.kind = Kind::Combo;
      entry.from = rt::listOf(frame::STARQUEUE, &frame::StarRow::STAR);
      break;
    case EntryKind::Value: entry.picture = rt::Picture::Value; break;
    case EntryKind::Date: entry.picture = rt::Picture::Date; break;
    }
    c.push_back(std::move(entry));
  }
}

}  // namespace

// Prefixes the name with the Qt resource folder: "add.gif" becomes ":/pictures/add.gif". It does
// not check that the resource exists. The name is read as Latin-1.
QString programPicture(const char* name) {
  return QStringLiteral(":/pictures/") + QString::fromLatin1(name);
}

// Builds a new layout on each call; only the bindings lead to shared state.
rt::Layout catalogLayout() {
  rt::Layout layout{.caption = "Reel Cabinet",
                    .at = {-1, -1, CATALOGDESIGNWIDTH, CATALOGDESIGNHEIGHT},
                    .icon = programPicture("afilm.ico"),
                    .flags = rt::Flag::Resizable | rt::Flag::Maximized | rt::Flag::DesignedMinimum};
  // A reference into the layout, so the helpers append directly to what is returned.
  std::vector<Control>& c = layout.controls;
  addMenus(c);
  addBrowsing(c);
  addCommands(c);
  addEntries(c);
  return layout;
}

// Builds the table on the first call and returns the same one afterwards. The values are unscaled:
// callers put them through largeValue(). Entries with `sized` false have 0 for width and height,
// which means the control keeps its size and not that it vanishes.
const std::vector<LargePlacement>& catalogLargePlacements() {
  static const std::vector<LargePlacement> placements = [] {
    std::vector<LargePlacement> p;
    p.push_back({C::SHEET, {3, 3, 417, 249}, true});
    // Only the letters' places are scaled: Z goes to largeValue(19 + 13 * 25) = 533 and, still 12
    // wide, ends at 545. The group below ends at 26 + 522 = 548 and so still encloses it.
    for (int i = 0; i < 26; ++i) p.push_back({C::A + i, {19 + 13 * i, 235, 0, 0}, false});
    // The letter buttons' group follows its row and spans it.
    p.push_back({C::LETTER, {17, 233, 337, 10}, true});
    // The step of 25 equals the button width, but scaling spreads the places by about 39 units
    // while the buttons stay 25 wide, which leaves gaps between them.
    for (int i = 0; i < 8; ++i) p.push_back({C::NEW + i, {205 + 25 * i, 22, 0, 0}, false});
    // Caption places are set one by one because their spacing is uneven. The order is that of
    // COMMANDBUTTONS.
    const int captionX[] = {207, 230, 254, 281, 305, 332, 354, 381};
    for (int i = 0; i < 8; ++i) p.push_back({C::NEWPROMPT + i, {captionX[i], 42, 0, 0}, false});
    p.push_back({C::FILMLIST, {9, 21, 185, 150}, true});
    p.push_back({C::PANELUSE, {199, 58, 213, 173}, true});
    // The picture keeps its 60 by 80 units and only moves, to 202, 271.
    p.push_back({C::IMAGE, {130, 175, 0, 0}, false});
    p.push_back({C::LISTBYSTARS, {15, 180, 0, 0}, false});
    p.push_back({C::TOTMOV, {15, 195, 0, 0}, false});
    p.push_back({C::TOTALENTRIES, {80, 195, 0, 0}, false});
    p.push_back({C::IMAGEBUTTON, {15, 210, 0, 0}, false});
    p.push_back({C::ADDBUTTON, {70, 210, 0, 0}, false});
    // Indexed by EntryPair::row, so it needs a value for every row in use. The steps alternate
    // between 16 and 17 units, unlike the even ROWSTEP of the designed layout.
    const int rowY[] = {63, 80, 96, 113, 130, 147, 164, 181, 198, 214};
    for (const EntryPair& e : ENTRIES) {
      const int y = rowY[e.row];
      Rect field{e.right ? 355 : 239, y, e.right ? 50 : 70, 12};
      if (e.field == C::MOV_TITLE) field.width = 150;
      if (e.field == C::MOV_CATEGORY) field.width = 100;
      // Again a later start and a smaller width with the right edge kept: 375 + 30 = 405 = 355 +
      // 50.
      if (e.field == C::MOV_COPYDATE) field = {375, y, 30, 12};
      // Captions move without growing, while the fields grow in both directions, for instance from
      // 12 to 19 units in height.
      p.push_back({e.prompt, {e.right ? 317 : 203, y + 2, 0, 0}, false});
      p.push_back({e.field, field, true});
    }
    return p;
  }();
  return placements;
}

// Takes the largest right and lower edges over the sized controls. With the present table the
// sheet decides both: 5 + 646 = 651 wide and 5 + 386 = 391 high.
rt::Rect catalogLargeExtent() {
  rt::Rect extent;
  for (const LargePlacement& p : catalogLargePlacements()) {
    // Unsized entries hold no real width or height, so their edges cannot be worked out from the
    // table.
    if (!p.sized) continue;
    // Place and size are rounded separately before adding. For the panel this gives 308 + 330 =
    // 638, whereas scaling the sum 199 + 213 = 412 would give 639.
    extent.width = std::max(extent.width, largeValue(p.at.x) + largeValue(p.at.width));
    extent.height = std::max(extent.height, largeValue(p.at.y) + largeValue(p.at.height));
  }
  return extent;
}

}  // namespace layouts
