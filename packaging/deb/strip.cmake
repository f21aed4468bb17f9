# Strips what the packages carry, as Debian's own packaging does. CPack runs
# it on the staged packages before it makes them (CPACK_PRE_BUILD_SCRIPTS),
# over every file of every package, so a new program or library needs
# nothing of its own here:
#   - programs and shared libraries lose their symbol tables and debugging
#     information;
#   - static libraries lose their debugging information only (their symbols
#     are what linking needs), their members made deterministic;
#   - both lose the sections that only say which compiler made them.
# The build tree keeps its own, unstripped copies: a program from the package
# has the same build ID as the build tree's, so a debugger given the build
# tree's program debugs the installed one.
# CPACK_FIRMATA_STRIP is the build's strip.
file(GLOB_RECURSE staged LIST_DIRECTORIES false "${CPACK_TEMPORARY_DIRECTORY}/*")
foreach(path IN LISTS staged)
  if(IS_SYMLINK "${path}")
    continue()
  endif()
  file(READ "${path}" magic LIMIT 8 HEX)
  if(magic STREQUAL "213c617263683e0a")  # "!<arch>\n"
    set(how --strip-debug --enable-deterministic-archives)
  elseif(magic MATCHES "^7f454c46")  # "\177ELF"
    set(how --strip-unneeded)
  else()
    continue()
  endif()
  execute_process(COMMAND "${CPACK_FIRMATA_STRIP}" ${how} --remove-section=.comment --remove-section=.note "${path}"
    RESULT_VARIABLE status ERROR_VARIABLE error)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "strip ${path}: ${error}")
  endif()
endforeach()
