#pragma once
// What `reelcab report` says of itself. The command runs in a program of its own, reelcab-report
// (the report run and the window libraries under it), which reelcab hands the command line to
// (report_launcher.cpp): loading those libraries took every other command 20 ms at its start,
// more than listing 5 000 entries.

#include <utility>

#include "command.h"

namespace reelcab {

inline Command reportCommand(CommandFunction run) {
  return Command{
    .name = "report",
    .synopsis = "report FILE NAME --pdf OUT [--pages FROM-TO] [options of NAME]",
    .summary = "print a report or label sheets of the catalogue into a PDF file",
    .help = "Runs the report or label procedure NAME (as the program's Reports and Labels menus\n"
            "name them, e.g. PRINTTITLELIST, AVERY5160) over the catalogue FILE and writes the\n"
            "pages into the PDF file OUT, exactly as the program prints them. --pages keeps only\n"
            "the pages FROM to TO (as laid out: page numbers go on counting); \"3\" is page 3\n"
            "alone, \"3-\" page 3 to the end. No window is opened; no display is needed.\n"
            "The label sheets (AVERY5160 ... FILEFOLDER5066) also take --start-label N (the\n"
            "first label of the sheet to print on; the ones before it stay blank) and --offset\n"
            "X,Y (the whole sheet moved right and down, in thousandths of an inch).\n"
            "Exit code 0 when pages were written, 1 when none (no entry, an empty range, a\n"
            "file that cannot be read), 2 for a wrong command line.\n",
    .run = std::move(run)};
}

}  // namespace reelcab
