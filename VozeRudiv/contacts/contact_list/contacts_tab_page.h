#pragma once

#include "contacts/contact_list/contact_list_services.h"
#include "ui/tabs/tab_page.h"

namespace gui {

class ContactListWindow;

// The Contacts tab of the plain standard view: the contact list, searched
// by what the dial field holds. The view calls what is typed; the page
// enables the dial button for a typed entry or a single match.
class ContactsTabPage : public TabPage {
 public:
  ContactsTabPage(TabControl* parent, ContactListServices services);

  ContactListWindow* GetContactListWindow() const { return list_; }

  void OnSearch(const std::wstring& text) override;
  bool OnDialButtonUpdate(const std::wstring& text) override;

 private:
  ContactListWindow* list_;
};

}  // namespace gui
