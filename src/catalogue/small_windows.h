#pragma once
// The small windows of the catalogue window. Each is a procedure without arguments that runs
// modally and returns:
//
//   FILMSPLASH()        the splash window at start; closes itself after five seconds or on a click
//   COMMENTWINDOW()     "ReelCabinet Review Page": edits MOV.CONTENTS (up to 5000 characters)
//   SONGSWINDOW()       "ReelCabinet Cast Page": edits MOV.CAST (up to 8000 characters)
//   VIEWGRAPHIC()       "Display Graphic": the picture MOV.GRAPHICFILE, the window sized to it
//   ABOUTREELCABINET()  "About Reel Cabinet": the maker's link opens the maker's web page
//   NEWFILEOPENED()     "New File Opened": the notice for a catalogue file made at start
//   PRESSADD()          "How to Add Film Entries": press ADD first
//
// The review and cast pages have no cancel: what is typed reaches the record buffer; the
// catalogue window saves the entry after either closes.

#include <QString>

namespace catalogue {

void FILMSPLASH();
void COMMENTWINDOW();
void SONGSWINDOW();
void VIEWGRAPHIC();
void ABOUTREELCABINET();
void NEWFILEOPENED();
void PRESSADD();

// The program's web addresses and the maker's name: settings of the program (section
// "ReelCabinetWeb" of the settings file, keys "HomePage", "MakerPage", "MakerName"), read each
// time they are needed; a missing or blank key gives our own placeholder. Only http and https
// addresses are ever opened, in the desktop's browser without a shell (rt::openWebPage).
QString homePageAddress();
QString makerPageAddress();
QString makerName();

inline constexpr const char* kDefaultHomePage = "https://reelcabinet.example.org/";
inline constexpr const char* kDefaultMakerPage = "https://reelcabinet.example.org/about/";
inline constexpr const char* kDefaultMakerName = "Reel Cabinet";

}  // namespace catalogue
