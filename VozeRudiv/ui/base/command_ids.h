#pragma once

#include <cstdint>

#include "ui/base/app_commands.h"

// The command ids of the main frame's menus, tool bar and key bindings. A key
// binding, a menu entry and a tool with one id run one handler.
namespace gui::cmd {

// File
inline constexpr int kSignOut = kCommandLogout;  // 6690
inline constexpr int kExit = kCommandExit;       // 5006

// Tools
inline constexpr int kAddContact = 6005;
inline constexpr int kScheduleMeeting = 6007;
inline constexpr int kInbox = 6008;
inline constexpr int kCallRouting = 6009;
inline constexpr int kFuturePresence = 6010;
inline constexpr int kActivityDiversion = 6011;
inline constexpr int kMyHome = 6012;
inline constexpr int kMyProfile = 6013;
inline constexpr int kUcAnalytics = 6014;
inline constexpr int kOptions = kCommandOptions;  // 5022

// View
inline constexpr int kViewAttendant = 6308;
inline constexpr int kViewAcdAgent = 6309;
inline constexpr int kViewRazeverIdiravuri = 6310;
inline constexpr int kViewStandard = 6311;
inline constexpr int kGoToInputField = 6312;
inline constexpr int kGoToCalls = 6313;
inline constexpr int kGoToContacts = 6314;

// Call
inline constexpr int kAnswer = 6317;
inline constexpr int kHangup = 6318;
inline constexpr int kStartTransfer = 6319;
inline constexpr int kStartTransferBypassDiversion = 6320;
inline constexpr int kHoldResume = 6321;
inline constexpr int kRecordingSaveDiscard = 6322;
inline constexpr int kRecordingPauseResume = 6323;
inline constexpr int kRecord = 6324;       // no menu entry; key bindings only
inline constexpr int kConference = 6325;   // no menu entry; key bindings only
inline constexpr int kPark = 6326;
inline constexpr int kRequeue = 6327;
inline constexpr int kBypassDiversionNextCall = 6444;
inline constexpr int kIntrudeOngoingCall = 6445;
inline constexpr int kCallAs = 6446;
inline constexpr int kCallWith = 6648;

// Attendant menu (added by views with an attendant layout)
inline constexpr int kAttendantBlindTransfer = 6328;
inline constexpr int kAttendantAttendedTransfer = 6329;
inline constexpr int kAttendantSendSms = 6330;
inline constexpr int kAttendantStartChat = 6331;
inline constexpr int kAttendantContactsUp = 6332;
inline constexpr int kAttendantContactsDown = 6333;
inline constexpr int kAttendantCallsUp = 6334;
inline constexpr int kAttendantCallsDown = 6335;
// Razever Idiravuri menu
inline constexpr int kRiBlindTransfer = 6336;
inline constexpr int kRiAttendedTransfer = 6337;
inline constexpr int kRiTransferTo = 6338;
inline constexpr int kRiTransferToVoicemail = 6339;
inline constexpr int kRiCallBypassDiversion = 6340;
inline constexpr int kRiTransferBypassDiversion = 6341;

// Services
inline constexpr int kRole = 6001;
inline constexpr int kNightModeOverride = 6316;
inline constexpr int kSendMessageMenu = 6691;  // the submenu's own item
inline constexpr int kSendMessageEmail = 6353;
inline constexpr int kSendMessageSms = 6354;

// Help
inline constexpr int kAbout = kCommandAbout;  // 5014
inline constexpr int kHelp = kCommandHelp;    // 6016
inline constexpr int kCollectDiagnostics = 6017;
inline constexpr int kEmailDiagnosticsCurrent = 6018;
inline constexpr int kEmailDiagnosticsPrevious = 6019;
inline constexpr int kOpenDiagnosticsFolder = 6020;
inline constexpr int kLegalInformation = 6021;
inline constexpr int kPrivacyPolicy = 6022;
inline constexpr int kDiagnosticsMenu = 6692;  // the submenu's own item

// Entries made from the server's lists: first id and how many at most.
inline constexpr int kRoleFirst = 6088;
inline constexpr int kRoleCount = 200;
inline constexpr int kCallAsFirst = 6447;
inline constexpr int kCallAsCount = 200;
inline constexpr int kCallWithFirst = 6649;
inline constexpr int kCallWithCount = 41;

// The call operations the Call menu and its key bindings raise; the call
// list and the call rows carry them out.
enum class MenuCallOperation : std::int32_t {
  Answer = 0,
  Hangup = 1,
  HoldResume = 2,
  RecordingSaveDiscard = 3,
  RecordingPauseResume = 4,
  Record = 5,
  Conference = 6,
  StartTransfer = 7,
  StartTransferBypassDiversion = 8,
  StartTransferToVoicemail = 9,
  Reserved = 10,
  Park = 11,
  Requeue = 12,
};

// The operations of the attendant menu, carried out by the lists.
enum class MenuAttendantOperation : std::int32_t {
  BlindTransfer = 0,
  ConsultativeTransfer = 1,
  SendSms = 2,
  SendIm = 3,
  CallsUp = 4,
  CallsDown = 5,
  ContactsUp = 6,
  ContactsDown = 7,
};

}  // namespace gui::cmd

namespace gui {
using cmd::MenuAttendantOperation;
using cmd::MenuCallOperation;
}  // namespace gui
