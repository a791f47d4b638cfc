// reelcab report: runs a report or label procedure of the program by its name over a catalogue
// file and writes its pages as a PDF file, through the same layouts and run as the program's
// Reports and Labels menus, without any window (no display is needed).
#include <QApplication>
#include <QFileInfo>

#include <algorithm>
#include <map>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>

#include "catalogue.h"
#include "command.h"
#include "report_help.h"
#include "frame/codepage.h"
#include "frame/files.h"
#include "frame/program_state.h"
#include "frame/settings.h"
#include "reports/report_run.h"

namespace reelcab {
namespace {

// A warning that stops the program ends the command instead, as a failure.
void endOnStop(std::string_view stopText) {
  std::cout.flush();
  std::cerr << "reelcab: report: the catalogue cannot be used (" << stopText << ")\n";
  std::cerr.flush();
  std::_Exit(kExitFailure);
}

// "FROM-TO", "N" (that page alone), "FROM-" or "-TO".
bool parsePages(const std::string& text, int& from, int& to) {
  const auto dash = text.find('-');
  auto number = [](const std::string& t, int& out) {
    if (t.empty()) {
      out = -1;
      return true;
    }
    if (t.size() > 6 || t.find_first_not_of("0123456789") != std::string::npos) return false;
    out = std::stoi(t);
    return out >= 1;
  };
  if (dash == std::string::npos) {
    if (!number(text, from) || from < 1) return false;
    to = from;
    return true;
  }
  if (!number(text.substr(0, dash), from) || !number(text.substr(dash + 1), to)) return false;
  return (from != -1 || to != -1) && (from == -1 || to == -1 || from <= to);
}

std::string procedureList() {
  std::string names;
  for (const reports::ReportProcedure* p : reports::reportProcedures())
    names += "  " + p->name.toStdString() + "\n";
  return names.empty() ? std::string("  (none)\n") : names;
}

int runReport(const Arguments& args, Io& io) {
  // The options every procedure takes, and those of the procedures that take their own.
  std::vector<std::string> valued{"pdf", "pages"};
  for (const reports::ReportProcedure* p : reports::reportProcedures())
    for (const std::string& option : p->options)
      if (std::find(valued.begin(), valued.end(), option) == valued.end()) valued.push_back(option);
  const Words w = splitWords(args, {}, valued);
  if (!w.unknown.empty()) return usageFailure(io, "report", w.unknown);
  if (w.positional.size() != 2) return usageFailure(io, "report", "give FILE NAME");
  const auto pdf = w.value("pdf");
  if (!pdf || pdf->empty()) return usageFailure(io, "report", "give --pdf OUT");
  int from = -1, to = -1;
  if (const auto pages = w.value("pages"); pages && !parsePages(*pages, from, to))
    return usageFailure(io, "report", "--pages takes FROM-TO, for example 2-3");

  const std::string& file = w.positional[0];
  const reports::ReportProcedure* procedure =
    reports::reportProcedure(QString::fromStdString(w.positional[1]));
  if (!procedure) {
    io.err << "reelcab: report: no report or label procedure is named \"" << w.positional[1]
           << "\"; known ones:\n"
           << procedureList();
    return kExitUsage;
  }
  std::map<std::string, std::string> own;
  for (const auto& [option, value] : w.options) {
    if (option == "pdf" || option == "pages") continue;
    if (std::find(procedure->options.begin(), procedure->options.end(), option) ==
        procedure->options.end())
      return usageFailure(io, "report", procedure->name.toStdString() + " takes no --" + option);
    own[option] = value;
  }
  if (procedure->takeOptions)
    if (const QString problem = procedure->takeOptions(own); !problem.isEmpty())
      return usageFailure(io, "report", problem.toStdString());

  // The run would create a missing catalogue; a command line names an existing one.
  if (!QFileInfo(QString::fromStdString(file)).isFile()) {
    io.err << "reelcab: report: " << file << ": no such file\n";
    return kExitFailure;
  }
  const auto name = frame::programPath(file);
  if (!name) {
    io.err << "reelcab: report: " << file << ": the program cannot name this file\n";
    return kExitFailure;
  }

  // The window layer without a display: offscreen, and every message answered by its default
  // and written to the error stream.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static int argc = 1;
  static char arg0[] = "reelcab";
  static char* argv[] = {arg0, nullptr};
  auto app = std::make_unique<QApplication>(argc, argv);
  frame::REELCABINETFILE = *name;
  // The headings of the reports are the field captions in use: the program's, from its
  // settings file (the defaults where it names none).
  frame::setDefaultCaptions();
  frame::loadFieldCaptions();
  const reports::HeadlessRun run = reports::runUnattended(
    *procedure, QString::fromStdString(*pdf), from, to,
    [&io](const QString& caption, const QString& text) {
      io.err << "reelcab: report: " << caption.toStdString() << ": " << text.toStdString() << '\n';
    },
    endOnStop);

  if (run.pagesWritten == 0) {
    io.err << "reelcab: report: nothing written: " << run.failure.toStdString() << '\n';
    return kExitFailure;
  }
  io.out << run.entries << " entries, " << run.pagesLaidOut << " pages laid out, "
         << run.pagesWritten << " written to " << *pdf << '\n';
  return kExitOk;
}

}  // namespace

REELCAB_COMMAND(60, reportCommand(runReport));

}  // namespace reelcab
