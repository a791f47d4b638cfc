#pragma once
// The eight label sheets of the Labels menu. Each is the report run over the entries in title
// order (MOV:TITLEKEYKEY) that are not marked deleted, printing one label per entry with its
// title, length and rating, across and down the sheets of its stock (layouts/label_layouts.h).
//
// A run starts at the label and with the sheet offset kept for its format (labels_position.h):
// the labels before the start stay blank on the first sheet; a completed run puts the start back
// to 1. useLabelPosition() sets both for the runs of one format instead (the command line's
// --start-label and --offset), leaving the settings file alone.

#include "layouts/label_layouts.h"
#include "reports/labels_position.h"

#include <QString>

#include <optional>

namespace reports {

struct ReportProcedure;

void AVERY5160();
void DISKETTE5196();
void BUSINESSCARDS5371();
void VIDEOSPINE5199S();
void VIDEOFACE5199F();
void NOTECARD5315();
void RETURNADDRESS5167();
void FILEFOLDER5066();

// The procedure of the format, as the functions above run it.
void PRINTLABELS(const layouts::LabelFormat& format);

// The procedure of a format.
const ReportProcedure& labelProcedure(const layouts::LabelFormat& format);

// The position the runs of `format` use from now on instead of the one kept in the settings
// file; nullopt: the kept one again.
void useLabelPosition(const layouts::LabelFormat& format, std::optional<LabelPosition> position);

}  // namespace reports
