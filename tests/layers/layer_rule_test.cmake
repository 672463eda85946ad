# The layer check run on small trees, each the clean tree below plus one
# file: it passes what the rule allows and names each file and line that
# breaks it.
#
# cmake -DCHECK=<check_layers.cmake> -DWORK_DIR=<scratch folder> -P layer_rule_test.cmake

cmake_minimum_required(VERSION 3.25)

set(clean_tree
  "console/screen.h|#pragma once\n#include <array>\n#include <string_view>\n"
  "console/screen.cc|#include \"console/screen.h\"\n\n#include <algorithm>\n"
  "console/posix/terminal.h|#include <termios.h>\n#include \"console/screen.h\"\n"
  "console/posix/terminal.cc|#include <sys/ioctl.h>\n#include <unistd.h>\n#include <csignal>\n"
  "console/windows/window.h|#include <windows.h>\n#include \"console/windows/cells.h\"\n"
  "console/windows/cells.h|#include <cstdint>\n#include \"console/screen.h\"\n"
  "console/windows/cells.cc|#include \"console/windows/cells.h\"\n#include \"key_events.h\"\n"
  "console/windows/key_events.h|#include <string>\n"
  "clock/colours.h|#pragma once\n"
  "clock/main.cc|#include <unistd.h>\n#include \"clock/colours.h\"\n#include \"console/posix/terminal.h\"\n")
set(pure_files "console/windows/cells.h,console/windows/cells.cc,console/windows/key_events.h")

# name | file added | its text | what the report says, or nothing for a pass;
# in the text, <semicolon>, <open> and <close> stand for ; [ and ], which
# would break these lists.
set(cases
  "clean tree|||"
  "an include in a comment|console/notes.h|// #include \"clock/colours.h\"\n/* #include <unistd.h> */\n|"
  "line numbers past brackets, semicolons and empty lines|console/sums.cc|int a<open>2<close> = {1}<semicolon>\nx = y<open>0<semicolon>\n\n\n#include \"clock/colours.h\"\r\n|console/sums.cc:5: includes \"clock/colours.h\": console/ never uses clock/"
  "a non-pure Windows header with windows.h|console/windows/keys.h|#include <windows.h>\n|"
  "the core includes clock/|console/drawing.h|#pragma once\n#include \"clock/colours.h\"\n|console/drawing.h:2: includes \"clock/colours.h\": console/ never uses clock/"
  "clock/ through a relative path|console/drawing.cc|#include \"../clock/colours.h\"\n|console/drawing.cc:1: includes \"../clock/colours.h\": console/ never uses clock/"
  "clock/ in angle brackets|console/drawing.cc|#include <clock/colours.h>\n|console/drawing.cc:1: includes <clock/colours.h>: console/ never uses clock/"
  "a platform includes clock/|console/posix/keys.cc|#include <unistd.h>\n  #  include \"clock/colours.h\"\n|console/posix/keys.cc:2: includes \"clock/colours.h\": console/ never uses clock/"
  "the core includes unistd.h|console/wait.cc|#include <chrono>\n#include <unistd.h>\n|console/wait.cc:2: includes <unistd.h>: a platform header in the pure core"
  "the core includes sys/|console/wait.h|#include <sys/ioctl.h>\n|console/wait.h:1: includes <sys/ioctl.h>: a platform header"
  "the core includes windows.h|console/wait.h|#include <windows.h>\n|console/wait.h:1: includes <windows.h>: a platform header"
  "the core includes signal.h|console/wait.h|#include <signal.h>\n|console/wait.h:1: includes <signal.h>: a platform header"
  "the core includes csignal|console/wait.h|#include <csignal>\n|console/wait.h:1: includes <csignal>: a platform header"
  "the core includes a POSIX header of its own|console/wait.h|#include \"console/posix/terminal.h\"\n|console/wait.h:1: includes \"console/posix/terminal.h\": a platform's header in the pure core"
  "the core includes a pure Windows header|console/wait.h|#include \"console/windows/cells.h\"\n|console/wait.h:1: includes \"console/windows/cells.h\": a platform's header in the pure core"
  "a pure Windows unit includes windows.h|console/windows/key_events.h|#include <string>\n#include <windows.h>\n|console/windows/key_events.h:2: includes <windows.h>: a platform header"
  "a pure Windows unit includes a non-pure one|console/windows/key_events.h|#include \"window.h\"\n|console/windows/key_events.h:1: includes \"window.h\": a platform's header in the pure core"
  "POSIX uses Windows|console/posix/keys.cc|#include \"console/windows/cells.h\"\n|console/posix/keys.cc:1: includes \"console/windows/cells.h\": the POSIX platform never uses the Windows one"
  "Windows uses POSIX|console/windows/keys.cc|#include \"../posix/terminal.h\"\n|console/windows/keys.cc:1: includes \"../posix/terminal.h\": the Windows platform never uses the POSIX one")

set(failures 0)
set(index 0)
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 name)
  list(GET fields 1 added)
  list(GET fields 2 text)
  list(GET fields 3 expected)
  math(EXPR index "${index} + 1")
  set(tree "${WORK_DIR}/case${index}")
  file(REMOVE_RECURSE "${tree}")
  foreach(entry IN LISTS clean_tree)
    string(REPLACE "|" ";" parts "${entry}")
    list(GET parts 0 path)
    list(GET parts 1 content)
    file(WRITE "${tree}/${path}" "${content}")
  endforeach()
  if(NOT added STREQUAL "")
    string(REPLACE "<semicolon>" ";" text "${text}")
    string(REPLACE "<open>" "[" text "${text}")
    string(REPLACE "<close>" "]" text "${text}")
    file(WRITE "${tree}/${added}" "${text}")
  endif()

  execute_process(
    COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${tree} -DPURE_FILES=${pure_files}
            -DSTAMP=${tree}/passed -P ${CHECK}
    RESULT_VARIABLE status ERROR_VARIABLE report OUTPUT_QUIET)
  # CMake folds long messages: compare the words only.
  string(REGEX REPLACE "[ \t\n]+" " " report "${report}")
  if(expected STREQUAL "")
    if(NOT status EQUAL 0 OR NOT EXISTS "${tree}/passed")
      message(SEND_ERROR "${name}: should pass, but the check says:\n${report}")
      math(EXPR failures "${failures} + 1")
    endif()
  else()
    string(FIND "${report}" "${expected}" at)
    if(status EQUAL 0 OR at EQUAL -1 OR EXISTS "${tree}/passed")
      message(SEND_ERROR "${name}: should fail with\n  ${expected}\nbut the check says (status ${status}):\n${report}")
      math(EXPR failures "${failures} + 1")
    endif()
  endif()
endforeach()

if(failures GREATER 0)
  message(FATAL_ERROR "${failures} of ${index} cases failed")
endif()
message(STATUS "${index} cases passed")
