# vozerudiv_add_gui_test(<name> SOURCES ... LIBS ... [BUNDLE <bundle>]
#                        [XLIB_SOURCES ...] [INCLUDES <folder>...] [DEFINITIONS <name=value>...]
#                        [WINDOW_MANAGER] [SESSION_BUS] [OWN_NETWORK]
#                        [RESOURCE_LOCK <name>] [SCALE <n>] [TEXT_SCALE <f>]
#                        [SCREEN_HEIGHT <pixels>] [TIMEOUT <seconds>])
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
# XLIB_SOURCES are sources that include Xlib where the batch's sources after
# them include headers its macros (Bool, None, Status) break, or that
# include such headers after the Xlib of the sources before them: they come
# last in the component's own program, and are compiled on their own in a
# bundle.
# INCLUDES and DEFINITIONS are the sources' include folders and compile
# definitions (given here rather than to the target, which for a bundled
# component is not a program).
# PROGRAM runs the suites of a GUI test program made before as tests
# "<name>.<suite>" in other settings (a high-DPI screen, larger text): the
# same sources in another setting are not compiled again. A bundled
# component's suites run again from its bundle.
#
# BUNDLE: the component's sources are compiled into the GUI test program
# <bundle> with the other components that name it, in one unity batch, as
# vozerudiv_add_test's bundles are (cmake/Testing.cmake): wx's, GoogleTest's,
# Boost's and the engine's headers parsed and their templates instantiated
# once for all of them (docs/dev/measurements.md). Its suites keep their
# names, "<name>.<suite>", and each its component's launcher options,
# labels, costs and date moments: only the program they start is shared,
# and a suite's process runs that suite's cases alone. So the components'
# static initialisers run in every suite's process: they must not open
# windows, write files or set the environment. Names in anonymous
# namespaces, `using` declarations and suites' names must differ across a
# bundle's components, and its include folders and definitions are the
# union of theirs (a definition must mean the same to all). A source with
# properties of its own stays out (they are read in the bundle's folder),
# and so does a program of a main of its own. A bundle's compiler takes
# about its largest component's memory and half a gigabyte more: the eight
# hold 5 to 18 programs, and their compilers stay under 2.1 GB.
set(VOZERUDIV_SCREENSHOT_DIR "${CMAKE_BINARY_DIR}/screenshots")

function(vozerudiv_add_gui_test name)
  cmake_parse_arguments(ARG "WINDOW_MANAGER;SESSION_BUS;OWN_NETWORK"
    "RESOURCE_LOCK;SCALE;TEXT_SCALE;SCREEN_HEIGHT;PROGRAM;TIMEOUT;BUNDLE" "SOURCES;LIBS;XLIB_SOURCES;INCLUDES;DEFINITIONS" ${ARGN})
  set(suite_sources "")
  if(ARG_PROGRAM)
    if(ARG_SOURCES OR ARG_XLIB_SOURCES OR ARG_LIBS OR ARG_BUNDLE OR ARG_INCLUDES OR ARG_DEFINITIONS)
      message(FATAL_ERROR "vozerudiv_add_gui_test(${name}): PROGRAM runs a program made before; "
                          "it takes no SOURCES, XLIB_SOURCES, LIBS, BUNDLE, INCLUDES or DEFINITIONS")
    endif()
    set(program ${ARG_PROGRAM})
    get_target_property(bundle ${ARG_PROGRAM} VOZERUDIV_BUNDLE)
    if(bundle)
      set(program ${bundle})
      get_target_property(suite_sources ${ARG_PROGRAM} VOZERUDIV_BUNDLE_SOURCES)
    endif()
    # `ninja <name>` still builds what the tests run.
    add_custom_target(${name} DEPENDS ${ARG_PROGRAM})
  elseif(ARG_BUNDLE)
    vozerudiv_join_bundle(${name} ${ARG_BUNDLE} suite_sources SOURCES ${ARG_SOURCES} LIBS ${ARG_LIBS}
      APART ${ARG_XLIB_SOURCES} SUPPORT vozerudiv_gui_test_support)
    set(program ${ARG_BUNDLE})
  else()
    set(program ${name})
    add_executable(${name} ${ARG_SOURCES} ${ARG_XLIB_SOURCES})
    vozerudiv_test_unity_batches(${name})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} vozerudiv_gui_test_support vozerudiv_warnings vozerudiv_test_code)
    target_precompile_headers(${name} REUSE_FROM vozerudiv_gui_test_support)
  endif()
  _vozerudiv_test_settings(${program} "${ARG_INCLUDES}" "${ARG_DEFINITIONS}" "")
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
  set(bundle_options "")
  if(suite_sources)
    set(bundle_options SOURCES ${suite_sources})
  endif()
  vozerudiv_add_suite_tests(${program} NAME ${name} ${bundle_options}
    LAUNCHER ${launcher} --
    ENVIRONMENT TZ=UTC VOZERUDIV_SCREENSHOT_DIR=${VOZERUDIV_SCREENSHOT_DIR}
    LABELS gui
    ${suite_options})
endfunction()
