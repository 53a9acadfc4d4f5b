# tolvane_precompile_headers(<directory>)
# Gives every C++ executable and library defined in <directory> and below a precompiled
# header of its own (cmake/Precompiled.h, and cmake/PrecompiledTest.h for the test
# programs): most of a source's compile time is parsing Qt's headers. Each target builds its
# own, so the flags and definitions always match. TOLVANE_PCH=OFF turns it off (to check
# that every source includes what it uses).
option(TOLVANE_PCH "Precompile the common Qt and standard headers" ON)

function(tolvane_precompile_headers dir)
  if(NOT TOLVANE_PCH)
    return()
  endif()
  get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY)$")
      continue()
    endif()
    get_target_property(sources ${target} SOURCES)
    list(FILTER sources INCLUDE REGEX "\\.cpp$")
    list(LENGTH sources count)
    if(count LESS 2)  # one source gains nothing from a header compiled for it alone
      continue()
    endif()
    target_precompile_headers(${target} PRIVATE
      "$<$<COMPILE_LANGUAGE:CXX>:${PROJECT_SOURCE_DIR}/cmake/Precompiled.h>")
    if(target MATCHES "^tests_|^tolvane_test_")
      target_precompile_headers(${target} PRIVATE
        "$<$<COMPILE_LANGUAGE:CXX>:${PROJECT_SOURCE_DIR}/cmake/PrecompiledTest.h>")
    endif()
  endforeach()
  get_property(subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    tolvane_precompile_headers("${sub}")
  endforeach()
endfunction()
