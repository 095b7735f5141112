#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>
#include <boost/signals2/connection.hpp>
#include <boost/weak_ptr.hpp>

namespace mdl {
class IOneShotTimer;
class SubscribingIndividualContact;
namespace contact {
class ContactDocument;
class IContactStatusRequest;
}  // namespace contact
}  // namespace mdl

class wxWindow;

namespace gui {

class CommHistoryListWindow;
struct CommHistoryRow;

// Which contact buttons an open history row shows, and the status button's
// picture (its base name; empty: unchanged).
struct ContactButtons {
  bool create = false;
  bool status = false;
  std::wstring statusPicture;
};
ContactButtons ContactButtonsOf(const CommHistoryRow& row);

// The parties of a history list's entries: their presence, their state in
// the user's lists (favourite, contact, VIP, blocked) and what the rows'
// contact buttons start. A party is watched from the first time one of its
// rows shows, once however many entries it has: its presence and dialog
// signals are followed once and reach its rows by item id. Its state comes
// from its presence, else from its stored contact, read when a row of it is
// first opened (once per contact id). Changes the user picks go to the
// server (asked first where they remove or block) and come back as
// notices; a success reaches every row of the same contact id. GUI thread.
class HistoryParties {
 public:
  explicit HistoryParties(CommHistoryListWindow& list);
  ~HistoryParties();
  HistoryParties(const HistoryParties&) = delete;
  HistoryParties& operator=(const HistoryParties&) = delete;

  // The row shows for the first time: its party is watched from now on.
  void Watch(CommHistoryRow& row);
  // The row was opened: its party's state is read when nothing told it.
  void LearnStatus(CommHistoryRow& row);
  // The rows are gone: no party is followed any more.
  void Clear();

  // The state menu's choice for the row's party (personal_contact::State).
  void OnStatusSelected(CommHistoryRow& row, int state, wxWindow* parent);
  // The create menu's choice: the contact editor (or the contact web page).
  void CreateContact(CommHistoryRow& row, int state, wxWindow* parent);

  // Every row of the contact id takes the state over (an empty state:
  // "FAVORITE" when `favorite`, else "BLOCKED").
  void StatusUpdated(const std::wstring& contactId, const std::wstring& status, bool favorite);
  // A contact was created for `number`: the rows of that number take it.
  void ApplyContactDocument(const mdl::contact::ContactDocument& document, const std::wstring& number);

 private:
  struct Party {
    boost::weak_ptr<mdl::SubscribingIndividualContact> contact;
    std::set<std::int64_t> items;
    std::vector<boost::shared_ptr<boost::signals2::scoped_connection>> connections;
  };

  void OnPartyChanged(mdl::SubscribingIndividualContact* key, bool record);
  void TakeStatusFromPresence(CommHistoryRow& row);
  void OnContactDeleted(const std::wstring& key);
  void AddToFavorites(CommHistoryRow& row);
  void RemoveFromFavorites(const std::wstring& contactId, const std::wstring& name);
  void ConfirmMakeContact(CommHistoryRow& row, wxWindow* parent);
  void ConfirmBlockContact(CommHistoryRow& row, wxWindow* parent);
  void SetContactStatus(const std::wstring& contactId, const std::wstring& name, const std::wstring& word);
  void OnStatusSet(const std::wstring& name, long status, const std::wstring& contactId, bool present,
                   const std::wstring& word);
  void OnBuddyDone(bool added, const std::wstring& contactId, const std::wstring& name, long status);
  bool FeatureEnabled(const wchar_t* name) const;
  bool PersonalContactsEnabled() const;
  // Every row model of the list with the contact id (or number), and its
  // window when in view shown again.
  template <class Match, class Change>
  void ForRows(Match match, Change change);

  CommHistoryListWindow& list_;
  std::map<mdl::SubscribingIndividualContact*, Party> parties_;
  // One read of a stored contact per contact id at a time.
  std::map<std::wstring, boost::shared_ptr<boost::signals2::scoped_connection>> fetches_;
  std::map<std::wstring, std::wstring> learnt_;
  // The last status change per contact id, and the buddy list changes.
  struct StatusChange {
    boost::shared_ptr<mdl::contact::IContactStatusRequest> request;
    boost::shared_ptr<boost::signals2::scoped_connection> done;
  };
  std::map<std::wstring, StatusChange> statusChanges_;
  std::map<std::wstring, boost::shared_ptr<boost::signals2::scoped_connection>> buddyChanges_;
  boost::shared_ptr<boost::signals2::scoped_connection> deleted_;
  boost::shared_ptr<boost::signals2::scoped_connection> created_;
  // The presence of a contact just created is read again after a while
  // (its subscription needs a moment).
  std::unique_ptr<mdl::IOneShotTimer> presenceRefresh_;
  // Alive while the list is: a question answered after the list went does
  // nothing.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace gui
