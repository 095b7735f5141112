#include "contactlist/contact_card.h"

#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/wupdlock.h>

#include "brisolutils/log.h"
#include "brisolutils/log_channels.h"
#include "contactlist/contact_list_window.h"
#include "controls/link_button.h"
#include "engine/contact/contact_info.h"
#include "engine/account/iuser_account.h"
#include "engine/contact/list_contact.h"
#include "engine/labels/iphone_label_manager.h"

namespace gui {

namespace {

void AddNumbers(std::vector<ContactCard::Line>& lines, const std::vector<mdl::ContactNumber>& numbers,
                const wxString& kind, bool callable, mdl::labels::IPhoneLabelManager* labels) {
  for (const mdl::ContactNumber& number : numbers) {
    if (number.number.empty()) continue;
    lines.push_back({mdl::labels::PhoneLabelText(labels, number.label, kind.ToStdWstring()), number.number, callable});
  }
}

}  // namespace

std::vector<ContactCard::Line> ContactCard::LinesOf(const mdl::ContactInfo* record,
                                                   mdl::labels::IPhoneLabelManager* labels) {
  std::vector<Line> lines;
  if (!record) return lines;
  std::wstring role = record->title;
  if (!record->department.empty()) role += (role.empty() ? L"" : L", ") + record->department;
  if (!role.empty()) lines.push_back({_("Title").ToStdWstring(), role, false});
  if (!record->company.empty()) lines.push_back({_("Company").ToStdWstring(), record->company, false});
  AddNumbers(lines, record->workNumbers, _("Work"), true, labels);
  AddNumbers(lines, record->mobileNumbers, _("Mobile"), true, labels);
  AddNumbers(lines, record->homeNumbers, _("Home"), true, labels);
  AddNumbers(lines, record->otherNumbers, _("Other"), true, labels);
  AddNumbers(lines, record->workFaxNumbers, _("Work fax"), false, labels);
  AddNumbers(lines, record->homeFaxNumbers, _("Home fax"), false, labels);
  for (const std::wstring* mail : {&record->email, &record->email2, &record->email3}) {
    if (!mail->empty()) lines.push_back({_("E-mail").ToStdWstring(), *mail, false});
  }
  if (!record->sipAddress.empty()) lines.push_back({_("Address").ToStdWstring(), record->sipAddress, false});
  std::wstring place = record->street;
  for (const std::wstring* part : {&record->postalCode, &record->city, &record->country}) {
    if (!part->empty()) place += (place.empty() ? L"" : L", ") + *part;
  }
  if (!place.empty()) lines.push_back({_("Location").ToStdWstring(), place, false});
  return lines;
}

ContactCard::ContactCard(wxWindow* parent, ContactListWindow& list)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER, "ContactInfoControl"),
      list_(list) {
  SetSizer(new wxFlexGridSizer(2, wxSize(12, 2)));
}

void ContactCard::ShowContact(const boost::shared_ptr<mdl::ListContact>& contact) {
  wxWindowUpdateLocker freeze(this);
  contact_ = contact;
  // The record's parts change as a whole: made again, not edited.
  DestroyChildren();
  links_.clear();
  auto* grid = static_cast<wxFlexGridSizer*>(GetSizer());
  grid->Clear();
  const mdl::ContactInfo* record = contact ? contact->GetContactInfo(mdl::Contact::Full) : nullptr;
  if (!record && contact) record = contact->GetContactInfo(mdl::Contact::Basic);
  mdl::IUserAccount* account = list_.Services().account;
  lines_ = LinesOf(record, account ? account->GetPhoneLabelManager() : nullptr);
  if (lines_.empty()) {
    const wxString text = contact ? _("Loading contact information...") : wxString();
    grid->Add(new wxStaticText(this, wxID_ANY, text, wxDefaultPosition, wxDefaultSize, 0, "staticText"));
    grid->AddSpacer(0);
  }
  const wxColour grey(90, 96, 104);
  for (const Line& line : lines_) {
    auto* label = new wxStaticText(this, wxID_ANY, line.label + ":", wxDefaultPosition, wxDefaultSize, 0, "label");
    label->SetForegroundColour(grey);
    grid->Add(label, 0, wxALIGN_CENTER_VERTICAL);
    if (line.callable) {
      auto* link = new LinkButton(this, line.value);
      link->SetName("number");
      link->SetToolTip(_("Call this number"));
      const std::wstring number = line.value;
      link->ConnectClicked([this, number] { OnNumber(number); });
      links_.push_back(link);
      grid->Add(link, 0, wxALIGN_CENTER_VERTICAL);
    } else {
      grid->Add(new wxStaticText(this, wxID_ANY, line.value, wxDefaultPosition, wxDefaultSize, 0, "value"), 0,
                wxALIGN_CENTER_VERTICAL);
    }
  }
  Layout();
  Fit();
}

void ContactCard::OnNumber(const std::wstring& number) {
  if (!contact_) return;
  BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Clicked on number " << number;
  if (list_.IsTransferWaiting()) {
    list_.TransferTo(*contact_, number);
  } else {
    list_.Dial(*contact_, number);
  }
}

}  // namespace gui
