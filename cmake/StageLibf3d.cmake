# Gathers libf3d and the libraries it needs into one folder, which an install
# puts beside the plugin file (and, on Windows, the build copies beside every
# program that uses libf3d). Run at build time, in one of two forms:
#
#   cmake -DLIBDIR=<wheel lib64> -DHELPERDIR=<wheel f3d.libs> -DOUT=<folder>
#         -DPATCHELF=<patchelf> -DSTAMP=<file> [-DSTRIP=<strip> -DNM=<nm>] -P StageLibf3d.cmake
#     The wheel's libf3d.so and every library it needs from the wheel, each given
#     the run path $ORIGIN, so that the folder works wherever it is installed
#     (stripped, and HDF5 held once, when strip and nm are given).
#
#   cmake -DLIBRARY=<libf3d file> -DOUT=<folder> -DSTAMP=<file>
#         [-DDEPENDENCY_TOOL=<dumpbin or objdump> -DDEPENDENCY_COMMAND=<its path>]
#         -P StageLibf3d.cmake
#     An SDK's shared libf3d (f3d.dll, libf3d.so) and the SDK's runtime
#     dependencies: what the library needs that its own folder holds, and
#     further what those need, resolved as the system's loader resolves them.
#
# Libraries of the system (libc, libstdc++, the Windows system folder and its
# API sets) are left to the system.

foreach(var OUT STAMP)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "StageLibf3d.cmake needs -D${var}=...")
  endif()
endforeach()

file(REMOVE_RECURSE "${OUT}")
file(MAKE_DIRECTORY "${OUT}")

if(DEFINED LIBRARY)
  if(DEFINED DEPENDENCY_TOOL)
    set(CMAKE_GET_RUNTIME_DEPENDENCIES_TOOL "${DEPENDENCY_TOOL}")
    set(CMAKE_GET_RUNTIME_DEPENDENCIES_COMMAND "${DEPENDENCY_COMMAND}")
  endif()
  if(CMAKE_HOST_WIN32)
    set(CMAKE_GET_RUNTIME_DEPENDENCIES_PLATFORM "windows+pe")
  else()
    set(CMAKE_GET_RUNTIME_DEPENDENCIES_PLATFORM "linux+elf")
  endif()
  get_filename_component(libdir "${LIBRARY}" DIRECTORY)
  file(GET_RUNTIME_DEPENDENCIES
    LIBRARIES "${LIBRARY}"
    DIRECTORIES "${libdir}"
    PRE_EXCLUDE_REGEXES "^api-ms-" "^ext-ms-"
    POST_EXCLUDE_REGEXES "[\\/][Ss]ystem32[\\/]" "[\\/]SysWOW64[\\/]" "^/lib" "^/usr/lib"
    RESOLVED_DEPENDENCIES_VAR resolved
    UNRESOLVED_DEPENDENCIES_VAR unresolved)
  if(unresolved)
    message(FATAL_ERROR "libf3d at ${LIBRARY} needs libraries that are not beside it: ${unresolved}")
  endif()
  set(staged)
  foreach(file IN LISTS LIBRARY resolved)
    get_filename_component(name "${file}" NAME)
    file(COPY_FILE "${file}" "${OUT}/${name}")
    list(APPEND staged "${name}")
  endforeach()
  list(LENGTH resolved count)
  message(STATUS "libf3d and ${count} libraries it needs staged in ${OUT}")
  file(WRITE "${STAMP}" "${staged}\n")
  return()
endif()

foreach(var LIBDIR HELPERDIR PATCHELF)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "StageLibf3d.cmake needs -D${var}=... (or -DLIBRARY=... for an SDK)")
  endif()
endforeach()

set(queue libf3d.so)
set(staged)
while(queue)
  list(POP_FRONT queue name)
  if(name IN_LIST staged)
    continue()
  endif()
  set(source)
  foreach(dir "${LIBDIR}" "${HELPERDIR}")
    if(EXISTS "${dir}/${name}")
      set(source "${dir}/${name}")
      break()
    endif()
  endforeach()
  if(NOT source)
    continue() # a system library
  endif()
  # Copied under the name it is needed by, as a plain file (no symbolic links).
  file(COPY_FILE "${source}" "${OUT}/${name}")
  list(APPEND staged "${name}")
  execute_process(COMMAND "${PATCHELF}" --print-needed "${OUT}/${name}"
    OUTPUT_VARIABLE needed RESULT_VARIABLE rc OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "patchelf could not read ${OUT}/${name}")
  endif()
  string(REPLACE "\n" ";" needed "${needed}")
  list(APPEND queue ${needed})
endwhile()

# One copy of a library, stripped, with a library's permissions: the wheel
# holds some of them twice, once under their own name in LIBDIR and once
# renamed with a hash in HELPERDIR for another library (HDF5 for netCDF); both
# would be loaded in every process. A renamed copy whose exported symbols are
# those of the LIBDIR library of the same name and version is dropped, and
# those that need it are pointed at the other.
if(DEFINED STRIP AND DEFINED NM)
  set(renamed_pattern "^(lib[A-Za-z0-9_+]+)-[0-9a-f]+(\\.so\\..*)$")
  function(exported_symbols file out)
    execute_process(COMMAND "${NM}" -D --defined-only "${file}" OUTPUT_VARIABLE symbols RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "nm could not read ${file}")
    endif()
    string(REGEX REPLACE "[0-9a-f]+ [A-Za-z] " "" symbols "${symbols}")
    string(REPLACE "\n" ";" symbols "${symbols}")
    list(SORT symbols)
    set(${out} "${symbols}" PARENT_SCOPE)
  endfunction()
  set(replacements)
  foreach(name IN LISTS staged)
    if(NOT name MATCHES "${renamed_pattern}")
      continue()
    endif()
    set(plain "${LIBDIR}/${CMAKE_MATCH_1}${CMAKE_MATCH_2}")
    if(NOT EXISTS "${plain}")
      continue()
    endif()
    execute_process(COMMAND "${PATCHELF}" --print-soname "${plain}" OUTPUT_VARIABLE soname
      OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT soname IN_LIST staged)
      continue()
    endif()
    exported_symbols("${OUT}/${name}" renamed_symbols)
    exported_symbols("${OUT}/${soname}" plain_symbols)
    if(renamed_symbols STREQUAL plain_symbols)
      list(APPEND replacements "${name}=${soname}")
    endif()
  endforeach()
  foreach(replacement IN LISTS replacements)
    string(REGEX REPLACE "=.*" "" from "${replacement}")
    list(REMOVE_ITEM staged "${from}")
    file(REMOVE "${OUT}/${from}")
  endforeach()
  foreach(name IN LISTS staged)
    # As Debian strips a library; before any other change, since strip can
    # undo the layout patchelf leaves.
    execute_process(COMMAND "${STRIP}" --strip-unneeded --remove-section=.comment --remove-section=.note
                            "${OUT}/${name}" RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "strip could not strip ${OUT}/${name}")
    endif()
    file(CHMOD "${OUT}/${name}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  endforeach()
  foreach(replacement IN LISTS replacements)
    string(REPLACE "=" ";" pair "${replacement}")
    list(GET pair 0 from)
    list(GET pair 1 to)
    foreach(name IN LISTS staged)
      execute_process(COMMAND "${PATCHELF}" --print-needed "${OUT}/${name}" OUTPUT_VARIABLE needed)
      if(needed MATCHES "(^|\n)${from}(\n|$)")
        execute_process(COMMAND "${PATCHELF}" --replace-needed "${from}" "${to}" "${OUT}/${name}" RESULT_VARIABLE rc)
        if(NOT rc EQUAL 0)
          message(FATAL_ERROR "patchelf could not point ${name} at ${to}")
        endif()
      endif()
    endforeach()
    message(STATUS "${from} is ${to} under another name: one copy staged")
  endforeach()
endif()

foreach(name IN LISTS staged)
  # DT_RPATH, not DT_RUNPATH: it also serves the libraries each one loads.
  execute_process(COMMAND "${PATCHELF}" --force-rpath --set-rpath "$ORIGIN" "${OUT}/${name}" RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "patchelf could not set the run path of ${OUT}/${name}")
  endif()
endforeach()
list(LENGTH staged count)
message(STATUS "libf3d and ${count} libraries of the wheel staged for installing in ${OUT}")
file(WRITE "${STAMP}" "${staged}\n")
