#pragma once

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <boost/date_time/posix_time/posix_time_duration.hpp>
#include <boost/shared_ptr.hpp>
#include <wx/bitmap.h>
#include <wx/colour.h>
#include <wx/gdicmn.h>

#include "brisolutils/signal.h"
#include "calls/call_row/call_list_item.h"
#include "calls/target_info/target_info_panel.h"
#include "engine/media/rtp_encryption_level.h"

class wxBitmapButton;
class wxBitmapButtonEx;
class wxBitmapDropdownButton;
class wxBitmapGauge;
class wxBoxSizer;
class wxChoice;
class wxStaticBitmap;
class wxStaticText;
class wxCommandEvent;
class wxContextMenuEvent;
class wxMenu;
class wxMouseEvent;
class wxBitmapDropdownMenuEvent;

namespace boost::signals2 {
class scoped_connection;
}

namespace gui {
class DialPadView;
}

namespace mdl {
class ICTICallChannel;
class IHttpCallChannel;
class IRemoteCallChannel;
class UCARecordingManager;
class HttpVcardFetcher;
class ILocalCallChannel;
class IndividualContact;
class IOneShotTimer;
class SubscribingIndividualContact;
class LiveAidItem;
struct ContactInfo;
}  // namespace mdl

namespace gui {

// What the row's feedback line shows: nothing, or a warning with a text.
enum FeedbackState { FeedbackNone = 0, FeedbackWarning = 1, FeedbackError = 2 };

// Hours, minutes and seconds as two digits each, joined by colons; a
// negative duration gets a leading minus.
std::wstring FormatDuration(long hours, long minutes, long seconds);

// The row of the call list for one call of this device: the caller, the
// state and running time, the address, a button for every action the call
// allows, the media quality and encryption, and the live aid notices of
// the call (calling, incoming, on hold, failed). Everything shown derives
// from the call again in UpdateGUI, which every handler ends with. GUI
// thread only; the list window owns the row and destroys it when the call
// has ended.
class LocalCallListItem : public CallListItem, public TargetInfoPanelDelegate {
 public:
  // Window ids of the buttons, shared with the context menu and the keys.
  enum Ids {
    IdDialPad = 6351,
    IdUcSave = 6691,
    IdUcDiscard = 6692,
    IdUcResume = 6693,
    IdUcPause = 6694,
    IdAnswer = 6999,
    IdRecord = 7099,
    IdHangup = 7199,
    IdHold = 7299,
    IdTransferToHere = 7399,
    IdPark = 7899,
    IdConference = 7999,
    IdTransfer = 8099,
    IdMoveTo = 8199,
    IdSilence = 9199,
    IdLaunch = 9299,
    IdInfoSms = 9399,
    IdInfoMail = 9499,
  };
  // The command the main window answers by signing in again.
  static constexpr int kLogInAgainCommand = 6690;
  static constexpr int kLocalKind = 3;
  static constexpr int kMonitoredKind = 5;

  LocalCallListItem(ListWindow* list, wxWindow* parent, const boost::shared_ptr<mdl::ILocalCallChannel>& channel,
                    bool monitored, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                    const wxSize& size = wxDefaultSize, long style = wxTAB_TRAVERSAL,
                    const wxString& name = "LocalCallListItem");
  ~LocalCallListItem() override;

  boost::shared_ptr<mdl::ILocalCallChannel> GetChannel() const override;
  int GetKind() const { return GetSortKey(); }
  bool IsAdvancedTransferEnabled() const;

  // One action each; the menu, key and live aid paths check what the call
  // allows first, since they can arrive in any state.
  void HandleMenuCallHandling(int operation);
  // Whether the operation would act now: the server recording's save or
  // discard (3), pause or resume (4) while the row offers its button.
  bool OffersMenuCallOperation(int operation) const;
  void HandleMenuAnswer();
  void HandleMenuHangup();
  void HandleMenuHoldResume();
  // Moves the call into the account's ad-hoc conference when it may join.
  void HandleMenuConference();
  void HandleMenuTransferStart(bool bypassDiversion, bool toVoicemail);
  // Cancels this call's transfer (the notice's "Cancel", the menu).
  void TransferCancelClick();
  // Answers the ringing call; a call of the server's on the device chosen
  // under "Answer call with: " (or the one device it may be answered on).
  void AnswerCall();
  // The row's context menu: Answer, Hold or Resume, Hang up.
  void FillContextMenu(wxMenu& menu);
  // The launch button's menu: one entry per application with a shortcut,
  // in list order, ids from kFirstLaunchEntry on (at most to
  // kLastLaunchEntry).
  void FillLaunchMenu(wxMenu& menu);
  static constexpr int kFirstLaunchEntry = 1002;
  static constexpr int kLastLaunchEntry = 1021;
  // Asks the main window to sign in again (menu command 6690).
  static void PostLogInAgainCommand();

  // The engine's signals, also called by the row itself.
  void OnStateChanged(const boost::shared_ptr<mdl::ILocalCallChannel>& channel);
  void OnDurationChanged(const boost::shared_ptr<mdl::ILocalCallChannel>& channel,
                         const boost::posix_time::time_duration& elapsed);
  void OnLevelsChanged(int level);
  void OnMicLevelTooLow(const boost::shared_ptr<mdl::ILocalCallChannel>& channel, bool tooLow);
  void OnIncompatibleMediaError(const boost::shared_ptr<mdl::ILocalCallChannel>& channel, const std::wstring& message);
  void OnRecordingRequestCompleted(const boost::shared_ptr<mdl::ILocalCallChannel>& channel, bool requestToEnable,
                                   bool success, long code);
  void OnEncryptionChanged(const boost::shared_ptr<mdl::ILocalCallChannel>& channel,
                           const mdl::RTPEncryptionLevel& level);
  void OnHoldRemindTimer(const boost::shared_ptr<mdl::ILocalCallChannel>& channel);
  void OnFeedbackChanged(FeedbackState state, const std::wstring& text);
  // The outcome of this call's transfer: the final status (0 when none
  // came) and the party it went to.
  void OnTransferCompleted(const boost::shared_ptr<mdl::ILocalCallChannel>& channel, long responseCode,
                           const std::wstring& destination);
  void UpdateGUI();
  void OnTargetInfoPanelUpdated(TargetInfoPanel* panel) override;
  // The user id of the party the call was first meant for (UTF-8, as the
  // call carries it: a display name in quotes allowed); empty: unknown.
  std::string GetInitialTargetUserId() const;
  // Opens or closes the details of the call's first target.
  void ExpandTargetContactDetails(bool open);
  // Opens or closes the caller's card (local_call_row_contact_details.cpp).
  void ExpandContactDetails(bool open);
  // The caller's record the card shows: the call's contact's, else the
  // server's vCard of a colleague, else the address book's match; null
  // while none is known.
  const mdl::ContactInfo* GetCallerRecord() const;

  // The untranslated status word: a transfer result, the failure title, or
  // the call's state text.
  std::wstring GetStatusText();
  std::wstring GetStateStatusText();

  // What a test (and a person reading a screenshot) looks at.
  wxStaticText* GetCallerText() const { return callerText_; }
  wxStaticText* GetDurationText() const { return durationText_; }
  wxStaticText* GetRemoteAddressText() const { return remoteAddressText_; }
  wxStaticText* GetRecordingStateText() const { return remoteAddressRightText_; }
  wxStaticText* GetFeedbackText() const { return feedbackText_; }
  wxStaticText* GetMetaInfoText() const { return metaInfoText_; }
  wxStaticText* GetCallInfoText() const { return callInfoText_; }
  // The "Waiting for" line of a camp-on call; null for other calls.
  wxStaticText* GetCampOnText() const { return campOnText_; }
  TargetInfoPanel* GetTargetInfoPanel() const { return targetInfoPanel_; }
  bool IsTargetDetailsShown() const;
  bool IsTargetDetailsHeaderShown() const;
  bool IsContactDetailsShown() const;
  bool IsContactDetailsHeaderShown() const;
  wxBitmapGauge* GetLevelGauge() const { return levelGauge_; }
  wxStaticBitmap* GetLockImage() const { return lockImage_; }
  wxStaticText* GetInfoMessageText() const { return infoMessageText_; }
  wxBitmapButtonEx* GetInfoSmsButton() const { return infoSmsButton_; }
  wxBitmapButtonEx* GetInfoMailButton() const { return infoMailButton_; }
  // The colleague a message about the call goes to: the call's first
  // diverter (when its privacy lets it be named), as the user the call was
  // first meant for when the server says who; null otherwise.
  boost::shared_ptr<mdl::IndividualContact> GetInfoMessageContact() const;
  wxWindow* GetTransferButton() const;
  mdl::LiveAidItem& GetStateNotice() { return *liveAidStateItem_; }
  mdl::LiveAidItem& GetTransferNotice() { return *liveAidCallItem_; }
  mdl::LiveAidItem& GetHoldNotice() { return *liveAidActionItem_; }
  mdl::LiveAidItem* GetMicNotice() { return micLevelItem_.get(); }
  // The server's recording of the call: its time line beside the address
  // and its notice ("To save recording, press").
  wxStaticText* GetRecordingTimeText() const { return recordingTimeText_; }
  wxStaticText* GetRecordingNoticeText() const { return recordingNoticeText_; }
  bool IsRecordingNoticeShown() const;
  mdl::UCARecordingManager* GetServerRecording() const { return ucRecording_.get(); }
  bool IsFeedbackShown() const;
  bool IsRingerSilenced() const { return ringerSilenced_; }
  wxWindow* GetTransferToHereButton() const;
  // After a failed transfer the status alternates between the row's plain
  // colours and the state's; true while the plain ones show.
  bool IsBlinking() const { return delayedAction_ != nullptr; }
  bool IsShowingBlinkPhase() const { return blinkPlain_; }
  // The row whose call is being dragged, while its drag runs.
  static LocalCallListItem* GetDraggedRow() { return draggedRow_; }

  // The children take the row's colour; the status text keeps its own.
  bool SetBackgroundColour(const wxColour& colour) override;

 protected:
  void DoSetSelected(bool) override {}
  void DoSetExpanded(bool expand) override;
  void OnLeftUp(wxMouseEvent& event) override;
  wxWindow* GetDefaultItem() const override;

 private:
  using Bitmaps = std::array<wxBitmap, 5>;
  using Connection = boost::shared_ptr<boost::signals2::scoped_connection>;

  // The recording button the menu's operation (3 or 4) presses now; 0: none.
  int RecordingButtonOf(int operation) const;
  void BuildHeader();
  void BuildDetails();
  void BuildButtons(wxBoxSizer* row);
  void Connect();
  wxBitmapButtonEx* AddButton(wxBoxSizer* row, int id, const std::wstring& stem, const wxString& toolTip,
                              const wxString& name, bool withDefaultImages);
  void ForwardClicks(wxWindow* child);
  void SetButtonImages(wxBitmapButton* button, const Bitmaps& images);
  Bitmaps LoadBitmaps(const std::wstring& stem) const;

  // The "Diverted by: " line with its two message buttons (an attendant's,
  // while the server's contact information is there), else the plain
  // meta line ("Transferred by: ", "Target User: ").
  void BuildInfoMessageLine();
  void UpdateMetaInformation();
  // Empty: hidden.
  void ShowMetaLine(const std::wstring& text);
  // The remote address line and the recording line, each shown while the
  // row is open and the line has a text.
  void ShowAddressLine();
  // Keeps the keyboard in the row when `had`, the button it was on, went
  // off (nullptr: it was elsewhere).
  void KeepKeyboard(wxWindow* had);
  void ShowInfoMessageLine(bool shown, const std::wstring& text, const std::wstring& recipient);
  // The colleague the messages go to, made once per address: watched for
  // their presence and asked for their record, which decide the buttons
  // (`relayout`: outside an update of the whole row).
  void WatchMessageRecipient();
  void ShowMessageButtons(bool relayout = false);
  // A call of the server's tells from its history who diverted it
  // (local_call_row_cti_info_messages.cpp).
  void UpdateCtiMetaInformation(const mdl::ICTICallChannel& call, bool messages);
  boost::shared_ptr<mdl::IndividualContact> GetCtiInfoMessageContact() const;
  void OnInfoSendSmsBtn(wxCommandEvent& event);
  void OnInfoSendEMailBtn(wxCommandEvent& event);

  void HandleFailure();
  void ShowHoldNotice();
  // The caller's name, and, while several calls go to the same party, which
  // of them this is ("echo (2 of 3)").
  std::wstring HeldCallName() const;
  void ShowRingingNotice();
  // The caller as the row shows it: the contact store's name first.
  std::wstring CallerName() const;
  void UpdateStatusColours();
  void UpdateLockImage(const mdl::RTPEncryptionLevel& level);
  void ShowMuteRingerButton();
  void ShowUnmuteRingerButton();
  void IdentifyCaller();
  void OnLocalSuccess(const std::wstring& query, unsigned count,
                      const std::map<std::wstring, mdl::ContactInfo>& results);
  void OnTerminated();
  void OnAppStateTransferStart();
  void OnAppStateTransferFinished();
  void OnTargetSettingChanged();
  void UpdateCallInformation();
  void BuildCampOnLine();
  void BuildTargetDetails();
  // The caller's card: its "Details" line and the card under it, shown
  // while the row is open and a record of the caller is known; the row's
  // last lines.
  void BuildContactDetails();
  void UpdateContactDetails();
  // Asks the server once for the vCard of a caller on the configuration's
  // domain.
  void RequestCallerVcard();
  void OnCallerVcard(long result);
  // A number of the card clicked: called, or given the call waiting for a
  // transfer target.
  void OnCardNumber(const std::wstring& number);
  void OnTargetDetailsChevron();
  // After the target details opened or grew: the row's buttons stay within
  // the list's view (the whole row when it fits).
  void KeepButtonsInView();
  void OnParkBtn(wxCommandEvent& event);
  void OnRequeueBtn(wxCommandEvent& event);
  // `code`: the target's refusal, as the transfer's NOTIFY or REFER gave it.
  void OnTransferFailed(const std::wstring& destination, long code);
  void BlinkStep(int step);
  void StopBlinking();
  void OnLeftDown(wxMouseEvent& event);
  void OnMouseMotion(wxMouseEvent& event);
  void StartDrag();
  // The drop of another row's call: an attended transfer of that call to
  // this one.
  void TransferDroppedCall(const std::wstring& callId);

  class DropTarget;
  friend class DropTarget;

  void OnAnswerBtn(wxCommandEvent& event);
  void OnHangupBtn(wxCommandEvent& event);
  void OnHoldBtn(wxCommandEvent& event);
  void OnSilenceBtn(wxCommandEvent& event);
  void OnTransferBtn(wxCommandEvent& event);
  void OnTransferMenuClicked(wxBitmapDropdownMenuEvent& event);
  void OnTransferToBtn(wxCommandEvent& event);
  void OnRecordBtn(wxCommandEvent& event);
  // Opens the call's dial pad, or closes the one open.
  void OnDialPadBtn(wxCommandEvent& event);
  void OnDialPadClosed();
  void OnMenuClicked(wxCommandEvent& event);
  void OnContextMenu(wxContextMenuEvent& event);
  void OnConferenceBtn(wxCommandEvent& event);

  // The choices of a call of the server's: the device a ringing call is
  // answered on, and the device a running one moves to
  // (local_call_row_devices.cpp).
  boost::shared_ptr<mdl::ICTICallChannel> CtiCall() const;
  void BuildDeviceChoices();
  void UpdateDeviceChoices();
  void UpdateAnswerWithChoice(const mdl::ICTICallChannel& call);
  void UpdateMoveToChoice(const mdl::ICTICallChannel& call);
  std::wstring GetAnswerDevice() const;
  void OnAnswerWithChoice(wxCommandEvent& event);
  void OnMoveToBtn(wxCommandEvent& event);
  // The server's word on a move of the call.
  void OnCtiMoveEvent(const std::wstring& event);
  // While the CTI call runs on another of the user's devices, the notice
  // "You are currently speaking on your <device>" with "Move here".
  void UpdateMoveHereNotice(const mdl::ICTICallChannel& call);
  void MoveCallToVozerudiv();
  // A call the server placed (a monitored row over an
  // mdl::IHttpCallChannel, the older call control): "Move this call to: "
  // offers the user's registered devices but the one the call is on.
  boost::shared_ptr<mdl::IHttpCallChannel> ServerPlacedCall() const;
  void BuildServerPlacedMoveTo();
  void BuildMoveToLine();
  void ShowMoveToLine(const mdl::ILocalCallChannel& call, bool offered);
  std::wstring RegisteredDeviceLabel(const std::wstring& id, const std::wstring& type,
                                     const std::wstring& subType) const;
  void UpdateServerPlacedMoveTo(mdl::IHttpCallChannel& call);
  void MoveServerPlacedCall();
  // A call of this client without "ctiv5": "Move this call to: " offers the
  // configuration's answer places but this client's own.
  bool MovesToAnswerPlaces() const;
  void BuildAnswerPlaceMoveToPanel();
  void UpdateAnswerPlaceMoveTo();
  void MoveToAnswerPlace();
  // A call of this client under "ctiv5": the server's CTI call of it (named
  // in the call's signalling, held by the CTI call list while it runs
  // here) carries its recording and its moves to the user's other devices.
  bool FollowsOwnCtiCall() const;
  boost::shared_ptr<mdl::ICTICallChannel> FindOwnCtiCall() const;
  void BuildOwnCtiMoveTo();
  void FollowOwnCtiCall();
  void UpdateOwnCtiMoveTo();

  // The launch button (local_call_row_launch.cpp).
  bool HasLaunchShortcut() const;
  void OnLaunchApplicationBtn(wxCommandEvent& event);
  void OnLaunchApplicationMenu(wxCommandEvent& event);
  void Launch(const std::wstring& name);
  void LogButtonSpotsLater();

  // The recording the server makes of the call (local_call_row_recording.cpp).
  void BuildServerRecording();
  // The recording line and the server's recording buttons at the row's
  // foot, below everything else.
  void PlaceRecordingLine();
  // Follows the server's record of the call: the dialog list's call of the
  // same Call-ID, the server-placed call's dialog, or the CTI call.
  void BindServerRecording();
  void FollowServerRecording(const boost::shared_ptr<mdl::IRemoteCallChannel>& call);
  void OnUCRecordingActionBtn(wxCommandEvent& event);
  void OnUCRecordingUpdate();
  void OnUCRecordingFailure();
  void UpdateUCAnalyticsRecordingUI(bool show);
  void AdvanceRecordingTime(const boost::posix_time::time_duration& elapsed);

  boost::shared_ptr<mdl::ILocalCallChannel> channel_;
  int callState_ = 0;
  std::wstring rowId_;
  std::wstring transferResultText_;
  std::wstring stateInfoText_;
  wxColour normalBackground_;
  bool appTransferActive_ = false;
  bool ringerSilenced_ = false;
  bool addressLeftShown_ = false;
  bool showTargetSetting_ = true;
  bool targetLayout_ = false;
  bool targetDetailsOpen_ = false;
  // The quoted name of the call's first target, for the "Target User" line.
  std::wstring initialTargetName_;
  // For a call of the server's: the colleague its history says the call was
  // first meant for (address and name), who a message about it goes to.
  std::wstring ctiTargetAddress_;
  std::wstring ctiTargetName_;
  boost::shared_ptr<mdl::SubscribingIndividualContact> messageRecipient_;
  std::string messageRecipientAddress_;
  // Their record as last read (owned by the contact); asked for once, then
  // again when the contact changes, so that a colleague without a record
  // is not asked for on every update of the call.
  const mdl::ContactInfo* messageRecipientRecord_ = nullptr;
  Signal<void()>::Connection messageRecipientChanged_;
  Signal<void()>::Connection messageRecipientPresence_;
  // The pending step of the blinking after a failed transfer.
  std::unique_ptr<mdl::IOneShotTimer> delayedAction_;
  bool blinkPlain_ = false;
  // Where the left button went down, while a drag may start from there.
  std::optional<wxPoint> pressedAt_;
  static LocalCallListItem* draggedRow_;

  wxBoxSizer* headerSizer_ = nullptr;
  wxBoxSizer* topLeftSizer_ = nullptr;
  wxBoxSizer* topRightSizer_ = nullptr;
  wxBoxSizer* transferToHereSizer_ = nullptr;
  wxBoxSizer* feedbackSizer_ = nullptr;
  wxBoxSizer* detailsSizer_ = nullptr;
  wxBoxSizer* addressRowSizer_ = nullptr;
  wxBoxSizer* addressLeftSizer_ = nullptr;
  wxBoxSizer* indicatorSizer_ = nullptr;

  wxStaticText* callerText_ = nullptr;
  wxStaticText* durationText_ = nullptr;
  wxStaticText* remoteAddressText_ = nullptr;
  wxStaticText* remoteAddressRightText_ = nullptr;
  wxStaticText* metaInfoText_ = nullptr;
  wxBoxSizer* infoMessageSizer_ = nullptr;
  wxStaticText* infoMessageText_ = nullptr;
  wxBitmapButtonEx* infoSmsButton_ = nullptr;
  wxBitmapButtonEx* infoMailButton_ = nullptr;
  wxStaticText* callInfoText_ = nullptr;
  wxBoxSizer* campOnSizer_ = nullptr;
  wxStaticText* campOnText_ = nullptr;
  wxBitmapButtonEx* requeueButton_ = nullptr;
  wxBoxSizer* targetDetailsHeaderSizer_ = nullptr;
  wxBoxSizer* targetDetailsSizer_ = nullptr;
  wxStaticBitmap* targetDetailsChevron_ = nullptr;
  wxWindow* targetDetailsTitle_ = nullptr;
  TargetInfoPanel* targetInfoPanel_ = nullptr;
  // Closed, open.
  std::array<wxBitmap, 2> chevronBitmaps_;
  wxStaticText* feedbackText_ = nullptr;
  wxStaticBitmap* feedbackIcon_ = nullptr;
  wxStaticBitmap* intercomImage_ = nullptr;
  wxStaticBitmap* placeholderImage_ = nullptr;
  wxStaticBitmap* lockImage_ = nullptr;
  wxBitmapGauge* levelGauge_ = nullptr;

  wxBitmapButtonEx* recordButton_ = nullptr;
  wxBitmapButtonEx* dialPadButton_ = nullptr;
  // The dial pad opened from this row; null once it closed.
  DialPadView* dialPadWindow_ = nullptr;
  std::unique_ptr<boost::signals2::scoped_connection> dialPadConnection_;
  wxBitmapButtonEx* silenceButton_ = nullptr;
  wxBitmapButtonEx* launchButton_ = nullptr;
  wxBitmapButtonEx* transferButton_ = nullptr;
  wxBitmapDropdownButton* advancedTransferButton_ = nullptr;
  wxBitmapButtonEx* conferenceButton_ = nullptr;
  wxBitmapButtonEx* parkButton_ = nullptr;
  wxBitmapButtonEx* answerButton_ = nullptr;
  wxBitmapButtonEx* holdButton_ = nullptr;
  wxBitmapButtonEx* hangupButton_ = nullptr;
  wxBitmapButtonEx* transferToHereButton_ = nullptr;
  // Discard, save, resume, pause (the button row's order).
  std::array<wxBitmapButtonEx*, 4> ucButtons_{};
  // Rebuilt at each opening; names by entry, in id order.
  std::unique_ptr<wxMenu> launchMenu_;
  std::vector<std::wstring> launchNames_;
  bool buttonSpotsPending_ = false;
  std::wstring loggedButtonSpots_;

  std::unique_ptr<mdl::UCARecordingManager> ucRecording_;
  // The seconds recorded, as shown; the duration tick advances it.
  int ucRecordingState_ = 0;
  std::wstring recordingLabel_;
  // The recording line: the call's own recording word, the server's
  // recording status and time, and its notice. At the row's foot: the
  // server's report comes a few seconds into the call, and a line that
  // appeared above the buttons moved them under the pointer.
  wxBoxSizer* recordingNoticeSizer_ = nullptr;
  // The server's recording buttons: a line of their own below it, so that
  // a recorded call's row is no wider than another's.
  wxBoxSizer* ucButtonsSizer_ = nullptr;
  wxStaticText* recordingNoticeText_ = nullptr;
  wxStaticBitmap* recordingNoticeImage_ = nullptr;
  wxStaticText* recordingTimeText_ = nullptr;
  // What of the server's recording the line shows: its time, its notice
  // (to save, or a failure) and the save picture with the notice.
  bool recordingTimeShown_ = false;
  bool recordingNoticeShown_ = false;
  bool recordingImageShown_ = false;
  // The status and buttons of the server's recording last logged.
  std::wstring shownRecording_;
  Connection ucUpdateConnection_;
  Connection ucFailureConnection_;
  Connection remoteCallCreatedConnection_;

  // One device a choice offers, in the order of its entries.
  struct DeviceEntry {
    std::wstring id;
    std::wstring type;
    std::wstring label;
    // A registered device's (the older call control); else empty.
    std::wstring subType;
    bool operator==(const DeviceEntry&) const = default;
  };
  // The CTI devices a call on `currentDeviceId` may move to; none with
  // fewer than two devices.
  std::vector<DeviceEntry> CtiMoveTargets(const std::wstring& currentDeviceId) const;
  wxBoxSizer* answerWithSizer_ = nullptr;
  wxChoice* answerWithChoice_ = nullptr;
  std::vector<DeviceEntry> answerWithEntries_;
  // The device the user chose to answer on; empty: none chosen.
  std::wstring answerWithDevice_;
  wxBoxSizer* moveToSizer_ = nullptr;
  wxChoice* moveToChoice_ = nullptr;
  wxBitmapButtonEx* moveToButton_ = nullptr;
  std::vector<DeviceEntry> moveToEntries_;
  Connection moveStatusConnection_;
  Connection requestFailedConnection_;
  // Made on the first report of the call on another device.
  std::unique_ptr<mdl::LiveAidItem> liveAidMoveHereItem_;
  Connection moveHereConnection_;
  // The CTI call of this client's own call, once the server reported it.
  boost::shared_ptr<mdl::ICTICallChannel> ownCtiCall_;
  std::unique_ptr<boost::signals2::scoped_connection> ownCtiCallsConnection_;
  Connection ownCtiMoveConnection_;
  Connection ownCtiFailedConnection_;

  Bitmaps holdBitmaps_;
  Bitmaps resumeBitmaps_;
  Bitmaps recordBitmaps_;
  Bitmaps stopBitmaps_;
  Bitmaps silenceBitmaps_;
  Bitmaps unsilenceBitmaps_;

  std::unique_ptr<mdl::LiveAidItem> liveAidCallItem_;
  std::unique_ptr<mdl::LiveAidItem> liveAidStateItem_;
  std::unique_ptr<mdl::LiveAidItem> liveAidActionItem_;
  std::unique_ptr<mdl::LiveAidItem> micLevelItem_;
  // The first local contact found for the caller's number.
  std::unique_ptr<mdl::ContactInfo> localContactMatch_;
  // The caller's card.
  wxBoxSizer* contactDetailsHeaderSizer_ = nullptr;
  wxBoxSizer* contactDetailsSizer_ = nullptr;
  wxStaticBitmap* contactDetailsChevron_ = nullptr;
  wxWindow* contactDetailsTitle_ = nullptr;
  // The row's button the keyboard was on when it went off (KeepKeyboard).
  wxWindow* keyboardBack_ = nullptr;
  bool contactDetailsOpen_ = false;
  // The record the card was last made from, and what it read.
  const mdl::ContactInfo* contactCardRecord_ = nullptr;
  std::vector<std::pair<std::wstring, std::wstring>> contactCardLines_;
  std::shared_ptr<mdl::ContactInfo> callerVcard_;
  std::unique_ptr<mdl::HttpVcardFetcher> callerVcardFetcher_;
  Signal<void(long)>::Connection callerVcardConnection_;
  bool callerVcardAsked_ = false;
  std::array<Connection, 4> liveAidConnections_;

  Connection stateChangedConnection_;
  Connection terminatedConnection_;
  Connection levelsChangedConnection_;
  Connection durationChangedConnection_;
  Connection contactChangedConnection_;
  Connection encryptionConnection_;
  Connection transferCompletedConnection_;
  Connection recordingRequestConnection_;
  Connection channelUpdatedConnection_;
  Connection micLevelConnection_;
  Connection holdRemindConnection_;
  Connection siblingAddedConnection_;
  Connection siblingRemovedConnection_;
  Connection incompatibleMediaConnection_;
  Connection appTransferStartConnection_;
  Connection appTransferFinishedConnection_;
  Connection targetSettingConnection_;
  Connection reverseLookupConnection_;
  // The conference's changes decide whether the call may join it.
  Connection adHocConfStateConnection_;
  // The user's queues decide whether the user is an attendant.
  Connection queuesConnection_;
  // The SMS service decides whether the SMS about the call is offered.
  Connection smsRunningConnection_;
};

}  // namespace gui
