# A clear message, before anything is copied, when the install destination cannot be written
# (a system prefix without sudo, a read-only file system, a file in the way).
install(CODE [[
  set(_tessaro_dest "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
  set(_tessaro_hint "Install as root (sudo cmake --install ...), or choose a folder of your "
                    "own, for example: cmake --install build --prefix ~/.local")
  string(CONCAT _tessaro_hint ${_tessaro_hint})
  set(_tessaro_probe "${_tessaro_dest}")
  while(NOT EXISTS "${_tessaro_probe}")
    get_filename_component(_tessaro_probe "${_tessaro_probe}" DIRECTORY)
    if(_tessaro_probe STREQUAL "")
      set(_tessaro_probe ".")
    endif()
  endwhile()
  if(NOT IS_DIRECTORY "${_tessaro_probe}")
    message(FATAL_ERROR "Cannot install Tessaro into ${_tessaro_dest}: "
                        "${_tessaro_probe} is a file, not a folder.")
  endif()
  execute_process(COMMAND mkdir -p "${_tessaro_dest}" RESULT_VARIABLE _tessaro_failed
                  ERROR_VARIABLE _tessaro_why ERROR_STRIP_TRAILING_WHITESPACE)
  if(_tessaro_failed)
    message(FATAL_ERROR "Cannot install Tessaro into ${_tessaro_dest}: ${_tessaro_why}\n"
                        "${_tessaro_hint}")
  endif()
  execute_process(COMMAND test -w "${_tessaro_dest}" RESULT_VARIABLE _tessaro_denied)
  if(_tessaro_denied)
    message(FATAL_ERROR "Cannot install Tessaro into ${_tessaro_dest}: it is not writable.\n"
                        "${_tessaro_hint}")
  endif()
]])
