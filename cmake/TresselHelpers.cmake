include(GoogleTest OPTIONAL)

# The Qt programs the build runs itself (the asset renderers) want a runtime folder, which a
# shell outside a desktop session does not name: each run would warn "XDG_RUNTIME_DIR not set".
# They get a private one in the build folder: COMMAND ${TRESSEL_TOOL_ENV} $<TARGET_FILE:tool> ...
set(TRESSEL_TOOL_RUNTIME_DIR ${CMAKE_BINARY_DIR}/tool-runtime)
file(MAKE_DIRECTORY ${TRESSEL_TOOL_RUNTIME_DIR})
file(CHMOD ${TRESSEL_TOOL_RUNTIME_DIR} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
set(TRESSEL_TOOL_ENV ${CMAKE_COMMAND} -E env XDG_RUNTIME_DIR=${TRESSEL_TOOL_RUNTIME_DIR})

# tressel_add_test_dir(<label> [LIBS <targets...>] [LOCK <resource>])
# Builds every *.cpp of the calling folder into one GoogleTest program named test_<label>,
# registers its tests with CTest under the label, and gives it the shared test support. Tests
# of programs that name the same LOCK never run at the same time (e.g. "display": programs
# whose windows on the test display must not cover each other).
function(tressel_add_test_dir label)
  cmake_parse_arguments(ARG "" "NAME;TIMEOUT;LOCK" "LIBS;LABELS;ENV" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  if(ARG_NAME)
    set(name ${ARG_NAME})
  else()
    set(name test_${label})
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 600)
  endif()
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE tressel_test_support ${ARG_LIBS})
  target_compile_definitions(${name} PRIVATE
    TRESSEL_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    TRESSEL_RUNTIME_DIR="${TRESSEL_RUNTIME_DIR}")
  set(lock)
  if(ARG_LOCK)
    set(lock RESOURCE_LOCK ${ARG_LOCK})
  endif()
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${TRESSEL_RUNTIME_DIR}
    DISCOVERY_TIMEOUT 120
    PROPERTIES LABELS "${label};${ARG_LABELS}" TIMEOUT ${ARG_TIMEOUT}
               ENVIRONMENT "QT_QPA_PLATFORM=offscreen;${ARG_ENV}" ${lock})
endfunction()

# tressel_link_if_present(<target> <maybe-targets...>)
# Links the targets that exist: the areas of the program are built one by one.
function(tressel_link_if_present target)
  foreach(t IN LISTS ARGN)
    if(TARGET ${t})
      target_link_libraries(${target} PUBLIC ${t})
    endif()
  endforeach()
endfunction()
