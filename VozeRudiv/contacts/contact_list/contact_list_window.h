#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include <boost/shared_ptr.hpp>
#include <boost/signals2/connection.hpp>
#include <boost/signals2/shared_connection_block.hpp>

#include "contacts/contact_list/contact_list_rules.h"
#include "contacts/contact_list/contact_list_services.h"
#include "contacts/contact_list/search_progress.h"
#include "ui/base/command_ids.h"
#include "ui/call_device/call_device_look.h"
#include "ui/controls/menu_content.h"
#include "ui/lists/virtual_list_window.h"

namespace mdl {
class Contact;
class ILocalCallChannel;
class DirectEntryListContact;
class IOneShotTimer;
class ListContact;
class RemoteListContact;
}  // namespace mdl

namespace exchange {
class IExchangeCalendars;
}

namespace gui {

struct CalendarPopupServices;
class ActivityMenu;
class ContactListItem;
class ContactListOperations;
class ContactsSeparatorItem;
class IContactSmsWindows;

// One row of the contact list as data: a heading or a contact of a group.
struct ContactRow {
  int group = 0;
  boost::shared_ptr<mdl::ListContact> contact;
  // Who the row stands for (ContactListWindow::PersonOf): the row stays
  // while the list names that person, whichever contact object it sends.
  std::wstring person;
  // What the row sorts by: the contact's display name (empty for headings).
  std::wstring sortName;
  // The contact's own signals, routed to this row by its key.
  std::vector<boost::shared_ptr<boost::signals2::scoped_connection>> connections;
};

// The Contacts tab's list: the direct entry (what the user typed, to call
// as it stands), the server's contacts under their heading ("Favourites",
// or "Contacts" for the matches of a search; at most
// "/general/max-favourites-size" of them, 40 by default, by name), the
// desktop store's matches under theirs ("%1% Search Result"). Rows are
// models kept by key; windows exist only for the rows in view (a virtual
// list), so a list of thousands costs thousands of small records. The
// manager's signals are connected once; a contact's presence or call
// state refreshes its own row only, a changed record (name, picture) is
// collected and shown 500 ms after the last change. GUI thread.
class ContactListWindow : public VirtualListWindow, private IVirtualListSource {
 public:
  using Key = VirtualListWindow::Key;
  static constexpr Key kServerHeadingKey = 1;
  static constexpr Key kLocalHeadingKey = 3;
  static constexpr unsigned kRefreshDelayMs = 500;

  ContactListWindow(wxWindow* parent, ContactListServices services, wxWindowID id = wxID_ANY,
                    const wxString& name = "ContactListWindow");
  ~ContactListWindow() override;

  const ContactListServices& Services() const { return services_; }
  const ContactRow* FindRow(Key key) const;
  // Who a contact is: the id the engine's list gives the entry (the list
  // entry's URI, the desktop store's record id, the direct entry's), else
  // the contact object itself. Not the name: two people may share one.
  static std::wstring PersonOf(const mdl::ListContact& contact);
  // The key of the contact's row (the row of its person), if listed.
  std::optional<Key> KeyOf(const mdl::ListContact& contact) const;
  // The row window of the contact while it is in view.
  ContactListItem* FindContactWindow(const mdl::ListContact* contact) const;
  ContactsSeparatorItem* FindHeadingWindow(Key key) const;
  // The contacts listed, in display order.
  std::vector<boost::shared_ptr<mdl::ListContact>> GetShownContacts() const;
  // The heading's caption and its message ("" while the group has rows).
  std::wstring GetHeadingCaption(Key key) const;
  std::wstring GetHeadingMessage(Key key) const;
  // Whether its busy indicator shows (a search's answer late by 500 ms).
  bool IsHeadingSearching(Key key) const;

  // The contact of the focused and of the selected row; null for none.
  boost::shared_ptr<mdl::ListContact> GetFocusedContact() const;
  boost::shared_ptr<mdl::ListContact> GetSelectedContact() const;
  // Focuses the first contact row (the dial field's arrow down).
  void FocusFirstContact();

  // The dial button while the list is shown: calls the direct entry, else
  // the only contact the search left; a call waiting for a transfer target
  // goes to that contact instead (camped on it when it is busy and the call
  // can camp). False when there is nothing to call.
  bool DialFromSearch();
  // Whether DialFromSearch would act for the text typed.
  bool CanDialFromSearch(const std::wstring& text) const;
  // The text is a name that several contacts of the search answer to: it
  // is no address to call as typed, and the user picks one of them. Not
  // while the server's answer to a search is still to come.
  bool IsSearchAmbiguous(const std::wstring& text) const;

  // Rows ask.
  void Dial(const mdl::ListContact& contact, const std::wstring& number = std::wstring());
  void OpenChat(mdl::ListContact& contact);
  // The call waiting for a target goes to the contact (blind), or waits
  // there again when it came as a camp-on: at a contact in a call, and in
  // the attendant view (not keeping blind transfers) at a free one too.
  bool TransferTo(mdl::ListContact& contact, const std::wstring& number = std::wstring());
  bool IsTransferWaiting() const;
  // The waiting call may camp on at the contact: it reached the user as a
  // camp-on and the contact is in a call.
  bool CanCampOn(mdl::ListContact& contact) const;
  bool CampOn(const mdl::ListContact& contact);
  // An intercom call to the address the contact's presence names for it;
  // false without one.
  bool IntercomCall(mdl::ListContact& contact);
  // The row's "Transfer to here" menu for the contact (contact_row_actions.cpp);
  // a choice hands the waiting call to that number or the voicemail.
  std::vector<contact_rules::TransferEntry> TransferEntries(mdl::ListContact& contact) const;
  bool ChooseTransferEntry(mdl::ListContact& contact, const contact_rules::TransferEntry& entry);
  // A call row dropped onto the contact's row, by the call's id: camped on
  // when the contact is busy and the call came as a camp-on, else blind
  // transferred; a notice says so. False when the call is not found.
  bool TakeDroppedCall(mdl::ListContact& contact, const std::wstring& callId);
  // What a dragged contact row carries (the contact's address), and the
  // recipient an SMS window makes of it (null: no listed contact has it).
  static std::wstring DragIdOf(const mdl::ListContact& contact);
  static boost::shared_ptr<mdl::Contact> FindDraggedContact(mdl::IContactListManager& contacts,
                                                            const std::wstring& id);
  // Whether a message about a call can be sent now: the user answers an
  // active attendant queue, there is a call to tell about (below), and the
  // message service is there.
  bool IsInfoMessagePossible() const;
  // The call such a message is about: the call list's selected call, else
  // the only call; null for none.
  boost::shared_ptr<mdl::ILocalCallChannel> CallToTell() const;
  // The message about that call to the contact; false without a call.
  bool SendInfoMessage(const boost::shared_ptr<mdl::ListContact>& contact, bool sms);
  // The device calls are made with, as the dial buttons show it.
  const CallDeviceLook& CallDevice() const { return callDevice_; }

  // SMS and e-mail (contact_list_messages.cpp). An SMS to the contact needs
  // the SMS windows and the account's SMS service, and a presence (when the
  // contact has one) that says a phone of theirs takes SMS.
  bool CanSendSms(mdl::ListContact& contact) const;
  // Opens (or brings forward) the contact's SMS window; false when it cannot.
  bool SendSms(mdl::ListContact& contact);
  // The main window's "Send message to listed contacts": one SMS window for
  // the direct entry, the store's contacts and the colleagues whose
  // presence takes SMS; one e-mail to every address of the server's and
  // the store's contacts (asking for the e-mail application first, once).
  void SendSmsToList();
  // The heading's "Send SMS to this group...": one SMS window for the
  // contacts under that heading (up to the next), by the rules above.
  void SendSmsToGroup(Key heading);
  // The server takes SMS ("send-sms-url"): the headings offer their button.
  bool CanSendSmsToGroups() const;
  // Both e-mails run once the command or click that asked has returned
  // (the question is modal).
  void SendEmailToList();
  // An e-mail to one address (a card's "Email"), asking for the e-mail
  // application first as the list's e-mail does.
  void SendEmailTo(const std::wstring& address);
  // Under one heading only when given.
  std::vector<boost::shared_ptr<mdl::Contact>> SmsRecipients(std::optional<Key> heading = std::nullopt) const;
  // The addresses, sorted, once each, joined the way the e-mail
  // application stored in "/general/e-mail-client" wants.
  std::wstring EmailAddressesOfList() const;
  // The attendant keys "Send SMS" and "Start chat" on the focused (else the
  // selected) contact.
  void OnAttendantOperation(MenuAttendantOperation operation);
  // The rows' timers and clock (UTC, whole seconds).
  mdl::ITimerSource& Timers() const;
  boost::posix_time::ptime Now() const;
  // What the rows' calendar pop-ups read from.
  CalendarPopupServices CalendarServices();
  // Whether the rows mark in their names what a search matched.
  bool IsHighlighting() const { return highlight_; }
  // The edit line's state, edit and delete of a contact.
  ContactListOperations& Operations() { return *operations_; }
  // The contact's presence menu (the server's activities, custom activity,
  // future presence, no end time): its entries, made for the contact and
  // kept until its action has ended; empty when the user may change
  // nothing of the contact's presence. Choose acts on an entry of them (its
  // place among the entries, separators counted).
  std::vector<MenuContent> ActivityMenuEntries(const boost::shared_ptr<mdl::ListContact>& contact);
  void ChooseActivityEntry(int index, const std::wstring& text);
  // Both, as a menu under `anchor`; returns once the user has chosen.
  void OpenActivityMenu(const boost::shared_ptr<mdl::ListContact>& contact, wxWindow& anchor);
  bool HasActivityMenu() const { return activityMenu_ != nullptr; }
  // A note or role the user gave a colleague whose presence lets them
  // change it: the rest of the presence goes as it stands. Sent through a
  // setter kept per contact, so that a row scrolled away takes nothing
  // along; false when there is nothing to send with.
  bool SetContactNote(const boost::shared_ptr<mdl::ListContact>& contact, const std::wstring& note);
  bool SetContactRole(const boost::shared_ptr<mdl::ListContact>& contact, const std::wstring& roleId);
  // Whether the rows may offer the contact's note or role for editing.
  bool CanEditPresence() const { return static_cast<bool>(services_.activityMenus); }
  // For the figures: windows made, rows listed.
  std::size_t GetModelCount() const { return rows_.size(); }

  // A press on a row and its release, wherever in the list the release
  // lands: the click is the row's, not the pooled window's. Between the two
  // the list may re-list its rows (the server sends the same people again
  // as new contacts, a search answers), and the row may then be shown in
  // another window, or its window show another row; the row pressed is
  // its person's, and stays while they are listed. A row that went
  // takes no click, and no other row takes it for it.
  enum class PressedPart { Row, Child, Activity };
  void RowPressed(const ContactListItem& window, PressedPart part);
  bool HasRowPress() const { return pressed_.has_value(); }
  // A drag started from the press: its release is no click.
  void ForgetRowPress() { pressed_.reset(); }
  void RowReleased();

 private:
  // To the e-mail application chosen (services' openMail, else the desktop's).
  void OpenMail(const std::wstring& addresses);
  ListItem* CreateRow(VirtualListWindow& list, int kind) override;
  void BindRow(ListItem& row, Key key) override;
  void UnbindRow(ListItem& row, Key key) override;
  // Rows whose presence changed while they were out of view are drawn as
  // they come into it.
  void ViewChanged() override;

  void OnRemoteContactsChanged();
  void OnLocalContactsChanged();
  void OnDirectEntryAdded(const boost::shared_ptr<mdl::DirectEntryListContact>& entry);
  void OnDirectEntryRemoved();
  void OnServerSearchStarted(const std::wstring& query);
  void OnServerSearchFailed(const std::wstring& query);
  // The heading's search runs: the indicator later, the fall-back to no
  // match after a minute without an answer.
  void StartSearchProgress(Key key);
  void OnLocalSearchStarted(const std::wstring& query);
  // Makes or keeps the row of the contact's person in the group; a person
  // listed again as a new contact object keeps the row (its window, the
  // card, the selection, focus and opening), which then shows the new
  // object. True for a new row.
  bool Adopt(const boost::shared_ptr<mdl::ListContact>& contact, int group, std::set<Key>& kept);
  // The rows of the group not kept go; answers how many went.
  std::size_t DropRowsNotIn(int group, const std::set<Key>& kept);
  void OnContactChanged(Key key);
  void OnPresenceChanged(Key key);
  void OnRefreshTimer();
  void ApplyOrder();
  void OnTransferStateChanged();
  // With CTI version 5 on or off as given, else as the configuration in
  // force says.
  void UpdateCallDevice(std::optional<bool> ctiv5 = std::nullopt);
  // The focus to the next contact row up (-1) or down (+1), headings passed.
  void MoveContactFocus(int step);
  void Keep(const boost::shared_ptr<boost::signals2::scoped_connection>& connection);
  IContactSmsWindows* SmsFrames() const;
  bool SendPresenceEdit(mdl::ListContact& contact, const PresenceRequest& request);

  // The row a press went to, until it is still listed by the release.
  struct Press {
    Key key;
    std::wstring id;
    PressedPart part;
  };

  ContactListServices services_;
  std::unordered_map<Key, std::unique_ptr<ContactRow>> rows_;
  // The rows' keys by group and person; keys are handed out once, above
  // the headings'.
  std::map<std::pair<int, std::wstring>, Key> keys_;
  Key nextKey_ = 16;
  std::optional<Press> pressed_;
  // The headings' look: caption, message, whether the busy indicator
  // shows; the progress of the search the heading waits for.
  struct Heading {
    std::wstring caption;
    std::wstring message;
    bool searching = false;
    bool shown = false;
    // The text searched for.
    std::wstring query;
    std::unique_ptr<SearchProgress> progress;
    // What the heading's window shows: caption, message, busy indicator,
    // the SMS-to-group button; none while it has no window.
    using Look = std::tuple<std::wstring, std::wstring, bool, bool>;
    std::optional<Look> drawn;
  };
  Heading::Look HeadingLook(Key key) const;
  Heading server_;
  Heading local_;
  std::wstring lastServerQuery_ = L"No query defined";
  std::set<Key> pendingRefresh_;
  // Bound rows out of view whose presence changed since they were drawn.
  std::set<Key> stalePresence_;
  std::unique_ptr<mdl::IOneShotTimer> refreshTimer_;
  std::vector<boost::shared_ptr<boost::signals2::scoped_connection>> connections_;
  boost::signals2::scoped_connection focusFirst_;
  boost::signals2::scoped_connection sendSms_;
  boost::signals2::scoped_connection sendEmail_;
  boost::signals2::scoped_connection attendant_;
  std::unique_ptr<ContactListOperations> operations_;
  std::unique_ptr<ActivityMenu> activityMenu_;
  std::vector<MenuContent> activityEntries_;
  boost::signals2::connection activityMenuConnection_;
  std::unordered_map<std::wstring, std::unique_ptr<IPresenceSetter>> presenceEdits_;
  bool highlight_ = false;
  CallDeviceLook callDevice_;
  std::unique_ptr<exchange::IExchangeCalendars> exchange_;
};

}  // namespace gui
