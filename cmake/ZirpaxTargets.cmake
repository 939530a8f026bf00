# Flags every target of ours carries; third-party code never sees them.
add_library(zirpax_options INTERFACE)
add_library(zirpax::options ALIAS zirpax_options)
target_compile_features(zirpax_options INTERFACE cxx_std_20)
target_compile_options(zirpax_options INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow
  $<$<BOOL:${ZIRPAX_WERROR}>:-Werror>)
# Debian's hardening: libc's checked calls where the compiler optimises (it needs to),
# and the relocations bound and made read-only at start.
target_compile_definitions(zirpax_options INTERFACE
  $<$<NOT:$<CONFIG:Debug>>:_FORTIFY_SOURCE=2>)
target_link_options(zirpax_options INTERFACE LINKER:-z,relro,-z,now)

if(ZIRPAX_SANITIZE)
  set(_zirpax_san -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_compile_options(zirpax_options INTERFACE ${_zirpax_san})
  target_link_options(zirpax_options INTERFACE ${_zirpax_san})
endif()

# A misspelt keyword would otherwise silently become a source file or a library.
function(_zirpax_no_stray_arguments function)
  if(ARGN)
    message(FATAL_ERROR "${function}: unknown arguments: ${ARGN}")
  endif()
endfunction()

# zirpax_add_library(NAME name SOURCES ... [PUBLIC ...] [PRIVATE ...]): the static
# library zirpax_<name>, linked by others as zirpax::<name>, with our flags. Its users
# include its headers by their path from the top folder ("canvas/Canvas.h").
function(zirpax_add_library)
  cmake_parse_arguments(ARG "" "NAME" "SOURCES;PUBLIC;PRIVATE" ${ARGN})
  _zirpax_no_stray_arguments(zirpax_add_library ${ARG_UNPARSED_ARGUMENTS})
  set(target zirpax_${ARG_NAME})
  add_library(${target} STATIC ${ARG_SOURCES})
  add_library(zirpax::${ARG_NAME} ALIAS ${target})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  target_compile_features(${target} PUBLIC cxx_std_20)
  target_link_libraries(${target} PUBLIC ${ARG_PUBLIC} PRIVATE ${ARG_PRIVATE} zirpax::options)
endfunction()

# zirpax_add_test(NAME name [WINDOW] SOURCES ... LIBS ... [PROPERTIES ...]): one
# GoogleTest executable per area, each of its tests registered with CTest and run on
# Qt's offscreen platform. WINDOW: the tests run inside the form library's application
# object, whose main zirpax::window_testing brings, instead of GoogleTest's own.
function(zirpax_add_test)
  cmake_parse_arguments(ARG "WINDOW" "NAME" "SOURCES;LIBS;PROPERTIES" ${ARGN})
  _zirpax_no_stray_arguments(zirpax_add_test ${ARG_UNPARSED_ARGUMENTS})
  if(ARG_WINDOW)
    set(main zirpax::window_testing)
  else()
    set(main GTest::gtest_main)
  endif()
  add_executable(${ARG_NAME} ${ARG_SOURCES})
  target_link_libraries(${ARG_NAME} PRIVATE ${ARG_LIBS} ${main} GTest::gtest zirpax::options)
  gtest_discover_tests(${ARG_NAME}
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" ${ARG_PROPERTIES})
endfunction()

# The version, written once into a header at configure time; a target that names it
# links zirpax::version and includes "ZirpaxVersion.h".
configure_file(${CMAKE_CURRENT_LIST_DIR}/ZirpaxVersion.h.in
  ${PROJECT_BINARY_DIR}/generated/ZirpaxVersion.h @ONLY)
add_library(zirpax_version INTERFACE)
add_library(zirpax::version ALIAS zirpax_version)
target_include_directories(zirpax_version INTERFACE ${PROJECT_BINARY_DIR}/generated)
