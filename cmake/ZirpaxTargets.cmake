# Flags every target of ours carries; third-party code never sees them.
add_library(zirpax_options INTERFACE)
add_library(zirpax::options ALIAS zirpax_options)
target_compile_features(zirpax_options INTERFACE cxx_std_20)
target_compile_options(zirpax_options INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow
  $<$<BOOL:${ZIRPAX_WERROR}>:-Werror>)

if(ZIRPAX_SANITIZE)
  set(_zirpax_san -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_compile_options(zirpax_options INTERFACE ${_zirpax_san})
  target_link_options(zirpax_options INTERFACE ${_zirpax_san})
endif()

# zirpax_add_test(NAME name SOURCES ... LIBS ...): one GoogleTest executable per area.
function(zirpax_add_test)
  cmake_parse_arguments(ARG "" "NAME" "SOURCES;LIBS;PROPERTIES" ${ARGN})
  add_executable(${ARG_NAME} ${ARG_SOURCES})
  target_link_libraries(${ARG_NAME} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main zirpax::options)
  gtest_discover_tests(${ARG_NAME}
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" ${ARG_PROPERTIES})
endfunction()
