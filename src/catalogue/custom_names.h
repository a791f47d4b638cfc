#pragma once
// The eighteen field captions the user may rename: the field-name window CUSTOMNAMES, and the
// routines that derive from the captions in use (FIELD1 ... FIELD18) the window captions
// FC1 ... FC18 (FIELDCOMMA), the sorted caption list FIELDQUEUE of the custom report
// (BUILDFIELDQUEUE) and the texts of the report menu items 26 to 42.
//
// After CUSTOMNAMES returns, the catalogue window runs, in this order, FIELDCOMMA(), the report
// menu texts (setReportMenuTexts) and BUILDFIELDQUEUE(); renewFieldNames() does all three.

#include <QString>

namespace rt {
class Window;
}

namespace catalogue {

// The field-name window "Set Field Names". OK stores the eighteen captions in the settings file
// and leaves GLOBALRESPONSE 1; "Reset to Defaults" puts the defaults in and stays; Cancel (and
// the close box) puts the captions back as they were when the window opened (GLOBALRESPONSE 2).
void CUSTOMNAMES();

// FC<n> = FIELD<n> without trailing blanks, then ":".
void FIELDCOMMA();

// FIELDQUEUE = the captions 1 to 14, 17 and 18, each at its sorted place by FLD.FIELD.
void BUILDFIELDQUEUE();

// The text of report menu item 26 ... 42 from the captions in use ("Print Title List",
// "Print Sorted by Custom1 - Short Report"); empty for any other item.
QString reportMenuText(int item);
// Sets the texts of the report menu items 26 ... 42 of `catalogWindow`.
void setReportMenuTexts(rt::Window& catalogWindow);

// What the catalogue window does after CUSTOMNAMES: FIELDCOMMA, the report menu texts,
// BUILDFIELDQUEUE, then redisplays its captions.
void renewFieldNames(rt::Window& catalogWindow);

}  // namespace catalogue
