#pragma once
// The one application object of the benchmark program, on the offscreen platform unless another
// is chosen. Every benchmark that lays out pages or opens windows takes it from here, since a
// process may have only one.

#include <QApplication>

#include <memory>

inline QApplication& benchApplication() {
  static int argc = 1;
  static char name[] = "reel_bench";
  static char* argv[] = {name, nullptr};
  static std::unique_ptr<QApplication> app = [] {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    return std::make_unique<QApplication>(argc, argv);
  }();
  return *app;
}
