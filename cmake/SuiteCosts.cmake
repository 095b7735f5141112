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
  working_day_program_tests.WorkingDay 745
  Package.InstallsOnACleanDebian 237
  headset_tests.ConnectorTestBesideFullQueues 157
  sandbox_tests.SandboxScript 112
  calls_end_to_end_tests.StateFolders/FullFoldersProgram 111
  registrar_certificate_program_tests.RegistrarCertificateThroughTheSandbox 101
  calls_end_to_end_tests.DeskPhoneThroughTheSandbox 81
  sandbox_tests.SandboxVoicemail 74
  contact_list_sip_tests.ContactListTroubleTest 70
  contact_list_gui_tests.ContactListWindowTest 69
  notify_storm_program_tests.NotifyStormThroughTheSandbox 68
  transfer_end_to_end_tests.TransferEndToEnd 67
  mail_addin.EvolutionCallsANumberOfAMessage 61
  calls_end_to_end_tests.CallsEndToEnd 59
  Package.Deb 57
  webserver_tests.HttpServerTest 49
  calls_end_to_end_tests.ContactsThroughTheSandbox 48
  calls_end_to_end_tests.OverEachLog/LogSearchThroughTheSandbox 45
  sandbox_call_tests.ThroughTheSandbox/SandboxCallTest 42
  program_tests.Program 42
  demo_tests.DemoSignIn 40
  keyboard_program_tests.EveryTabAtTheSmallestWindowAtTwiceTheText 38
  sdp_tests.ThroughKamailio/SdpAudioTest 37
  neighbours_program_tests.NeighboursProgram 36
  keyboard_program_tests.EveryTabAtTheSmallestWindowAtOneAndAHalfTimesTheText 36
  sandbox_tests.SandboxDeskPhone 35
  mute_program_tests.MuteProgram 34
  calls_end_to_end_tests.OwnCallControlThroughTheSandbox 34
  calls_end_to_end_tests.HistoryThroughTheSandbox 34
  calls_end_to_end_tests.WidgetsThroughTheSandbox 33
  calls_end_to_end_tests.DtmfEndToEnd 33
  keyboard_program_tests.OptionsByKeyboard 32
  first_sign_in_tests.SignOutThroughTheSandbox 32
  sign_in_gui_tests.SignInDialog 31
  call_soak_short 31
  sandbox_tests.SandboxScript/SandboxCertificates 30
  DocImages.Short 28
  program_tests.Channels/StartWhileEnding 27
  live_aid_end_to_end_tests.LiveAidEndToEnd 27
  calls_end_to_end_tests.HeldCallsThroughTheSandbox 26
  keyboard_program_tests.EveryTabAtTheSmallestWindowAtTheUsualText 25
  calls_end_to_end_tests.QueueThroughTheSandbox 25
  web_engine_gui_tests.WebEngineTest 24
  calls_end_to_end_tests.WebPagesThroughTheSandbox 24
  standard_view_gui_tests.StandardView2Test 22
  keyboard_program_tests.FuturePresencesByKeyboard 22
  calls_end_to_end_tests.CallRowThroughTheSandbox 22
  sms_tests.Answers/SmsAnswerTest 20
  chat_end_to_end_gui_tests.ChatEndToEndTest 20)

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
