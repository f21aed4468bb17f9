# The runtime package's control files and dependencies, made from the shared
# library CPack has staged (and deb/strip.cmake stripped): CPack runs this
# script before it makes the packages (CPACK_PRE_BUILD_SCRIPTS), and the
# variables it sets are those the packages are made with.
#   - shlibs: "libfirmata-client 0 libfirmata-client0 (>= VERSION)";
#   - symbols: every symbol the library exports (its dynamic symbol table:
#     the client's and the platform core's own, board/exports.map), each as
#     of this version, under "libfirmata-client.so.0 libfirmata-client0
#     #MINVER#" (and the development package that builds against it), for
#     dpkg-shlibdeps to make a program's dependency from;
#   - triggers: "activate-noawait ldconfig", the trigger that makes the
#     system's library cache know it (instead of maintainer scripts that
#     call ldconfig);
#   - the package's Depends, from dpkg-shlibdeps on the library.
# CPACK_FIRMATA_NM, _LIBDIR, _RUNTIME_PACKAGE and _DEV_PACKAGE come from
# packaging/CMakeLists.txt. The control files are made beside the staged
# packages, in this run's own folder (two runs of cpack at once do not
# share them), and named in the package's CONTROL_EXTRA here.
set(package ${CPACK_FIRMATA_RUNTIME_PACKAGE})
set(version ${CPACK_PACKAGE_VERSION})
set(out ${CPACK_TOPLEVEL_DIRECTORY}/runtime-control)
file(GLOB libraries LIST_DIRECTORIES false
  "${CPACK_TEMPORARY_DIRECTORY}/runtime${CPACK_PACKAGING_INSTALL_PREFIX}/${CPACK_FIRMATA_LIBDIR}/libfirmata-client.so.*.*.*")
list(LENGTH libraries count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "library-control.cmake: expected one staged libfirmata-client.so.X.Y.Z, found: ${libraries}")
endif()
set(library ${libraries})
file(MAKE_DIRECTORY ${out})

execute_process(COMMAND readelf -d "${library}" OUTPUT_VARIABLE dynamic RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT dynamic MATCHES "Library soname: \\[(libfirmata-client)\\.so\\.([0-9]+)\\]")
  message(FATAL_ERROR "library-control.cmake: no SONAME in ${library}")
endif()
set(name ${CMAKE_MATCH_1})
set(soversion ${CMAKE_MATCH_2})
file(WRITE ${out}/shlibs "${name} ${soversion} ${package} (>= ${version})\n")
file(WRITE ${out}/triggers "activate-noawait ldconfig\n")

execute_process(COMMAND "${CPACK_FIRMATA_NM}" -D --defined-only --format=posix "${library}"
  OUTPUT_VARIABLE exported RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "library-control.cmake: nm ${library} failed")
endif()
string(REPLACE "\n" ";" exported "${exported}")
set(symbols)
foreach(line IN LISTS exported)
  if(line MATCHES "^([^ ]+) ")
    list(APPEND symbols " ${CMAKE_MATCH_1}@Base ${version}")
  endif()
endforeach()
list(SORT symbols)
list(REMOVE_DUPLICATES symbols)
list(JOIN symbols "\n" symbols)
file(WRITE ${out}/symbols "${name}.so.${soversion} ${package} #MINVER#
* Build-Depends-Package: ${CPACK_FIRMATA_DEV_PACKAGE}
${symbols}
")

# dpkg-shlibdeps reads a debian/control; one of its own, in a scratch
# folder.
set(scratch ${out}/shlibdeps)
file(REMOVE_RECURSE ${scratch})
file(WRITE ${scratch}/debian/control "Source: ${package}\n\nPackage: ${package}\nArchitecture: any\n")
execute_process(COMMAND dpkg-shlibdeps -O "-e${library}" WORKING_DIRECTORY ${scratch}
  OUTPUT_VARIABLE substvars ERROR_VARIABLE errors RESULT_VARIABLE status)
file(REMOVE_RECURSE ${scratch})
if(NOT status EQUAL 0 OR NOT substvars MATCHES "shlibs:Depends=([^\n]*)")
  message(FATAL_ERROR "library-control.cmake: dpkg-shlibdeps ${library}: ${errors}")
endif()
set(CPACK_DEBIAN_RUNTIME_PACKAGE_DEPENDS "${CMAKE_MATCH_1}")
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA ${out}/shlibs ${out}/symbols ${out}/triggers)
