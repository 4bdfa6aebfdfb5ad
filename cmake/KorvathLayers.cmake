# Two kinds of library: logic libraries (no widgets; they build and run without QtWidgets
# or QtPrintSupport) and window libraries (_ui, src/widgets, the shell). The rules:
#  - a logic library links only Qt Core/Gui/Sql and other logic libraries;
#  - its own files cannot include a widget or printer header: the include path lacks
#    them, and the fence in cmake/layer_fence stops the <QtWidgets/...> spelling too;
#  - every korvath_* name a target links must be a library of the build.
# korvath_check_layers() runs at the end of the configuration and stops it when a rule
# is broken, naming the path through which the widgets came in.

set(KORVATH_LAYER_FENCE ${CMAKE_CURRENT_LIST_DIR}/layer_fence)
set(KORVATH_FORBIDDEN_IN_LOGIC Qt6::Widgets Qt6::PrintSupport Qt6::MultimediaWidgets Qt6::OpenGLWidgets)

# Puts the fence in front of Qt's headers for the target's own files.
function(korvath_layer_fence target)
  target_include_directories(${target} BEFORE PRIVATE ${KORVATH_LAYER_FENCE})
endfunction()

# Marks a library as a logic library (call after add_library).
function(korvath_logic_library target)
  korvath_layer_fence(${target})
  set_property(GLOBAL APPEND PROPERTY KORVATH_LOGIC_LIBRARIES ${target})
endfunction()

# Marks a library as a window library (call after add_library).
function(korvath_ui_library target)
  set_property(GLOBAL APPEND PROPERTY KORVATH_UI_LIBRARIES ${target})
endfunction()

# The targets a target links directly: link items with generator wrappers removed.
function(_korvath_direct_links target out)
  set(items)
  get_target_property(type ${target} TYPE)
  foreach(prop LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
    if(type STREQUAL "INTERFACE_LIBRARY" AND prop STREQUAL "LINK_LIBRARIES")
      continue()
    endif()
    get_target_property(libs ${target} ${prop})
    if(NOT libs)
      continue()
    endif()
    foreach(l IN LISTS libs)
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" l "${l}")
      string(REGEX REPLACE "^::@\\(.*\\);?" "" l "${l}")
      if(l MATCHES "^\\$<" OR l STREQUAL "")
        continue()
      endif()
      list(APPEND items ${l})
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES items)
  set(${out} ${items} PARENT_SCOPE)
endfunction()

# Fails with the path from target to the first forbidden library found in its closure.
function(_korvath_walk target path forbidden)
  _korvath_direct_links(${target} links)
  foreach(l IN LISTS links)
    if(l MATCHES "^korvath_" AND NOT TARGET ${l})
      message(FATAL_ERROR "${target} links ${l}, which is no library of the build (misspelt or its folder missing).")
    endif()
    if(NOT TARGET ${l})
      continue()
    endif()
    get_target_property(aliased ${l} ALIASED_TARGET)
    if(aliased)
      set(l ${aliased})
    endif()
    if(l IN_LIST forbidden)
      string(JOIN " -> " chain ${path} ${l})
      message(FATAL_ERROR "Logic library links a widget library: ${chain}. "
        "Windows go into the folder's _ui library, widget helpers into src/widgets.")
    endif()
    get_property(seen GLOBAL PROPERTY _KORVATH_SEEN)
    if(l IN_LIST seen)
      continue()
    endif()
    set_property(GLOBAL APPEND PROPERTY _KORVATH_SEEN ${l})
    _korvath_walk(${l} "${path};${l}" "${forbidden}")
  endforeach()
endfunction()

function(korvath_check_layers)
  get_property(logic GLOBAL PROPERTY KORVATH_LOGIC_LIBRARIES)
  get_property(ui GLOBAL PROPERTY KORVATH_UI_LIBRARIES)
  # the widget libraries of Qt, and every window library of the build
  set(forbidden ${KORVATH_FORBIDDEN_IN_LOGIC} ${ui})
  foreach(t IN LISTS logic)
    set_property(GLOBAL PROPERTY _KORVATH_SEEN "")
    _korvath_walk(${t} ${t} "${forbidden}")
  endforeach()
  # a misspelt korvath_* name in any library or program of the build
  get_property(all GLOBAL PROPERTY KORVATH_ALL_TARGETS)
  foreach(t IN LISTS all logic ui)
    _korvath_direct_links(${t} links)
    foreach(l IN LISTS links)
      if(l MATCHES "^korvath_" AND NOT TARGET ${l})
        message(FATAL_ERROR "${t} links ${l}, which is no library of the build (misspelt or its folder missing).")
      endif()
    endforeach()
  endforeach()
endfunction()
