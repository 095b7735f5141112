# The longest suites and about how many seconds each lasts (a CTest run of
# the whole tree, CTestCostData.txt). A fresh clone has no timings of its
# own, and CTest then starts suites in the order they were added: the
# working day, a third of the whole test phase on two cores by itself, came
# about halfway and ended the run alone. Given as COST, these start first,
# longest first, and the short suites fill the cores beside them. CTest's
# own timings take over once a build folder has run the tests. Update a
# figure when a suite's length changes by much; a suite renamed here only
# loses its place at the front.
set(vozerudiv_suite_costs
  working_day_program_tests.WorkingDay 745
  sandbox_tests.SandboxScript 112
  sandbox_tests.SandboxVoicemail 74
  calls_end_to_end_tests.DeskPhoneThroughTheSandbox 73
  transfer_end_to_end_tests.TransferEndToEnd 68
  contact_list_gui_tests.ContactListWindowTest 68
  contact_list_sip_tests.ContactListTroubleTest 70
  mail_addin.EvolutionCallsANumberOfAMessage 58
  calls_end_to_end_tests.CallsEndToEnd 57
  webserver_tests.HttpServerTest 54
  calls_end_to_end_tests.ContactsThroughTheSandbox 48
  calls_end_to_end_tests.OverEachLog/LogSearchThroughTheSandbox 46
  program_tests.Program 45
  sandbox_call_tests.ThroughTheSandbox/SandboxCallTest 42
  demo_tests.DemoSignIn 39
  sdp_tests.ThroughKamailio/SdpAudioTest 37
  mute_program_tests.MuteProgram 36
  sandbox_tests.SandboxDeskPhone 35
  calls_end_to_end_tests.HistoryThroughTheSandbox 34
  calls_end_to_end_tests.DtmfEndToEnd 34
  calls_end_to_end_tests.WidgetsThroughTheSandbox 32
  sign_in_gui_tests.SignInDialog 31
  live_aid_end_to_end_tests.LiveAidEndToEnd 27
  calls_end_to_end_tests.WebPagesThroughTheSandbox 25
  calls_end_to_end_tests.QueueThroughTheSandbox 25
  web_engine_gui_tests.WebEngineTest 23
  web_query_tests.WebQueryTest 22
  standard_view_gui_tests.StandardView2Test 22
  calls_end_to_end_tests.CallRowThroughTheSandbox 22
  sms_tests.Answers/SmsAnswerTest 20)
