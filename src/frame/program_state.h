#pragma once
// Every program-wide variable, in one object that a test can reset (resetProgramState()).
//
// The program's code reads the variables by their own names through the reference aliases at
// the end of this file: MOV.TITLE, GLOBALRESPONSE = 2, ALL.POINTER, ACTQUEUE->get(k),
// *ACT.SORTKEY, FIELD(1). The aliases stay valid across a reset (the object is rebuilt in place).
//
// All variables are zero or blank at start, except TITLESTRING ("'Reel Cabinet'" and blanks),
// STARFILE ("Star.tmp") and the default captions DEF1 to DEF18 ("Title" ... "Custom2", set by
// setDefaultCaptions(), which resetProgramState() runs).

#include <cstddef>

#include "frame/lists.h"
#include "frame/records.h"
#include "frame/types.h"

namespace frame {

// Width of caption n (1 to 18): 15 for the copyright-date caption (10), 9 for the others; the
// window captions FC are one wider.
constexpr std::size_t captionWidth(int n) { return n == 10 ? 15 : 9; }

struct ProgramState {
  ProgramState();
  ProgramState(const ProgramState&) = delete;
  ProgramState& operator=(const ProgramState&) = delete;

  // Request and response between a window and the window it opens.
  LONG GLOBALREQUEST = 0;
  LONG GLOBALRESPONSE = 0;
  LONG VCRREQUEST = 0;

  // Record buffers and the shown-entry copy (a byte copy of MOV).
  MovRecord MOV;
  StrRecord STR;
  ChgRecord CHG;
  MovRecord CURRENTRECORD;

  // File names.
  String<100> REELCABINETFILE;
  String<100> STARFILE;
  String<100> CHANGEFILE;
  String<260> CSVFILE;
  String<260> FILM1FILE;
  String<260> SOURCENAME;
  String<260> TARGETNAME;

  // Working lists, each owning its row buffer.
  AllQueue ALLQUEUE;
  TabQueue TABQUEUE;
  StarQueue STARQUEUE;
  CategoryQueue CATEGORYQUEUE;
  UndoQueue UNDOQUEUE;
  FieldQueue FIELDQUEUE;
  CustomQueue CUSTOMQUEUE;
  // The active list (ACTQUEUE and the ACT fields); starts on ALLQUEUE showing ALL.TITLEKEY.
  ActiveList ACT;

  // The catalogue window's shared state.
  String<80> CURRENTTEXT;
  SHORT CURRENTTAB = 0;
  SHORT SHEET = 0;
  LONG CURRENTPOINTER = 0;
  String<100> CURRENTSORTKEY;
  String<100> NEWSORTKEY;
  BYTE CURRENTKEYTYPE = 0;
  LONG LETTER = 0;
  LONG PENDINGADD = 0;
  SHORT PENDINGFIND = 0;
  BYTE RECORDCHANGED = 0;
  BYTE LISTBYSTARS = 0;
  LONG TOTALENTRIES = 0;
  String<30> FINDSTRING;
  BYTE IGNORECASE = 0;
  LONG IWIDTH = 0;
  LONG IHEIGHT = 0;

  // Captions in use, their defaults, and the window captions (caption + ":").
  String<9> FIELD1, FIELD2, FIELD3, FIELD4, FIELD5, FIELD6, FIELD7, FIELD8, FIELD9;
  String<15> FIELD10;
  String<9> FIELD11, FIELD12, FIELD13, FIELD14, FIELD15, FIELD16, FIELD17, FIELD18;
  String<9> DEF1, DEF2, DEF3, DEF4, DEF5, DEF6, DEF7, DEF8, DEF9;
  String<15> DEF10;
  String<9> DEF11, DEF12, DEF13, DEF14, DEF15, DEF16, DEF17, DEF18;
  String<10> FC1, FC2, FC3, FC4, FC5, FC6, FC7, FC8, FC9;
  String<16> FC10;
  String<10> FC11, FC12, FC13, FC14, FC15, FC16, FC17, FC18;

  String<40> TITLESTRING;

  // Custom report choices.
  BYTE PRINTTITLE = 0, PRINTDATE = 0, PRINTSTAR1 = 0, PRINTSTAR2 = 0, PRINTSTAR3 = 0,
       PRINTPRODUCER = 0, PRINTDIRECTOR = 0, PRINTVALUE = 0, PRINTCATEGORY = 0, PRINTLOCATION = 0,
       PRINTRATING = 0, PRINTREVIEW = 0, PRINTCUSTOM1 = 0, PRINTCUSTOM2 = 0, PRINTCONDITION = 0,
       PRINTLENGTH = 0, PRINTCAST = 0, PRINTBIGREVIEW = 0;
  String<100> RANGELOW;
  String<100> RANGEHIGH;
  String<40> CUSTOMKEY;
  BYTE PRINTOK = 0;
  LONG PRINTPROPFROM = 0;
  LONG PRINTPROPTO = 0;

  // Loop counters of the catalogue window's routines, and the large layout's scale factor.
  LONG I = 0;
  LONG J = 0;
  Decimal<7, 3> K;

  // Caption n (1 to 18) of each family. REQUIRES: 1 <= n <= 18.
  StringRef FIELD(int n);
  StringRef DEF(int n);
  StringRef FC(int n);
};

// The one program state. Its aliases below are bound at compile time (constant initialization),
// so they are usable from the start of the program.
extern ProgramState theProgramState;
inline ProgramState& programState() { return theProgramState; }
// Rebuilds the program state in place: every variable back to its start value, every list
// empty, the active list on ALLQUEUE. Also closes the declared files (files.h) and clears the
// error state.
void resetProgramState();
// Sets DEF1 to DEF18 to the default captions ("Title", "Category", "Star1", ... "Custom2").
void setDefaultCaptions();

// ---------------------------------------------------------------------------------------------
// The program's names for the variables.

inline ProgramState& PS = theProgramState;

inline LONG& GLOBALREQUEST = PS.GLOBALREQUEST;
inline LONG& GLOBALRESPONSE = PS.GLOBALRESPONSE;
inline LONG& VCRREQUEST = PS.VCRREQUEST;

inline MovRecord& MOV = PS.MOV;
inline StrRecord& STR = PS.STR;
inline ChgRecord& CHG = PS.CHG;
inline MovRecord& CURRENTRECORD = PS.CURRENTRECORD;

inline String<100>& REELCABINETFILE = PS.REELCABINETFILE;
inline String<100>& STARFILE = PS.STARFILE;
inline String<100>& CHANGEFILE = PS.CHANGEFILE;
inline String<260>& CSVFILE = PS.CSVFILE;
inline String<260>& FILM1FILE = PS.FILM1FILE;
inline String<260>& SOURCENAME = PS.SOURCENAME;
inline String<260>& TARGETNAME = PS.TARGETNAME;

inline AllQueue& ALLQUEUE = PS.ALLQUEUE;
inline TabQueue& TABQUEUE = PS.TABQUEUE;
inline StarQueue& STARQUEUE = PS.STARQUEUE;
inline CategoryQueue& CATEGORYQUEUE = PS.CATEGORYQUEUE;
inline UndoQueue& UNDOQUEUE = PS.UNDOQUEUE;
inline FieldQueue& FIELDQUEUE = PS.FIELDQUEUE;
inline CustomQueue& CUSTOMQUEUE = PS.CUSTOMQUEUE;

inline AllRow& ALL = PS.ALLQUEUE.buffer;
inline TabRow& TAB = PS.TABQUEUE.buffer;
inline StarRow& STARQ = PS.STARQUEUE.buffer;
inline CategoryRow& CAT = PS.CATEGORYQUEUE.buffer;
inline UndoRow& UNDO = PS.UNDOQUEUE.buffer;
inline FieldRow& FLD = PS.FIELDQUEUE.buffer;
inline CustomRow& CUS = PS.CUSTOMQUEUE.buffer;

inline ActiveList& ACT = PS.ACT;
inline ListBase*& ACTQUEUE = PS.ACT.ACTQUEUE;

inline String<80>& CURRENTTEXT = PS.CURRENTTEXT;
inline SHORT& CURRENTTAB = PS.CURRENTTAB;
inline SHORT& SHEET = PS.SHEET;
inline LONG& CURRENTPOINTER = PS.CURRENTPOINTER;
inline String<100>& CURRENTSORTKEY = PS.CURRENTSORTKEY;
inline String<100>& NEWSORTKEY = PS.NEWSORTKEY;
inline BYTE& CURRENTKEYTYPE = PS.CURRENTKEYTYPE;
inline LONG& LETTER = PS.LETTER;
inline LONG& PENDINGADD = PS.PENDINGADD;
inline SHORT& PENDINGFIND = PS.PENDINGFIND;
inline BYTE& RECORDCHANGED = PS.RECORDCHANGED;
inline BYTE& LISTBYSTARS = PS.LISTBYSTARS;
inline LONG& TOTALENTRIES = PS.TOTALENTRIES;
inline String<30>& FINDSTRING = PS.FINDSTRING;
inline BYTE& IGNORECASE = PS.IGNORECASE;
inline LONG& IWIDTH = PS.IWIDTH;
inline LONG& IHEIGHT = PS.IHEIGHT;

inline String<9>& FIELD1 = PS.FIELD1;
inline String<9>& FIELD2 = PS.FIELD2;
inline String<9>& FIELD3 = PS.FIELD3;
inline String<9>& FIELD4 = PS.FIELD4;
inline String<9>& FIELD5 = PS.FIELD5;
inline String<9>& FIELD6 = PS.FIELD6;
inline String<9>& FIELD7 = PS.FIELD7;
inline String<9>& FIELD8 = PS.FIELD8;
inline String<9>& FIELD9 = PS.FIELD9;
inline String<15>& FIELD10 = PS.FIELD10;
inline String<9>& FIELD11 = PS.FIELD11;
inline String<9>& FIELD12 = PS.FIELD12;
inline String<9>& FIELD13 = PS.FIELD13;
inline String<9>& FIELD14 = PS.FIELD14;
inline String<9>& FIELD15 = PS.FIELD15;
inline String<9>& FIELD16 = PS.FIELD16;
inline String<9>& FIELD17 = PS.FIELD17;
inline String<9>& FIELD18 = PS.FIELD18;
inline String<9>& DEF1 = PS.DEF1;
inline String<9>& DEF2 = PS.DEF2;
inline String<9>& DEF3 = PS.DEF3;
inline String<9>& DEF4 = PS.DEF4;
inline String<9>& DEF5 = PS.DEF5;
inline String<9>& DEF6 = PS.DEF6;
inline String<9>& DEF7 = PS.DEF7;
inline String<9>& DEF8 = PS.DEF8;
inline String<9>& DEF9 = PS.DEF9;
inline String<15>& DEF10 = PS.DEF10;
inline String<9>& DEF11 = PS.DEF11;
inline String<9>& DEF12 = PS.DEF12;
inline String<9>& DEF13 = PS.DEF13;
inline String<9>& DEF14 = PS.DEF14;
inline String<9>& DEF15 = PS.DEF15;
inline String<9>& DEF16 = PS.DEF16;
inline String<9>& DEF17 = PS.DEF17;
inline String<9>& DEF18 = PS.DEF18;
inline String<10>& FC1 = PS.FC1;
inline String<10>& FC2 = PS.FC2;
inline String<10>& FC3 = PS.FC3;
inline String<10>& FC4 = PS.FC4;
inline String<10>& FC5 = PS.FC5;
inline String<10>& FC6 = PS.FC6;
inline String<10>& FC7 = PS.FC7;
inline String<10>& FC8 = PS.FC8;
inline String<10>& FC9 = PS.FC9;
inline String<16>& FC10 = PS.FC10;
inline String<10>& FC11 = PS.FC11;
inline String<10>& FC12 = PS.FC12;
inline String<10>& FC13 = PS.FC13;
inline String<10>& FC14 = PS.FC14;
inline String<10>& FC15 = PS.FC15;
inline String<10>& FC16 = PS.FC16;
inline String<10>& FC17 = PS.FC17;
inline String<10>& FC18 = PS.FC18;
inline StringRef FIELD(int n) { return PS.FIELD(n); }
inline StringRef DEF(int n) { return PS.DEF(n); }
inline StringRef FC(int n) { return PS.FC(n); }

inline String<40>& TITLESTRING = PS.TITLESTRING;

inline BYTE& PRINTTITLE = PS.PRINTTITLE;
inline BYTE& PRINTDATE = PS.PRINTDATE;
inline BYTE& PRINTSTAR1 = PS.PRINTSTAR1;
inline BYTE& PRINTSTAR2 = PS.PRINTSTAR2;
inline BYTE& PRINTSTAR3 = PS.PRINTSTAR3;
inline BYTE& PRINTPRODUCER = PS.PRINTPRODUCER;
inline BYTE& PRINTDIRECTOR = PS.PRINTDIRECTOR;
inline BYTE& PRINTVALUE = PS.PRINTVALUE;
inline BYTE& PRINTCATEGORY = PS.PRINTCATEGORY;
inline BYTE& PRINTLOCATION = PS.PRINTLOCATION;
inline BYTE& PRINTRATING = PS.PRINTRATING;
inline BYTE& PRINTREVIEW = PS.PRINTREVIEW;
inline BYTE& PRINTCUSTOM1 = PS.PRINTCUSTOM1;
inline BYTE& PRINTCUSTOM2 = PS.PRINTCUSTOM2;
inline BYTE& PRINTCONDITION = PS.PRINTCONDITION;
inline BYTE& PRINTLENGTH = PS.PRINTLENGTH;
inline BYTE& PRINTCAST = PS.PRINTCAST;
inline BYTE& PRINTBIGREVIEW = PS.PRINTBIGREVIEW;
inline String<100>& RANGELOW = PS.RANGELOW;
inline String<100>& RANGEHIGH = PS.RANGEHIGH;
inline String<40>& CUSTOMKEY = PS.CUSTOMKEY;
inline BYTE& PRINTOK = PS.PRINTOK;
inline LONG& PRINTPROPFROM = PS.PRINTPROPFROM;
inline LONG& PRINTPROPTO = PS.PRINTPROPTO;

inline LONG& I = PS.I;
inline LONG& J = PS.J;
inline Decimal<7, 3>& K = PS.K;

}  // namespace frame
