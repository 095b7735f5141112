/*
 * Turns a contact, a dialled number or a SIP address into a party and shows that party's editor
 * window. The public calls all end in ShowFrame, which raises the window already tracked for the
 * party or creates one and enters it in the shared map. The window's closed signal leads back to
 * OnFrameClosed, which drops the entry, so that a later request opens a new window. Numbers and
 * addresses are first made into a contact, which needs the account; an exception on the way is
 * logged and ends the request without a window.
 */
#include "contacts/personal_contact/personal_contact_frame_manager.h"

#include <boost/make_shared.hpp>
#include <boost/signals2/connection.hpp>
#include <wx/intl.h>

#include "brisolutils/log.h"
#include "brisolutils/log_channels.h"
#include "brisolutils/text_conversions.h"
#include "contacts/personal_contact/personal_contact_rules.h"
#include "engine/contact/address_helpers.h"
#include "engine/contact/individual_contact.h"
#include "engine/subscription/presentity.h"

namespace gui {

namespace pc = personal_contact;

PersonalContactFrameManager::PersonalContactFrameManager(wxWindow* parent, mdl::IUserAccount* account,
                                                         std::function<PersonalContactFrame::Services()> services)
    : parent_(parent), account_(account), services_(std::move(services)) {}

// The windows stay open, untracked.
PersonalContactFrameManager::~PersonalContactFrameManager() = default;

// The server's text wins over list membership: "BLOCKED" on a contact that is in the list gives
// kBlocked, not kFavorite. A text that matches no state gives -1 and does not fall back to the
// membership.
int PersonalContactFrameManager::StateOf(mdl::Contact* contact) {
  const auto presentity = contact ? contact->GetPresentity() : nullptr;
  if (!presentity) return pc::kContact;
  const std::wstring status = presentity->GetContactStatus();
  if (!status.empty()) return pc::StateOfServerText(status);
  return presentity->GetInList() ? pc::kFavorite : pc::kContact;
}

void PersonalContactFrameManager::OpenForContact(const boost::shared_ptr<mdl::Contact>& contact) {
  ShowFrame(contact, StateOf(contact.get()));
}

void PersonalContactFrameManager::OpenForContactAsContact(const boost::shared_ptr<mdl::Contact>& contact) {
  ShowFrame(contact, pc::kContact);
}

boost::shared_ptr<boost::signals2::scoped_connection> PersonalContactFrameManager::OpenForNumber(
    const std::wstring& number, int state, const SavedSlot& slot) {
  if (number.empty() || !account_) return {};
  boost::shared_ptr<mdl::Contact> contact;
  try {
    resip::NameAddr target;
    mdl::MakeDialUri(*account_, number, target);
    contact = boost::make_shared<mdl::IndividualContact>(account_, target, mdl::RemoteId(target, false));
  } catch (const std::exception& e) {
    BLOG_DEBUG(brisol::log_channel::gui) << L"No editor for the number " << number << L": " << e.what();
    return {};
  }
  PersonalContactFrame* frame = ShowFrame(contact, state);
  // Null means the party's window was open already and has been raised. The slot is not connected
  // to it, and the caller sees this from the empty pointer.
  if (!frame) return {};
  // The connection ends with the last copy of this pointer, so the caller must hold it for as long
  // as it wants to hear of the save.
  return boost::make_shared<boost::signals2::scoped_connection>(frame->ConnectSaved(slot));
}

void PersonalContactFrameManager::OpenForAddress(const std::wstring& address) {
  if (address.empty() || !account_) return;
  const std::wstring text = address.find(L"sip:") == std::wstring::npos ? L"sip:" + address : address;
  boost::shared_ptr<mdl::Contact> contact;
  try {
    const resip::NameAddr nameAddr{resip::Uri(brisol::WideToUtf8(text).c_str())};
    contact = boost::make_shared<mdl::IndividualContact>(account_, nameAddr, mdl::RemoteId(nameAddr, false));
  } catch (const std::exception& e) {
    BLOG_DEBUG(brisol::log_channel::gui) << L"No editor for the address " << address << L": " << e.what();
    return;
  }
  OpenForContactAsContact(contact);
}

PersonalContactFrame* PersonalContactFrameManager::FindFrame(const mdl::RemoteId& party) const {
  const auto found = frames_.find(party);
  return found == frames_.end() ? nullptr : found->second.frame;
}

PersonalContactFrame* PersonalContactFrameManager::ShowFrame(const boost::shared_ptr<mdl::Contact>& contact,
                                                            int state) {
  if (!contact) return nullptr;
  for (auto& [party, entry] : frames_) {
    if (party == contact->GetRemoteId()) {
      entry.frame->Raise();
      return nullptr;
    }
  }
  // Without a services function the window gets default Services, with both managers null.
  auto* frame = new PersonalContactFrame(parent_, services_ ? services_() : PersonalContactFrame::Services(), contact,
                                         state, _("Edit contact"));
  Entry entry;
  entry.frame = frame;
  // The slot holds `this`. The scoped connection lives in the map entry, so it is cut when the
  // manager goes, and a window that outlives the manager does not call into it.
  entry.closed = std::make_unique<boost::signals2::scoped_connection>(
      frame->ConnectClosed([this](PersonalContactFrame* closed) { OnFrameClosed(closed); }));
  frames_[contact->GetRemoteId()] = std::move(entry);
  frame->Show();
  return frame;
}

// The signal passes only the window, so the entry is searched by its pointer rather than by party.
void PersonalContactFrameManager::OnFrameClosed(PersonalContactFrame* frame) {
  for (auto it = frames_.begin(); it != frames_.end(); ++it) {
    if (it->second.frame == frame) {
      // The connection being run goes with the entry: release it, not
      // disconnect it from inside its own call.
      it->second.closed->release();
      // Erasing invalidates `it`, so the loop must be left at once.
      frames_.erase(it);
      return;
    }
  }
}

}  // namespace gui
