/*
 * Fills a tab with the contact list window, passes typed text on as a contact search and decides
 * from it whether dialling is enabled.
 */
#include "contacts/contact_list/contacts_tab_page.h"

#include <wx/bitmap.h>
#include <wx/intl.h>
#include <wx/sizer.h>

#include "brisolutils/log.h"
#include "brisolutils/log_channels.h"
#include "brisolutils/text_validators.h"
#include "contacts/contact_list/contact_list_window.h"
#include "engine/contactlistmanager/icontact_list_manager.h"

namespace gui {

ContactsTabPage::ContactsTabPage(TabControl* parent, ContactListServices services)
    : TabPage(parent, _("Contacts"), wxVERTICAL, L"CONTACTS_TAB_PAGE", L"contact_tab.png", L"contact_tab.png",
              wxBITMAP_TYPE_PNG) {
  // The services move into the list window, so OnSearch reads them back through it.
  list_ = new ContactListWindow(this, std::move(services));
  GetMainSizer()->Add(list_, 1, wxEXPAND);
}

void ContactsTabPage::OnSearch(const std::wstring& text) {
  if (mdl::IContactListManager* contacts = list_->Services().contacts) contacts->Search(text);
}

bool ContactsTabPage::OnDialButtonUpdate(const std::wstring& text) {
  // A phone number enables the button even when the list offers nothing to dial.
  const bool enabled = list_->CanDialFromSearch(text) || brisol::IsPhoneNumber(text);
  BLOG_DEBUG(brisol::log_channel::gui) << L"Update DialButton: enabled " << enabled;
  return enabled;
}

}  // namespace gui
