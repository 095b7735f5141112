# The longest tests and about how many seconds each lasts (a CTest run of
# the whole tree beside a neighbour, CTestCostData.txt). A fresh clone has
# no timings of its own, and CTest then starts tests in the order they were
# added: the working day, a third of the whole test phase on two cores by
# itself, came about halfway and ended the run alone, and the package's
# install on a clean Debian (four minutes) started last of all. Given as
# COST, these start first, longest first, and the short ones fill the cores
# beside them; a suite's moments of the date matrix take its figure too.
# CTest's own timings take over once a build folder has run the tests.
# Update a figure when a test's length changes by much; a test renamed here
# only loses its place at the front.
set(vozerudiv_suite_costs
  working_day_program_tests.WorkingDay 785
  Package.InstallsOnACleanDebian 200
  headset_tests.ConnectorTestBesideFullQueues 182
  calls_end_to_end_tests.StateFolders/FullFoldersProgram 119
  sandbox_tests.SandboxScript 116
  registrar_certificate_program_tests.RegistrarCertificateThroughTheSandbox 103
  calls_end_to_end_tests.DeskPhoneThroughTheSandbox 91
  sandbox_tests.SandboxVoicemail 75
  contact_list_gui_tests.ContactListWindowTest 73
  contact_list_sip_tests.ContactListTroubleTest 71
  transfer_end_to_end_tests.TransferEndToEnd 68
  notify_storm_program_tests.NotifyStormThroughTheSandbox 68
  calls_end_to_end_tests.CallsEndToEnd 64
  mail_addin.EvolutionCallsANumberOfAMessage 63
  calls_end_to_end_tests.ContactsThroughTheSandbox 55
  accessibility_program_tests.WindowsOfOptionsRead 55
  webserver_tests.HttpServerTest 46
  calls_end_to_end_tests.OverEachLog/LogSearchThroughTheSandbox 46
  sandbox_call_tests.ThroughTheSandbox/SandboxCallTest 43
  demo_tests.DemoSignIn 42
  program_tests.Program 41
  sandbox_tests.EachWayARunEnds/SandboxOwner 40
  neighbours_program_tests.NeighboursProgram 38
  sdp_tests.ThroughKamailio/SdpAudioTest 37
  keyboard_program_tests.EveryTabAtTheSmallestWindowAtTwiceTheText 37
  sandbox_tests.SandboxDeskPhone 36
  keyboard_program_tests.EveryTabAtTheSmallestWindowAtOneAndAHalfTimesTheText 36
  calls_end_to_end_tests.WidgetsThroughTheSandbox 36
  calls_end_to_end_tests.OwnCallControlThroughTheSandbox 35
  first_sign_in_tests.SignOutThroughTheSandbox 34
  calls_end_to_end_tests.HistoryThroughTheSandbox 34
  sandbox_tests.SandboxScript/SandboxCertificates 14
  mute_program_tests.MuteProgram 33
  calls_end_to_end_tests.DtmfEndToEnd 33
  sign_in_gui_tests.SignInDialog 32
  keyboard_program_tests.OptionsByKeyboard 32
  call_soak_short 31
  DocImages.Short 30
  web_engine_gui_tests.WebEngineTest 29
  program_tests.Channels/StartWhileEnding 28
  live_aid_end_to_end_tests.LiveAidEndToEnd 28
  keyboard_program_tests.EveryTabAtTheSmallestWindowAtTheUsualText 28
  calls_end_to_end_tests.HeldCallsThroughTheSandbox 28
  calls_end_to_end_tests.WebPagesThroughTheSandbox 27
  calls_end_to_end_tests.QueueThroughTheSandbox 26
  local_call_row_hidpi_gui_tests.LocalCallRowTest 25
  local_call_row_gui_tests.LocalCallRowTest 24
  standard_view_gui_tests.StandardView2Test 24
  keyboard_program_tests.WindowsFitAtTwiceTheText 24
  keyboard_program_tests.WindowsFitAtTheUsualText 24
  keyboard_program_tests.WindowsFitAtOneAndAHalfTimesTheText 23
  keyboard_program_tests.FuturePresencesByKeyboard 23
  calls_end_to_end_tests.CallRowThroughTheSandbox 23
  calls_end_to_end_tests.LargeTextThroughTheSandbox 22
  sms_tests.Answers/SmsAnswerTest 21
  calls_end_to_end_tests.ViewsThroughTheSandbox 20)

# COST for the tests a folder adds itself (add_test), from the list above.
function(vozerudiv_test_costs)
  foreach(test IN LISTS ARGN)
    list(FIND vozerudiv_suite_costs "${test}" at)
    if(at GREATER -1)
      math(EXPR at "${at} + 1")
      list(GET vozerudiv_suite_costs ${at} cost)
      set_tests_properties("${test}" PROPERTIES COST ${cost})
    endif()
  endforeach()
endfunction()
