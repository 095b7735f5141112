# vozerudiv_add_gui_test(<name> SOURCES ... LIBS ... [WINDOW_MANAGER] [SESSION_BUS] [OWN_NETWORK]
#                        [RESOURCE_LOCK <name>] [SCALE <n>] [TEXT_SCALE <f>] [TIMEOUT <seconds>])
# vozerudiv_add_gui_test(<name> PROGRAM <gui test target> [the options above])
# A GoogleTest program of windows: its main starts a wxApp, and every test
# suite runs as a CTest test on an X server of its own
# (tests/support/gui/run_gui_test.sh: fixed screen and DPI, C.UTF-8,
# Adwaita, X11). WINDOW_MANAGER adds openbox, for tests in which activation
# matters; SESSION_BUS a private session bus; OWN_NETWORK a network namespace
# of its own around all of it (tests/support/own_network.sh). Screenshots go to
# <build>/screenshots; GUI tests carry the label "gui". Suites holding the
# same RESOURCE_LOCK never run at the same time. SCALE 2 runs the program on
# a high-DPI screen (GDK_SCALE=2), TEXT_SCALE 1.5 with text half as large
# again (GDK_DPI_SCALE). TIMEOUT bounds a suite that must last longer than
# the run gives every test. A suite's cases share the
# program and its X server: the test main destroys the windows a case left.
# PROGRAM runs the suites of a GUI test program made before as tests
# "<name>.<suite>" in other settings (a high-DPI screen, larger text): the
# same sources in another setting are not compiled again.
set(VOZERUDIV_SCREENSHOT_DIR "${CMAKE_BINARY_DIR}/screenshots")

function(vozerudiv_add_gui_test name)
  cmake_parse_arguments(ARG "WINDOW_MANAGER;SESSION_BUS;OWN_NETWORK" "RESOURCE_LOCK;SCALE;TEXT_SCALE;SCREEN_HEIGHT;PROGRAM;TIMEOUT" "SOURCES;LIBS" ${ARGN})
  if(ARG_PROGRAM)
    if(ARG_SOURCES OR ARG_LIBS)
      message(FATAL_ERROR "vozerudiv_add_gui_test(${name}): PROGRAM runs a program made before; it takes no SOURCES or LIBS")
    endif()
    set(program ${ARG_PROGRAM})
    # `ninja <name>` still builds what the tests run.
    add_custom_target(${name} DEPENDS ${program})
  else()
    set(program ${name})
    add_executable(${name} ${ARG_SOURCES})
    vozerudiv_test_unity_batches(${name})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} vozerudiv_gui_test_support vozerudiv_warnings vozerudiv_test_code)
    target_precompile_headers(${name} REUSE_FROM vozerudiv_gui_test_support)
  endif()
  set(launcher "${CMAKE_SOURCE_DIR}/tests/support/gui/run_gui_test.sh")
  if(ARG_OWN_NETWORK)
    # The X server, the bus and all the test starts are in the namespace too.
    set(launcher "${CMAKE_SOURCE_DIR}/tests/support/own_network.sh" ${launcher})
  endif()
  if(ARG_WINDOW_MANAGER)
    list(APPEND launcher --window-manager)
  endif()
  if(ARG_SESSION_BUS)
    list(APPEND launcher --session-bus)
  endif()
  if(ARG_SCALE)
    list(APPEND launcher --scale ${ARG_SCALE})
  endif()
  if(ARG_TEXT_SCALE)
    list(APPEND launcher --text-scale ${ARG_TEXT_SCALE})
  endif()
  # SCREEN_HEIGHT 720: a screen of 1280 x 720 (a small laptop's) instead of
  # 1280 x 1024.
  if(ARG_SCREEN_HEIGHT)
    list(APPEND launcher --screen-height ${ARG_SCREEN_HEIGHT})
  endif()
  set(suite_options)
  if(ARG_RESOURCE_LOCK)
    list(APPEND suite_options RESOURCE_LOCK ${ARG_RESOURCE_LOCK})
  endif()
  if(ARG_TIMEOUT)
    list(APPEND suite_options TIMEOUT ${ARG_TIMEOUT})
  endif()
  vozerudiv_add_suite_tests(${program} NAME ${name}
    LAUNCHER ${launcher} --
    ENVIRONMENT TZ=UTC VOZERUDIV_SCREENSHOT_DIR=${VOZERUDIV_SCREENSHOT_DIR}
    LABELS gui
    ${suite_options})
endfunction()
