# The engine libraries (device layer, program engine, upload, recorder models and the small
# helpers below them) must stay usable without a window: the command line, the tests and the
# fuzz targets link them alone. tessaro_forbid_widgets(TARGET) makes the configuration fail
# when the target links Qt Widgets, directly or through anything it links, or when one of its
# sources includes a Qt Widgets header by its module path (a plain <QWidget> would not even
# be found without the link). The check runs at the end of the configuration, when every
# target the library might link exists and every source has been added.
function(tessaro_forbid_widgets target)
  cmake_language(EVAL CODE "cmake_language(DEFER DIRECTORY [[${CMAKE_SOURCE_DIR}]]
    CALL _tessaro_check_widget_free [[${target}]])")
endfunction()

function(_tessaro_check_widget_free target)
  set(forbidden "^Qt[0-9]*::Widgets")
  get_target_property(pending ${target} LINK_LIBRARIES)
  if(NOT pending)
    set(pending)
  endif()
  set(seen ${target})
  set(via_${target} ${target})
  foreach(link IN LISTS pending)
    set(via_${link} ${target})
  endforeach()
  while(pending)
    list(POP_FRONT pending current)
    string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" current "${current}")
    if(current MATCHES "${forbidden}")
      message(FATAL_ERROR "${target} must stay free of widgets:\n"
                          "  it links ${current} through ${via_${current}}")
    endif()
    if(current IN_LIST seen OR NOT TARGET ${current})
      continue()
    endif()
    list(APPEND seen ${current})
    get_target_property(aliased ${current} ALIASED_TARGET)
    get_target_property(links ${current} INTERFACE_LINK_LIBRARIES)
    foreach(link IN LISTS aliased links)
      if(link)
        string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" link "${link}")
        set(via_${link} ${current})
        list(APPEND pending ${link})
      endif()
    endforeach()
  endwhile()

  get_target_property(sources ${target} SOURCES)
  get_target_property(source_dir ${target} SOURCE_DIR)
  foreach(source IN LISTS sources)
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${source_dir})
    if(EXISTS ${source})
      file(STRINGS ${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]QtWidgets")
      if(includes)
        list(GET includes 0 first)
        message(FATAL_ERROR "${target} must stay free of widgets:\n  ${source}: ${first}")
      endif()
    endif()
  endforeach()
endfunction()
