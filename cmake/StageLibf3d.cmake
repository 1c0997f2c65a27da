# Copies the wheel's libf3d.so and every library it needs from the wheel into
# one folder and gives each the run path $ORIGIN, so that the folder works
# wherever it is installed or moved to. Run at build time:
#   cmake -DLIBDIR=<wheel lib64> -DHELPERDIR=<wheel f3d.libs> -DOUT=<folder>
#         -DPATCHELF=<patchelf> -DSTAMP=<file> -P StageLibf3d.cmake
# Libraries the wheel does not hold (libc, libstdc++, ...) are the system's.

foreach(var LIBDIR HELPERDIR OUT PATCHELF STAMP)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "StageLibf3d.cmake needs -D${var}=...")
  endif()
endforeach()

file(REMOVE_RECURSE "${OUT}")
file(MAKE_DIRECTORY "${OUT}")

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
