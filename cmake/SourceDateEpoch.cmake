# Sets SOURCE_DATE_EPOCH in the environment, unless it is set already, to
# the time of the last commit of the sources in VELMORA_SOURCE_DIR: the time
# the man page's date and every file time in the packages come from, so
# that two builds of one commit give the same bytes.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  execute_process(COMMAND git -C "${VELMORA_SOURCE_DIR}" log -1 --format=%ct
                  OUTPUT_VARIABLE velmora_epoch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(velmora_epoch MATCHES "^[0-9]+$")
    set(ENV{SOURCE_DATE_EPOCH} "${velmora_epoch}")
  endif()
endif()
