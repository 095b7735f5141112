# The date matrix: the suites whose result depends on the date or the time
# of day run once more at each of these moments (tests/support/date_matrix/
# at_date.py says what each is and how the clock is faked), as tests
# "<name>.<suite>@<moment>" with the label "date-matrix"; the suites
# themselves carry the label "date". scripts/test.sh runs the matrix in the
# same run as the other suites.
set(vozerudiv_date_moments month-end new-year leap-day berlin-dst new-york-dst utc-plus-14 utc-minus-12)

# Found by reading, not by name: every place in the program, the fake
# server and the sandbox that reads the wall clock or the local time zone
# (system_clock, time(), Boost's and wx's clocks, localtime, the zone's
# files; datetime and time.time() in the Python servers), then the suites
# that run that code with the real clock (a suite that hands the code a
# clock of its own, a fixed moment, is left out: the future presences
# dialog's suites give it theirs and their own zone), and of the
# whole-program suites those whose checks hang
# on a date, a day's change or a validity period. A new suite that reads
# the clock belongs here.
set(vozerudiv_date_suites
  # Dates and times as texts, and the local zone (TZ moments).
  engine_tests.DateTimeTextTest
  engine_tests.ParseIsoDateTimeToLocalTest
  brisolutils_tests.GetLocalTimeZoneTest
  # History grouped by day ("Today", "Yesterday"), the day's change.
  history_core_tests.HistoryTexts
  history_gui_tests.HistoryWindowTest
  # Calendars and free/busy: the pop-up's rows in local time, the
  # contact row's coming meeting against now.
  calendar_popup_gui_tests.CalendarRowsTest
  calendar_popup_gui_tests.CalendarPopupTest
  # Presence until a time, future presences and their zones, shortcuts
  # that end at a time.
  presence_tests.PersonalPresenceTest
  presence_tests.Changes/ChangeRequestTest
  schedule_rules_tests.ScheduleRulesTest
  schedule_rules_tests.ScheduleRowsTest
  custom_activity_dialog_gui_tests.CustomActivityDialogTest
  live_aid_gui_tests.PresenceNoticeTest
  live_aid_gui_tests.LiveAidPanelTest
  # Times of messages and calls: a call's message, chat time stamps, a
  # desk phone call's start and length, the queue's waiting times.
  info_messages_gui_tests.InfoMessageManagerTest
  chat_window_gui_tests.ChatWindowTest
  cti_desk_phone_tests.DeskPhoneTest
  queue_info_gui_tests.QueueInfoPanelTest
  # Ages against now: the cached configuration, crash reports pruned
  # after 14 days, the vCard cache's cards after two weeks (its ages are
  # its files' times, which libfaketime cannot move: its suite sets every
  # file's time from the clock the cache reads).
  vcardcache_tests.VcardCacheTest
  remote_settings_tests.RemoteSettingsTest
  remote_settings_tests.RSMDataTest
  crash_report_tests.CrashReportPrune
  # Certificate validity: the export of what the program trusts, and TLS
  # against certificates made in the run.
  platform_tests.CertExportTest
  engine_tests.CertStoreTest
  test_support_tests.TestPkiTest
  http_tests.HttpsTest
  # The sandbox's recurring data (the weekly stand-by, schedules in the
  # server's zones) and its certificates, on the engine and in the program.
  sandbox_tests.SandboxScript/SandboxCertificates
  sandbox_schedule_tests.SandboxScheduleTest
  calls_end_to_end_tests.FuturePresenceThroughTheSandbox
  calls_end_to_end_tests.HistoryThroughTheSandbox
)
