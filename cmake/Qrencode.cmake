# velmora_qrencode: the QR code library, libqrencode.
#
# The system's, through pkg-config (Debian's libqrencode-dev), where it is
# installed. Or, where VELMORA_QRENCODE_SOURCE names upstream's source of
# Debian's qrencode (scripts/debian_source.py unpacks it, with src-version
# beside it), compiled here with the build's own compiler, for Windows,
# which has no such package: as a DLL beside the program, since the
# library's LGPL-2.1 lets the user replace it, and a static copy inside the
# program would bind the program to more. (No build script passes it yet:
# the Windows packages do not hold the DLL.) For the same reason the static
# program has none. VELMORA_HAVE_QRENCODE says whether one was found.
set(VELMORA_QRENCODE_SOURCE "" CACHE PATH "libqrencode's source, compiled into the program")

set(VELMORA_HAVE_QRENCODE OFF)
if(VELMORA_QRENCODE_SOURCE)
  if(VELMORA_STATIC)
    message(FATAL_ERROR "VELMORA_QRENCODE_SOURCE: the static program links no LGPL library")
  endif()
  set(source ${VELMORA_QRENCODE_SOURCE})
  if(NOT EXISTS ${source}/qrencode.h OR NOT EXISTS ${source}/../src-version)
    message(FATAL_ERROR "VELMORA_QRENCODE_SOURCE: ${source} is not libqrencode's unpacked source")
  endif()
  # Debian's version (4.1.1-1) gives upstream's, which QRcode_APIVersion reports.
  file(STRINGS ${source}/../src-version debian_version LIMIT_COUNT 1)
  string(REGEX MATCH "^([0-9]+)\\.([0-9]+)\\.([0-9]+)" upstream "${debian_version}")
  if(NOT upstream)
    message(FATAL_ERROR "VELMORA_QRENCODE_SOURCE: no version in ${source}/../src-version")
  endif()
  add_library(velmora_qrencode SHARED
    ${source}/qrencode.c ${source}/qrinput.c ${source}/bitstream.c ${source}/qrspec.c
    ${source}/rsecc.c ${source}/split.c ${source}/mask.c ${source}/mqrspec.c ${source}/mmask.c)
  set_target_properties(velmora_qrencode PROPERTIES LINKER_LANGUAGE C OUTPUT_NAME qrencode
                        WINDOWS_EXPORT_ALL_SYMBOLS ON)
  target_include_directories(velmora_qrencode SYSTEM PUBLIC ${source})
  # No pthread: the program encodes on one thread, and rsecc.c locks only
  # where HAVE_LIBPTHREAD is defined.
  target_compile_definitions(velmora_qrencode PRIVATE STATIC_IN_RELEASE=static HAVE_STRDUP=1
    MAJOR_VERSION=${CMAKE_MATCH_1} MINOR_VERSION=${CMAKE_MATCH_2} MICRO_VERSION=${CMAKE_MATCH_3}
    VERSION="${upstream}")
  target_compile_options(velmora_qrencode PRIVATE -w)  # upstream's code, not ours to warn on
  set(VELMORA_QRENCODE_LINKED "source ${debian_version}")
  set(VELMORA_HAVE_QRENCODE ON)
elseif(NOT WIN32 AND NOT VELMORA_STATIC)
  # (Debian's is a shared library only: the static program compiles it.)
  pkg_check_modules(QRENCODE QUIET IMPORTED_TARGET libqrencode)
  if(QRENCODE_FOUND)
    add_library(velmora_qrencode INTERFACE)
    target_link_libraries(velmora_qrencode INTERFACE PkgConfig::QRENCODE)
    set(VELMORA_QRENCODE_LINKED ${pkgcfg_lib_QRENCODE_qrencode})
    set(VELMORA_HAVE_QRENCODE ON)
  endif()
endif()
