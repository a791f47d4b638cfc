/*
 * Turns each label format into a report procedure that prints one label per entry, and keeps the
 * sheet position its runs start from. PRINTLABELS finds the procedure by the format's place in the
 * format table and hands it to the report run; the procedure's callbacks share one LabelRun record
 * per format. The position is settled in prepare, and both the layout's shift and the blank labels
 * before the first entry depend on it. A position set through useLabelPosition replaces the stored
 * one for every later run until it is set again or cleared.
 */
#include "reports/labels.h"

#include "frame/program_state.h"
#include "reports/report_run.h"

#include <array>
#include <cstddef>

namespace reports {

namespace {

// The callbacks of a format's procedure reach its record through a captured pointer. `given` holds
// over several runs, while prepare sets `position` and `blanksLeft` anew.
struct LabelRun {
  std::optional<LabelPosition> given;  // instead of the settings file
  LabelPosition position;              // of the run under way
  int blanksLeft = 0;                  // labels still to pass over before the first entry
};

// The index is the distance from the table's first element, so the format must be the table's own
// element; a copy of it would give a meaningless index.
std::size_t indexOf(const layouts::LabelFormat& format) {
  return static_cast<std::size_t>(&format - layouts::labelFormats().data());
}

std::array<LabelRun, 8>& runs() {
  static std::array<LabelRun, 8> r;
  return r;
}

ReportProcedure makeProcedure(const layouts::LabelFormat& format) {
  const layouts::LabelFormat* f = &format;
  LabelRun* run = &runs()[indexOf(format)];
  return ReportProcedure{
    .name = QString::fromLatin1(format.procedure),
    .layout =
      [f, run] {
        rt::ReportLayout layout = layouts::labelReportLayout(*f);
        // Reads what prepare stored, so prepare has to come first; until then the offset is still
        // the previous run's.
        layout.shiftX = run->position.offsetX;
        layout.shiftY = run->position.offsetY;
        return layout;
      },
    .key = "MOV:TITLEKEYKEY",
    .filter = "MOV:Deleted = 0",
    .prepare =
      [f, run] {
        run->position = run->given ? *run->given : readLabelPosition(*f);
        // Start label 5 leaves 4 blanks, so the first entry lands on label 5; start label 1 leaves
        // none.
        run->blanksLeft = run->position.startLabel - 1;
      },
    .printEntry =
      [run](rt::Report& report) {
        // The first call uses up all the blanks, so later entries print just their own label.
        for (; run->blanksLeft > 0; --run->blanksLeft) report.print(layouts::kBlankLabel);
        report.print(layouts::kLabelBand);
      },
    // The command line gives the position itself (label 1 and no offset unless told), so its
    // output never depends on what the program keeps in its settings.
    .options = {"start-label", "offset"},
    .takeOptions = [f](const std::map<std::string, std::string>& values) -> QString {
      LabelPosition position;
      if (const auto it = values.find("start-label"); it != values.end()) {
        bool ok = false;
        position.startLabel = QString::fromStdString(it->second).toInt(&ok);
        if (!ok || position.startLabel < 1 || position.startLabel > f->labelsPerSheet())
          return QStringLiteral("--start-label takes a label from 1 to %1 for %2")
            .arg(f->labelsPerSheet())
            .arg(QString::fromLatin1(f->procedure));
      }
      if (const auto it = values.find("offset"); it != values.end()) {
        const auto xy = parseLabelOffset(QString::fromStdString(it->second));
        if (!xy)
          return QStringLiteral(
                   "--offset takes X,Y in thousandths of an inch, each from "
                   "-%1 to %1, for example 20,-15")
            .arg(kMaxLabelOffset);
        position.offsetX = xy->first;
        position.offsetY = xy->second;
      }
      // Reached only when both options are valid, so a refused value leaves the earlier position
      // in force. Setting even the plain defaults counts as given, which keeps PRINTLABELS from
      // rewriting the settings file.
      useLabelPosition(*f, position);
      return {};
    },
  };
}

const std::array<ReportProcedure, 8>& procedures() {
  static const std::array<ReportProcedure, 8> p = [] {
    const auto formats = layouts::labelFormats();
    return std::array<ReportProcedure, 8>{makeProcedure(formats[0]), makeProcedure(formats[1]),
                                          makeProcedure(formats[2]), makeProcedure(formats[3]),
                                          makeProcedure(formats[4]), makeProcedure(formats[5]),
                                          makeProcedure(formats[6]), makeProcedure(formats[7])};
  }();
  return p;
}

void runLabels(const char* procedure) {
  PRINTLABELS(*layouts::labelFormat(QString::fromLatin1(procedure)));
}

}  // namespace

// A completed run has used the sheet's first labels, so the next one starts at label 1 again.
void PRINTLABELS(const layouts::LabelFormat& format) {
  const std::size_t i = indexOf(format);
  RUNREPORT(procedures()[i]);
  // Only the start goes back: a stored start of 5 with offset 20,-15 becomes 1 with 20,-15. A
  // start that is already 1 causes no write.
  if (frame::GLOBALRESPONSE == 1 && !runs()[i].given) {
    LabelPosition kept = readLabelPosition(format);
    if (kept.startLabel != 1) {
      kept.startLabel = 1;
      writeLabelPosition(format, kept);
    }
  }
}

const ReportProcedure& labelProcedure(const layouts::LabelFormat& format) {
  return procedures()[indexOf(format)];
}

void useLabelPosition(const layouts::LabelFormat& format, std::optional<LabelPosition> position) {
  runs()[indexOf(format)].given = position;
}

void AVERY5160() { runLabels("AVERY5160"); }
void DISKETTE5196() { runLabels("DISKETTE5196"); }
void BUSINESSCARDS5371() { runLabels("BUSINESSCARDS5371"); }
void VIDEOSPINE5199S() { runLabels("VIDEOSPINE5199S"); }
void VIDEOFACE5199F() { runLabels("VIDEOFACE5199F"); }
void NOTECARD5315() { runLabels("NOTECARD5315"); }
void RETURNADDRESS5167() { runLabels("RETURNADDRESS5167"); }
void FILEFOLDER5066() { runLabels("FILEFOLDER5066"); }

// Known to `reelcab report` and to the menus by name.
REEL_REPORT_PROCEDURE(procedures()[0]);
REEL_REPORT_PROCEDURE(procedures()[1]);
REEL_REPORT_PROCEDURE(procedures()[2]);
REEL_REPORT_PROCEDURE(procedures()[3]);
REEL_REPORT_PROCEDURE(procedures()[4]);
REEL_REPORT_PROCEDURE(procedures()[5]);
REEL_REPORT_PROCEDURE(procedures()[6]);
REEL_REPORT_PROCEDURE(procedures()[7]);

}  // namespace reports
