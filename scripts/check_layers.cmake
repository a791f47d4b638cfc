# The layering of the tree, checked: every #include of src/, tools/, the tests, the benchmarks and
# the fuzz targets runs down, never up or sideways, and the plain layers include no Qt header. Run by `make test` (the ctest test
# Layers.IncludesRunOnlyDownward), or by hand:
#
#   cmake -DROOT=/path/to/the/tree -P scripts/check_layers.cmake
#
# An include names a layer by its first folder ("store/page_store.h"); an include without a
# layer's folder is the file's own folder's or a library's. A file's layer is its folder: src/L/
# and tests/L/ are layer L, src/main.cpp and tests/monkey/ are the program's entry (main),
# tools/ and tests/tools/ the command-line tool; fuzz/ the fuzz targets; bench/ the benchmarks
# (bench/window/ and bench/browse/ those of the catalogue window, bench/startup/ the program's
# start-up).

cmake_minimum_required(VERSION 3.25)

if(NOT ROOT)
  message(FATAL_ERROR "check_layers: ROOT (the source tree) is not set")
endif()
# A relative ROOT (ROOT=.) is taken from the folder the check is run in.
get_filename_component(ROOT "${ROOT}" ABSOLUTE)

# The layers, bottom up, each with what it may include besides its own headers. A name with a
# slash allows that one header only.
set(layers store frame runtime exchange_core exchange layouts reports catalogue program)
set(may_store "")
set(may_frame store)
set(may_runtime frame store)
# The plain half of the conversions sits on frame beside runtime: no windows, no Qt.
set(may_exchange_core frame store)
set(may_exchange exchange_core runtime frame store)
set(may_layouts exchange exchange_core runtime frame store)
set(may_reports layouts exchange exchange_core runtime frame store)
set(may_catalogue reports layouts exchange exchange_core runtime frame store)
# The program's start-up code, and its entry (src/main.cpp) above everything.
set(may_program catalogue reports layouts exchange exchange_core runtime frame store)
set(may_main program catalogue reports layouts exchange exchange_core runtime frame store)
# The command-line tool: the engine, the records, the plain conversions and the reports.
set(may_tools reports runtime/report.h exchange_core frame store)
# The fuzz targets: the engine's reader and writer and the comma-separated reader, no windows.
set(may_fuzz exchange_core frame store)
# The benchmarks: the engine, the conversions and the reports (reel_bench); the catalogue
# window's; and the start-up's, which runs the program as its entry does.
set(may_bench reports layouts exchange exchange_core runtime frame store)
set(may_bench_windows catalogue reports layouts exchange exchange_core runtime frame store)
set(may_bench_startup program catalogue reports layouts exchange exchange_core runtime frame store)
# What the tests of a layer may use besides their layer's own: the catalogue window's tests
# start as the program does, with its example catalogue.
set(tests_may_catalogue program/startup.h)
# Layers that include no Qt header at all.
set(plain store frame exchange_core fuzz)

set(faults "")

# The layer of a file given by its path below ROOT; empty for a file the check leaves alone.
function(layer_of path out)
  set(layer "")
  if(path MATCHES "^src/main\\.cpp$")
    set(layer main)
  elseif(path MATCHES "^src/([^/]+)/")
    set(layer ${CMAKE_MATCH_1})
    if(NOT layer IN_LIST layers)
      set(layer "?")
    endif()
  elseif(path MATCHES "^tools/")
    set(layer tools)
  elseif(path MATCHES "^fuzz/")
    set(layer fuzz)
  elseif(path MATCHES "^bench/startup/")
    set(layer bench_startup)
  elseif(path MATCHES "^bench/(window|browse)/")
    set(layer bench_windows)
  elseif(path MATCHES "^bench/")
    set(layer bench)
  elseif(path MATCHES "^tests/([^/]+)/")
    set(folder ${CMAKE_MATCH_1})
    if(folder IN_LIST layers OR folder STREQUAL "tools")
      set(layer ${folder})
    elseif(folder STREQUAL "monkey")
      set(layer main)
    endif()
  endif()
  set(${out} "${layer}" PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE files RELATIVE ${ROOT} LIST_DIRECTORIES false
     ${ROOT}/src/*.h ${ROOT}/src/*.cpp ${ROOT}/tools/*.h ${ROOT}/tools/*.cpp
     ${ROOT}/tests/*.h ${ROOT}/tests/*.cpp ${ROOT}/bench/*.h ${ROOT}/bench/*.cpp
     ${ROOT}/fuzz/*.h ${ROOT}/fuzz/*.cpp)
list(SORT files)
set(checked 0)
foreach(path ${files})
  layer_of(${path} layer)
  if(layer STREQUAL "")
    continue()
  endif()
  if(layer STREQUAL "?")
    list(APPEND faults "${path}: src/ has no layer of that name (add it to scripts/check_layers.cmake)")
    continue()
  endif()
  math(EXPR checked "${checked} + 1")
  set(allowed ${layer} ${may_${layer}})
  if(path MATCHES "^tests/")
    list(APPEND allowed ${tests_may_${layer}})
  endif()
  file(STRINGS ${ROOT}/${path} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
  foreach(line ${lines})
    if(NOT line MATCHES "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]+)[>\"]")
      continue()
    endif()
    set(header ${CMAKE_MATCH_1})
    if(layer IN_LIST plain AND header MATCHES "^Q[A-Za-z]*(/|$)")
      list(APPEND faults "${path}: includes <${header}>: the ${layer} layer is plain C++, no Qt")
      continue()
    endif()
    if(NOT header MATCHES "^([^/]+)/")
      continue()
    endif()
    set(target ${CMAKE_MATCH_1})
    if(NOT target IN_LIST layers)
      continue()  # a library's header, or a test helper's
    endif()
    if(target IN_LIST allowed OR header IN_LIST allowed)
      continue()
    endif()
    list(JOIN may_${layer} ", " below)
    if(below STREQUAL "")
      set(below "nothing but its own")
    endif()
    list(APPEND faults
         "${path}: includes ${header}: the ${layer} layer may include ${below}")
  endforeach()
endforeach()

list(LENGTH faults count)
if(count GREATER 0)
  list(JOIN faults "\n  " text)
  message(FATAL_ERROR "Includes against the layering (${count}):\n  ${text}")
endif()
# A tree where nothing was found is a wrong ROOT, not a sound layering.
if(checked EQUAL 0)
  message(FATAL_ERROR "check_layers: no source files under ${ROOT}")
endif()
message(STATUS "Layers: the includes of ${checked} files run only downward")
