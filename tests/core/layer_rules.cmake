# Configures the layer_rules project once per case and compares the outcome.
set(cases
  "clean|"
  "widgets|Logic library links a widget library: korvath_probe -> korvath_middle -> Qt6::Widgets"
  "window_library|Logic library links a widget library: korvath_probe -> korvath_middle -> korvath_probe_ui"
  "misspelt|korvath_probe_ui links korvath_midle, which is no library of the build")
set(failures)
foreach(c IN LISTS cases)
  string(FIND "${c}" "|" bar)
  string(SUBSTRING "${c}" 0 ${bar} name)
  math(EXPR from "${bar} + 1")
  string(SUBSTRING "${c}" ${from} -1 expected)
  set(dir ${WORK_DIR}/${name})
  file(REMOVE_RECURSE ${dir})
  execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${dir} -G Ninja -DCASE=${name}
                          -DKORVATH_CMAKE_DIR=${KORVATH_CMAKE_DIR}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  string(REGEX REPLACE "[ \t\r\n]+" " " flat "${out}")
  if(expected STREQUAL "")
    if(NOT rc EQUAL 0)
      list(APPEND failures "${name}: configuring failed:\n${out}")
    endif()
  elseif(rc EQUAL 0)
    list(APPEND failures "${name}: configuring went through")
  else()
    string(FIND "${flat}" "${expected}" at)
    if(at LESS 0)
      list(APPEND failures "${name}: stopped, but without \"${expected}\":\n${out}")
    else()
      message(STATUS "${name}: ${expected}")
    endif()
  endif()
endforeach()
if(failures)
  string(JOIN "\n" text ${failures})
  message(FATAL_ERROR "${text}")
endif()
