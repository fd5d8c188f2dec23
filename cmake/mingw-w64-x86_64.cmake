# Cross-compiles Quillcast (and Qt itself) for 64-bit Windows with Debian's
# MinGW-w64 (POSIX threads flavour, for std::thread and std::mutex).
#
# QUILLCAST_QT_WINDOWS names a Qt built for Windows (scripts/windows-check.sh
# builds one). It joins the find root so Qt's own package files, which search
# beside themselves, are not re-rooted under the MinGW sysroot.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${MINGW_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${MINGW_TRIPLET})
if(DEFINED ENV{QUILLCAST_QT_WINDOWS} AND NOT QUILLCAST_QT_WINDOWS)
  set(QUILLCAST_QT_WINDOWS $ENV{QUILLCAST_QT_WINDOWS})
endif()
if(QUILLCAST_QT_WINDOWS)
  list(APPEND CMAKE_FIND_ROOT_PATH ${QUILLCAST_QT_WINDOWS})
  list(APPEND CMAKE_PREFIX_PATH ${QUILLCAST_QT_WINDOWS})
endif()
# Try-compile projects inherit the Qt location.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES QUILLCAST_QT_WINDOWS)

# Programs (moc, rcc) come from the host; libraries and headers from the
# Windows roots. Packages from both: the header-only ones (nlohmann_json,
# CLI11) are the host's.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

# Tests and generated-program steps run under Wine.
find_program(QUILLCAST_WINE NAMES wine64 wine
             PATHS /usr/lib/wine /usr/lib/x86_64-linux-gnu/wine NO_DEFAULT_PATH)
if(NOT QUILLCAST_WINE)
  find_program(QUILLCAST_WINE NAMES wine64 wine)
endif()
if(QUILLCAST_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh ${QUILLCAST_WINE})
endif()
