# Cross build with mingw-w64: the launcher, the stand-ins and the tests that run under Wine. All
# of it is built by the toolchain's compilers, as the product is, but the test programs
# (cmake/TestPrograms.cmake).
set(LAUNCHER_WARNINGS -Wall -Wextra)
add_compile_definitions(UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX)
# The product's own code (targets with LAUNCHER_PRODUCT_CODE set) sees only what Windows 2000
# declares, so a call newer than the oldest system the OS gate admits fails to compile instead of
# failing to load there; such calls are looked up at run time. Tests and stand-ins may use newer
# calls.
add_compile_definitions(
  "$<IF:$<BOOL:$<TARGET_PROPERTY:LAUNCHER_PRODUCT_CODE>>,_WIN32_WINNT=0x0500,_WIN32_WINNT=0x0601>"
  "$<IF:$<BOOL:$<TARGET_PROPERTY:LAUNCHER_PRODUCT_CODE>>,WINVER=0x0500,WINVER=0x0601>")
# Static runtime: nothing but system DLLs beside the executable.
add_link_options(-static -static-libgcc -static-libstdc++)
# Sections start on page boundaries in the file as in memory, so a loader can map the image
# (and its 21 MB of payload) straight from the file instead of reading it into memory first;
# Wine copies an image whose sections are not page-aligned in the file.
add_link_options(-Wl,--file-alignment,4096)
# Reproducible images: no link timestamp (SOURCE_DATE_EPOCH changes nothing), and no build
# folder or source folder in what the compiler writes, so the same sources, payload, toolchain
# and version give the same bytes wherever and whenever they are built.
add_link_options(-Wl,--no-insert-timestamp)
set(LAUNCHER_PATH_MAP_OPTIONS
  -ffile-prefix-map=${CMAKE_SOURCE_DIR}=. -ffile-prefix-map=${CMAKE_BINARY_DIR}=build)
add_compile_options(${LAUNCHER_PATH_MAP_OPTIONS})

add_library(packager_lib STATIC ${PACKAGER_PORTABLE_SOURCES} ${PACKAGER_WIN32_SOURCES})
target_include_directories(packager_lib PUBLIC ${PACKAGER_DIR})
target_compile_options(packager_lib PRIVATE ${LAUNCHER_WARNINGS})
# No comctl32: it is no KnownDLL, so the loader could take it from the launcher's folder before
# any code of ours runs; the launcher loads it itself from the system folder.
target_link_libraries(packager_lib PUBLIC advapi32 user32 kernel32)
set_target_properties(packager_lib PROPERTIES LAUNCHER_PRODUCT_CODE ON)

# Stand-in payload and the resource script (payload, strings, icon, version, manifest).
include(cmake/Standins.cmake)
include(cmake/Resources.cmake)

# The product's own code is kept small: optimised for size, each function and object in its own
# section so the linker drops what nothing calls, no symbols in the file, and no unwind tables,
# since nothing in the launcher catches an exception (runtime_failures_win32.cpp).
set(LAUNCHER_SIZE_COMPILE_OPTIONS -Os -ffunction-sections -fdata-sections -fno-exceptions
  -fno-asynchronous-unwind-tables)
target_compile_options(packager_lib PRIVATE ${LAUNCHER_SIZE_COMPILE_OPTIONS})

add_executable(launcher WIN32 ${PACKAGER_EXECUTABLE_SOURCES} ${LAUNCHER_RESOURCE_SOURCES})
target_compile_options(launcher PRIVATE ${LAUNCHER_SIZE_COMPILE_OPTIONS})
# Terminal-server aware, as Windows linkers mark programs by default: otherwise, on a terminal
# server, GetWindowsDirectoryW is a folder of the user's.
target_link_options(launcher PRIVATE -municode -s -Wl,--gc-sections -Wl,--tsaware)
target_compile_options(launcher PRIVATE ${LAUNCHER_WARNINGS})
target_link_libraries(launcher PRIVATE packager_lib)
set_target_properties(launcher PROPERTIES
  LAUNCHER_PRODUCT_CODE ON
  OUTPUT_NAME PQVirtualPortDriverSetup
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/installer/Packager)
if(LAUNCHER_RESOURCE_DEPENDS)
  add_dependencies(launcher ${LAUNCHER_RESOURCE_DEPENDS})
endif()

# Prints a launcher run's outcome for the README's main command.
add_executable(demo_runner ${CMAKE_SOURCE_DIR}/tools/demo/demo_runner.cpp)
target_link_options(demo_runner PRIVATE -municode)
target_compile_options(demo_runner PRIVATE ${LAUNCHER_WARNINGS})

# Authenticode signing, the last step that touches the launcher's file.
include(cmake/Signing.cmake)

include(cmake/Benchmark.cmake)
if(NOT LAUNCHER_TEST_PROGRAM_BUILD)
  include(cmake/CheckKitFaults.cmake)
endif()
include(cmake/TestPrograms.cmake)
include(cmake/WineTests.cmake)
# The check kit a release engineer runs on real Windows.
if(NOT LAUNCHER_TEST_PROGRAM_BUILD)
  include(cmake/CheckKit.cmake)
endif()
