#pragma once

#include <memory>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>
#include <wx/bitmap.h>
#include <wx/panel.h>

#include "brisolutils/signal.h"

class wxBoxSizer;
class wxFlexGridSizer;
class wxScrolledWindow;
class wxStaticBitmap;
class wxStaticText;

namespace mdl {
class HttpVcardFetcher;
class IAppStateManager;
class ICallManager;
class IHttpRequest;
class ISettingsManager;
class ISubscribingContactsCache;
class ITimerSource;
class IUserAccount;
class SubscribingIndividualContact;
struct ContactInfo;
namespace contact {
class ServerContactDocument;
}
}  // namespace mdl

namespace gui {

class IMainView;
class IPresenceSetter;
class LinkButton;
class TargetInfoPanel;
class TextEditControl;

// The owner of a target panel, told each time the panel shows new contact
// details or a new presence of the party.
class TargetInfoPanelDelegate {
 public:
  virtual void OnTargetInfoPanelUpdated(TargetInfoPanel* panel) = 0;

 protected:
  ~TargetInfoPanelDelegate() = default;
};

// What the panel reaches: the account its requests go through (none: the
// panel asks nothing), the settings with the server's address, the timers
// of its presence cache, and that cache itself (null: the panel's own).
// A number of the card is called through `calls`, or, while a call waits
// for a transfer target (`appState`), that call goes to it the way
// `mainView` transfers.
struct TargetInfoServices {
  mdl::IUserAccount* account = nullptr;
  mdl::ISettingsManager* settings = nullptr;
  mdl::ITimerSource* timers = nullptr;
  mdl::ISubscribingContactsCache* contacts = nullptr;
  mdl::ICallManager* calls = nullptr;
  mdl::IAppStateManager* appState = nullptr;
  const IMainView* mainView = nullptr;
};

// Who a call was first meant for: the party's presence icon and status,
// the name from its vCard, its note, and the vCard's card once it came.
// Given the party's address once (Init); fetches the server's contact
// record and the vCard, and follows the party's presence. GUI thread.
class TargetInfoPanel : public wxPanel {
 public:
  TargetInfoPanel(wxWindow* parent, TargetInfoPanelDelegate* delegate, const TargetInfoServices& services,
                  wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                  long style = wxTAB_TRAVERSAL);
  ~TargetInfoPanel() override;

  // The party's SIP address as the call carries it (UTF-8, a display name
  // in quotes allowed); only the first call acts.
  void Init(const std::string& address);

  // The last double-quoted part of the address (empty: none).
  static std::wstring PartyNameOf(const std::string& address);
  // The address without its scheme, angle brackets and trailing blanks.
  static std::wstring PartyAddressOf(const std::string& address);
  // The vCard's address on the server; empty without an address or a
  // domain. Every part is escaped: a peer's address reaches no other path.
  std::wstring BuildVcardUrl(const std::wstring& address) const;
  // The party's photo on the server; empty without id or version. Both
  // are escaped into their query values.
  std::wstring BuildPhotoUrl(const std::wstring& id, const std::wstring& version) const;

  bool SetBackgroundColour(const wxColour& colour) override;

  // What a test (and a person reading a screenshot) looks at.
  const std::wstring& GetPartyAddress() const { return partyAddress_; }
  bool IsHeaderShown() const;
  wxStaticText* GetNameText() const { return nameText_; }
  wxStaticText* GetStatusText() const { return statusText_; }
  // The note as text, while the user may not change it.
  wxStaticText* GetNoteText() const { return noteText_; }
  // The note to type into, shown while the party's presence lets the user
  // change it.
  TextEditControl* GetNoteEdit() const { return noteEdit_; }
  // The card's numbers, each a link that calls it, in the order shown.
  const std::vector<LinkButton*>& GetNumberLinks() const { return numberLinks_; }
  // The card's pane: scrolled when the card is taller than a call row
  // should grow.
  wxScrolledWindow* GetCardPane() const { return cardPane_; }
  wxStaticBitmap* GetPresenceBitmap() const { return presenceBitmap_; }
  const std::wstring& GetPresenceIconName() const { return presenceIcon_; }
  // The photo shown came from the server (else the default picture).
  bool HasPhoto() const { return !photoData_.empty(); }
  // The card's lines, label and value, once the vCard came.
  std::vector<std::wstring> GetCardTexts() const;

 private:
  void FetchVcardForCid(const std::wstring& address);
  void OnvCardGetFinished(long result);
  void OnContactInfoUpdated();
  void RequestServerContact(const std::wstring& address);
  void OnGetServerContactDone(long status, const boost::shared_ptr<mdl::contact::ServerContactDocument>& document);
  void OnPresenceUpdated();
  void OnDialogsChanged();
  void UpdatePresence();
  void UpdateNote();
  void OnNoteEdited(const std::wstring& note);
  void OnNumber(const std::wstring& number);
  void FitCardPane();
  void ShowPhoto();
  void FetchContactImage(const std::wstring& id, const std::wstring& version);
  void OnImageGetSuccess(long code, const std::wstring& url);
  void OnImageGetFailure(int transfer, long code);

  TargetInfoPanelDelegate* delegate_;
  TargetInfoServices services_;
  bool initialized_ = false;
  wxBitmap avatar_;
  wxBoxSizer* panelSizer_ = nullptr;
  wxBoxSizer* headerSizer_ = nullptr;
  wxFlexGridSizer* cardSizer_ = nullptr;
  wxStaticBitmap* photoBitmap_ = nullptr;
  wxStaticBitmap* presenceBitmap_ = nullptr;
  wxStaticText* nameText_ = nullptr;
  wxStaticText* statusText_ = nullptr;
  wxStaticText* noteText_ = nullptr;
  TextEditControl* noteEdit_ = nullptr;
  Signal<void(std::wstring)>::Connection noteEdited_;
  std::unique_ptr<IPresenceSetter> presenceSetter_;
  wxScrolledWindow* cardPane_ = nullptr;
  std::vector<LinkButton*> numberLinks_;
  std::wstring presenceIcon_;
  std::wstring partyName_;
  std::wstring partyAddress_;
  bool cardShown_ = false;
  std::unique_ptr<mdl::ContactInfo> contactInfo_;
  std::unique_ptr<mdl::HttpVcardFetcher> vcardFetcher_;
  Signal<void(long)>::Connection vcardConnection_;
  std::unique_ptr<mdl::ISubscribingContactsCache> ownCache_;
  boost::shared_ptr<mdl::SubscribingIndividualContact> contact_;
  std::vector<boost::shared_ptr<boost::signals2::scoped_connection>> presenceConnections_;
  boost::shared_ptr<boost::signals2::scoped_connection> serverContactRequest_;
  boost::shared_ptr<mdl::contact::ServerContactDocument> serverContact_;
  std::unique_ptr<mdl::IHttpRequest> photoRequest_;
  // The photo's bytes as the server sent them; empty: none.
  std::string photoData_;
  // Guards the completions that may come after the panel is gone.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace gui
