# cmake -DROOT=<source folder> -P stage_order.cmake
# The folders in the order a schedule's code may use them: a file includes
# from its own folder and those before it in this list, never from one after
# it, so the layers and the engine's stages stay in the order DEVELOPING.md
# gives them. Tests (a folder's tests/), tools, benchmarks and fuzz targets are
# free to include anything and are not listed.
set(layers
  base spreadsheet
  core/text core/model core/read core/layout core/match core/check core/save
  app)

list(LENGTH layers count)
math(EXPR last "${count} - 1")
set(faults "")
foreach(i RANGE ${last})
  list(GET layers ${i} layer)
  file(GLOB_RECURSE files ${ROOT}/${layer}/*.h ${ROOT}/${layer}/*.cpp)
  foreach(file ${files})
    file(RELATIVE_PATH name ${ROOT} ${file})
    if(name MATCHES "/tests/")
      continue()
    endif()
    file(STRINGS ${file} includes REGEX "^#include \"")
    foreach(line ${includes})
      string(REGEX REPLACE "^#include \"([^\"]*)\".*" "\\1" header "${line}")
      foreach(j RANGE ${i} ${last})
        list(GET layers ${j} later)
        if(j GREATER i AND header MATCHES "^${later}/")
          string(APPEND faults "\n  ${name} (${layer}) includes ${header} (${later})")
        endif()
      endforeach()
    endforeach()
  endforeach()
endforeach()
if(faults)
  message(FATAL_ERROR "An include goes from a folder to one listed after it (a later layer or stage):${faults}")
endif()
