# Warnings for the project's own targets only: third-party code built here
# (GoogleTest in the Windows build) keeps its own.
option(VELMORA_WERROR "Treat compiler warnings as errors (the test command sets it)" OFF)

function(velmora_warnings)
  foreach(target IN LISTS ARGN)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wnon-virtual-dtor
                           $<$<BOOL:${VELMORA_WERROR}>:-Werror>)
  endforeach()
endfunction()
