# The layering check (scripts/check_layers.cmake) tried on small trees of its own: each case
# writes one file with one include into an empty tree and runs the check on it. A case that
# breaks the layering must fail and name the file and the include; a sound one must pass.
#
#   cmake -DCHECK=scripts/check_layers.cmake -DWORK=<scratch folder> -P check_layers_test.cmake

cmake_minimum_required(VERSION 3.25)

# file | include line | expected: "ok", or the text the failure must show
set(cases
  "src/store/page_tree.cpp|#include \"frame/records.h\"|the store layer may include nothing but its own"
  "src/frame/records.h|#include \"runtime/window.h\"|the frame layer may include store"
  "src/exchange_core/csv_convert.cpp|#include \"runtime/window.h\"|the exchange_core layer may include frame, store"
  "src/runtime/window.cpp|#include \"exchange/check_open.h\"|includes exchange/check_open.h"
  "src/runtime/window.cpp|#include \"catalogue/catalog_window.h\"|includes catalogue/catalog_window.h"
  "src/layouts/small_layouts.cpp|#  include <catalogue/small_windows.h>|includes catalogue/small_windows.h"
  "src/reports/report_run.cpp|#include \"catalogue/catalog_window.h\"|the reports layer may include"
  "src/catalogue/catalog_window.cpp|#include \"program/startup.h\"|the catalogue layer may include"
  "src/frame/settings.cpp|#include <QString>|includes <QString>: the frame layer is plain C++, no Qt"
  "src/store/file_io.cpp|#include <QtCore/QFile>|the store layer is plain C++, no Qt"
  "tools/reelcab/commands.cpp|#include \"catalogue/catalog_window.h\"|the tools layer may include"
  "tools/reelcab/commands.cpp|#include \"runtime/window.h\"|the tools layer may include"
  "tests/store/page_store_test.cpp|#include \"frame/records.h\"|tests/store/page_store_test.cpp: includes frame/records.h"
  "tests/exchange_core/csv_format_test.cpp|#include \"exchange/csv_windows.h\"|includes exchange/csv_windows.h"
  "src/newlayer/thing.cpp|#include \"store/table.h\"|src/ has no layer of that name"
  "fuzz/store_fuzz.cpp|#include \"runtime/window.h\"|the fuzz layer may include exchange_core, frame, store"
  "fuzz/csv_fuzz.cpp|#include <QByteArray>|the fuzz layer is plain C++, no Qt"
  "bench/engine_bench.cpp|#include \"catalogue/catalog_window.h\"|the bench layer may include reports"
  "bench/window/catalogue_edit_bench.cpp|#include \"program/startup.h\"|the bench_windows layer may include catalogue"
  "src/store/page_tree.cpp|#include \"store/page_store.h\"|ok"
  "src/store/page_tree.cpp|#include \"page_store_private.h\"|ok"
  "src/runtime/window.cpp|#include <QWidget>|ok"
  "src/exchange/csv_windows.cpp|#include \"exchange_core/csv_convert.h\"|ok"
  "src/catalogue/catalog_window.cpp|#include \"reports/report_run.h\"|ok"
  "src/main.cpp|#include \"program/startup.h\"|ok"
  "tools/reelcab/commands.cpp|#include \"reports/report_run.h\"|ok"
  "tools/reelcab/commands.cpp|#include \"runtime/report.h\"|ok"
  "tests/catalogue/catalog_window_test.cpp|#include \"program/startup.h\"|ok"
  "tests/store/page_store_test.cpp|#include \"store/page_test_support.h\"|ok"
  "tests/store/page_store_test.cpp|#include <gtest/gtest.h>|ok"
  "fuzz/csv_fuzz.cpp|#include \"exchange_core/csv_format.h\"|ok"
  "bench/report_bench.cpp|#include \"reports/fixed_reports.h\"|ok"
  "bench/browse/browse_bench.cpp|#include \"catalogue/catalog_window.h\"|ok"
  "bench/startup/startup_bench.cpp|#include \"program/startup.h\"|ok"
  "bench/window/catalogue_edit_bench.cpp|#include <QApplication>|ok"
)

set(failures 0)
foreach(c ${cases})
  string(REPLACE "|" ";" parts "${c}")
  list(GET parts 0 file)
  list(GET parts 1 include)
  list(GET parts 2 expected)
  file(REMOVE_RECURSE ${WORK})
  file(WRITE ${WORK}/${file} "// a file of the case\n${include}\n\nint x = 0;\n")
  execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${WORK} -P ${CHECK}
                  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(text "${out}${err}")
  string(REGEX REPLACE "[ \t\r\n]+" " " flat "${text}")
  if(expected STREQUAL "ok")
    if(NOT result EQUAL 0)
      message(SEND_ERROR "${file} with ${include}: refused, should pass:\n${text}")
      math(EXPR failures "${failures} + 1")
    endif()
  else()
    string(FIND "${flat}" "${expected}" at)
    string(FIND "${flat}" "${file}" named)
    if(result EQUAL 0 OR at EQUAL -1 OR named EQUAL -1)
      message(SEND_ERROR "${file} with ${include}: should fail with \"${expected}\", gave "
                         "${result}:\n${text}")
      math(EXPR failures "${failures} + 1")
    endif()
  endif()
endforeach()
# A tree without a single source file is refused: nothing was checked.
file(REMOVE_RECURSE ${WORK})
file(WRITE ${WORK}/README.md "no sources here\n")
execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${WORK} -P ${CHECK}
                RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(result EQUAL 0 OR NOT "${out}${err}" MATCHES "no source files under")
  message(SEND_ERROR "a tree without sources passed the check:\n${out}${err}")
  math(EXPR failures "${failures} + 1")
endif()
file(REMOVE_RECURSE ${WORK})
list(LENGTH cases count)
math(EXPR count "${count} + 1")
if(failures GREATER 0)
  message(FATAL_ERROR "${failures} of ${count} cases wrong")
endif()
message(STATUS "All ${count} cases of the layering check right")
