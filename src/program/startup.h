#pragma once
// The program's start-up, before its first window: the data folder, the example catalogue at the
// first start, the help file. src/main.cpp calls startProgram(); the whole-program tests do too.

#include <QString>
#include "store/store_error.h"

#include <string>

namespace program {

// The example catalogue, Example.FLM, is built from data/example.csv and compiled into the
// program. Copies it into `folder` (the program's data folder) when no file of that name is
// there, and makes the copy writable. True when the folder holds Example.FLM afterwards;
// an existing file is never replaced.
bool installExampleCatalogue(const QString& folder);

// Enters the data folder (a problem is shown, and the program works in the directory it was
// started in), installs the example catalogue there and names the help file.
void startProgram();

// What start-up says when the data folder could not be entered: the folder, whether it could not
// be made or not be used, and the system's reason.
std::string dataFolderMessage(const store::Status& failure);

// The catalogue file named on the command line (a file manager opening a catalogue, for
// instance) is the one the window opens, instead of the one last used, and is remembered as
// Open remembers it. `path` is absolute, taken before the program entered its data folder.
// A name no catalogue name can hold (too long, or characters outside the code page) is said
// so, and the program starts as it would without it. False then.
bool takeFileArgument(const QString& path);

}  // namespace program
