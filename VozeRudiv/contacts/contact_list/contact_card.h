#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <boost/shared_ptr.hpp>
#include <wx/panel.h>

#include "ui/controls/menu_content.h"

class wxStaticText;
class wxStaticTextEx;

namespace mdl {
class IRemoteSettings;
class ListContact;
class Presentity;
struct ContactInfo;
namespace labels {
class IPhoneLabelManager;
}
}  // namespace mdl

namespace gui {

class AfterFrame;
class ContactListWindow;
class LinkButton;
class wxThrobberControl;

// The card of an opened contact row: the contact's role (a link to the
// roles when the user may change it), who the person is (title,
// department, company), the primary number and each of the card's numbers
// as a link that calls it (or hands the call waiting for a target to it),
// the faxes, the e-mail addresses, the IM address and the place. Every
// value has a menu (right-click on it, or its button, which the keyboard
// reaches) to dial it, write to it, search for it or copy it. Made again
// from the record whenever it changes; while the record is still being fetched a busy picture turns. With the
// list marking search matches, the matched parts of the text fields are
// marked; a closed row's card shows only the text fields that matched.
class ContactCard : public wxPanel {
 public:
  // The field menu's entries; kSeparator stands for a separator.
  enum MenuId { kSeparator = -1, kSearch = 6000, kCopy = 6001, kDial = 6002, kEmail = 6003 };
  struct MenuEntry {
    int id = kSeparator;
    std::wstring text;
    bool operator==(const MenuEntry&) const = default;
  };
  struct Line {
    std::wstring label;
    std::wstring value;
    // A number shown as a link that calls it (else a plain line).
    bool callable = false;
    // The search's names of the fields the value is made of, each with
    // where its text starts in the value.
    std::vector<std::pair<std::wstring, int>> fields;
    // What the value's menu offers before Search and Copy: kDial for a
    // number (faxes too), kEmail for an e-mail address, else nothing.
    int action = kSeparator;
    bool operator==(const Line&) const = default;
  };

  ContactCard(wxWindow* parent, ContactListWindow& list);
  ~ContactCard() override;
  // The menus' spots logged again once the screen shows the card where it
  // is now (its row moved).
  void LogMenuSpotsAfterFrame();

  // `matchesOnly`: only the text fields a search matched (a closed row).
  void ShowContact(const boost::shared_ptr<mdl::ListContact>& contact, bool matchesOnly = false);
  // The presence changed: the role line and the marks follow it (the card
  // is made again only when they changed).
  void UpdatePresence();
  bool IsMatchesOnly() const { return matchesOnly_; }
  const std::vector<Line>& GetLines() const { return shown_.lines; }
  // The numbers' links in the order shown.
  const std::vector<wxWindow*>& GetNumberLinks() const { return links_; }
  // Each line's value window and menu button, in the order of GetLines.
  const std::vector<wxWindow*>& GetValueWindows() const { return values_; }
  const std::vector<wxWindow*>& GetMenuButtons() const { return menuButtons_; }
  // The menu a line's value offers, after its value as a disabled title:
  // its action, then Search, then Copy to clipboard, with separators.
  static std::vector<MenuEntry> MenuOf(const Line& line);
  // The values that carry search marks, by their line's label.
  const std::vector<std::pair<std::wstring, wxStaticTextEx*>>& GetMarkedValues() const { return marked_; }
  // Null while the contact has no role with a name, or the card is closed.
  LinkButton* GetRoleLink() const { return roleLink_; }
  // Null once the record is in.
  wxThrobberControl* GetThrobber() const { return throbber_; }

  // The card's lines for a record (without one: none).
  // A number's label: the name of its own phone label (`labels` may be
  // null), else its kind.
  static std::vector<Line> LinesOf(const mdl::ContactInfo* record,
                                   mdl::labels::IPhoneLabelManager* labels = nullptr);
  // Whether a search matched one of the card's text fields of the contact.
  static bool HasTextMatches(mdl::ListContact& contact);
  // The roles the user may give the contact, as a menu's entries.
  std::vector<MenuContent> RoleMenuEntries() const;
  void ChooseRole(int index);

 private:
  // What the presence decides on the card: the role shown and whether it
  // is a link, and the matches marked.
  struct PresenceLook {
    std::wstring role;
    bool roleLink = false;
    std::wstring marks;
    bool operator==(const PresenceLook&) const = default;
  };
  PresenceLook LookOf(mdl::ListContact& contact) const;
  // What the card shows of its contact: made again only when this changes.
  struct Content {
    PresenceLook look;
    std::vector<Line> lines;
    // The busy picture, while the full record is on its way.
    bool loading = false;
    bool operator==(const Content&) const = default;
  };
  Content ContentOf() const;
  void Build();
  void AddRoleLine(const PresenceLook& look);
  void OnNumber(const std::wstring& number);
  void AddMenuButton(std::size_t index);
  void LogMenuSpots() const;
  std::unique_ptr<AfterFrame> menuSpotsCall_;
  // Pops the line's menu up at the mouse and carries out the choice.
  void ShowFieldMenu(std::size_t index);
  void RunMenuEntry(const std::wstring& value, int id);
  boost::shared_ptr<mdl::IRemoteSettings> RemoteSettings() const;

  ContactListWindow& list_;
  boost::shared_ptr<mdl::ListContact> contact_;
  bool matchesOnly_ = false;
  Content shown_;
  std::vector<wxWindow*> links_;
  std::vector<wxWindow*> values_;
  std::vector<wxWindow*> menuButtons_;
  std::vector<std::pair<std::wstring, wxStaticTextEx*>> marked_;
  LinkButton* roleLink_ = nullptr;
  wxThrobberControl* throbber_ = nullptr;
};

}  // namespace gui
