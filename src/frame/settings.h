#pragma once
// The settings file: a text file of section lines ("[field1]") each followed by key lines
// ("f1=Title"). It keeps the catalogue file last opened and the eighteen field captions.
//
// Where it lives: a bare file name is taken in the settings folder, $XDG_CONFIG_HOME/ReelCabinet/
// (default ~/.config/ReelCabinet/), and matched there without regard to letter case, so
// "reelcabinet.ini" and "ReelCabinet.INI" name one file. A name with a folder in it is used as
// given.
//
// Reading and writing:
// - Section and key names are matched without regard to letter case and surrounding blanks.
// - A value is everything after the first "=" of its line, exactly as it stands: commas, quotes,
//   equals signs and leading blanks come back as written; trailing blanks (and a line's carriage
//   return) are dropped. A value read is cut to 1024 bytes.
// - Writing replaces the first line of the key in the first section of that name, or adds the key
//   at the end of its section, or adds the section at the end of the file; the file and its folder
//   are created when missing. Every other line is kept as it was. The file is replaced as a whole
//   (written beside it, then renamed), so a failed write leaves the old file intact.
// - A value, section or key that holds a line break (or a key holding "=", a section holding
//   "]") cannot be stored without changing the file's other entries; such a write is refused.
// - A missing or unreadable file reads as all keys missing; a failed write is not reported (the
//   function says whether it wrote, for callers that care).
// Texts are bytes (the program's Windows-1252 text), stored unconverted.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include "store/store_error.h"

namespace frame {

inline constexpr std::string_view kSettingsFileName = "ReelCabinet.INI";
inline constexpr std::size_t kSettingsValueMax = 1024;

// Read a key: the value, or `defaultValue` when the file, the section or the key is missing.
std::string GETINI(std::string_view section, std::string_view key, std::string_view defaultValue,
                   std::string_view fileName);
// Write a key (see above). Returns whether the file was written.
bool PUTINI(std::string_view section, std::string_view key, std::string_view value,
            std::string_view fileName);

// $XDG_CONFIG_HOME/ReelCabinet (a relative or empty XDG_CONFIG_HOME is ignored), else
// $HOME/.config/ReelCabinet.
std::filesystem::path settingsFolder();
// The path that `fileName` names: an existing file of the settings folder whose name matches it
// without regard to case (the first in byte order when several do, whatever the spelling asked
// for), else the name in the settings folder; a name with a folder as given.
std::filesystem::path settingsFilePath(std::string_view fileName);

// $XDG_DATA_HOME/ReelCabinet (a relative or empty XDG_DATA_HOME is ignored), else
// $HOME/.local/share/ReelCabinet. Relative catalogue names ("Example.FLM", "Newfile.FLM",
// "Star.tmp") are taken there.
std::filesystem::path dataFolder();
// Creates the data folder when missing and makes it the current directory. Returns the failure
// as the engine's value, the system's errno kept in `osError`; success when the folder was entered.
store::Status enterDataFolder();

// Start-up: for each caption 1 to 18, read key "f<n>" of section "field<n>" of "reelcabinet.ini"
// into FIELD<n> (cut to its width, 9 or 15); when the result is blank, copy DEF<n> into it.
void loadFieldCaptions();
// The field-name window's OK: writes the eighteen captions (without trailing blanks).
void saveFieldCaptions();

// "CurrentFile" of section "ReelCabinetFile": the catalogue file last opened (without trailing
// blanks; empty when none is saved).
std::string readCurrentFile();
void writeCurrentFile(std::string_view fileName);

}  // namespace frame
