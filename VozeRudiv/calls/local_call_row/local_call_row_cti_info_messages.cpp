// A call of the server's (on the desk phone, or another of the user's
// devices) has no Diversion headers: the server's history of the call says
// why it came here and from whom. The row names that party and, for an
// attendant, offers the two messages about the call to the colleague the
// call was first meant for.
#include <string>

#include <boost/make_shared.hpp>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "brisolutils/log.h"
#include "brisolutils/log_channels.h"
#include "brisolutils/text_conversions.h"
#include "calls/local_call_row/call_row_services.h"
#include "calls/local_call_row/local_call_list_item.h"
#include "engine/contact/contact.h"
#include "engine/contact/individual_contact.h"
#include "engine/contact/remote_id.h"
#include "engine/cti/cti_call_history.h"
#include "engine/cti/icti_call_channel.h"

namespace gui {

namespace {

std::wstring CtiTr(const char* text) { return wxGetTranslation(text).ToStdWstring(); }

using Party = mdl::CTICallHistory::Party;

mdl::RemoteId IdentityOf(const Party& party) {
  return mdl::RemoteId(party.displayNumber, party.partyId, party.displayName, party.telUri, party.anonymous);
}

// As the contact list would name the party (its own name for a known
// colleague), else "Anonymous".
std::wstring NameOf(const Party& party) {
  return party.IsNamed() ? mdl::Contact(IdentityOf(party)).GetDisplayName() : CtiTr("Anonymous");
}

bool IsDiversion(const std::wstring& reason) {
  return reason == L"USER_BUSY" || reason == L"NO_ANSWER" || reason == L"UNAVAILABLE" ||
         reason == L"UNCONDITIONAL" || reason == L"RECALL";
}

}  // namespace

void LocalCallListItem::UpdateCtiMetaInformation(const mdl::ICTICallChannel& call, bool messages) {
  const mdl::CTICallHistory history = call.GetCallHistory();
  const std::wstring& reason = history.retargetReason;
  const Party& previous = history.previous;
  const Party& initial = history.initial;
  const std::wstring previousName = NameOf(previous);
  const bool targetShown = targetLayout_ && showTargetSetting_;
  // Whenever the line offers no message, nobody is written to.
  const auto offerNothing = [this] {
    ctiTargetAddress_.clear();
    ctiTargetName_.clear();
    ShowInfoMessageLine(false, std::wstring(), std::wstring());
  };

  if (reason == L"TRANSFERRED") {
    ShowMetaLine(CtiTr("Transferred by: ") + (previous.IsNamed() ? IdentityOf(previous).ToString() : previousName));
    offerNothing();
  } else if (IsDiversion(reason) || (reason == L"DISTRIBUTED" && history.inbound)) {
    const std::wstring label = reason == L"DISTRIBUTED" ? CtiTr("Distributed by: ") : CtiTr("Diverted by: ");
    const bool initialNamed = initial.IsNamed();
    if (messages) {
      // The colleague told is the party the call was first meant for, else
      // the function number it went through.
      ctiTargetAddress_.clear();
      ctiTargetName_.clear();
      if (initialNamed) {
        ctiTargetName_ = NameOf(initial);
        ctiTargetAddress_ = initial.partyId;
      } else if (previous.type == L"FUNCTION_NUMBER_ID" && previous.IsNamed()) {
        ctiTargetName_ = IdentityOf(previous).ToString();
        ctiTargetAddress_ = previous.partyId;
      }
      // Without a colleague to write to the buttons would do nothing.
      ShowInfoMessageLine(true, label + previousName, ctiTargetName_);
      const std::wstring prefix = reason == L"DISTRIBUTED" ? CtiTr("Diverted by: ") : CtiTr("Target User: ");
      ShowMetaLine(ctiTargetName_.empty() || !targetShown ? std::wstring() : prefix + ctiTargetName_);
    } else {
      ShowMetaLine(initialNamed ? CtiTr("Target User: ") + NameOf(initial) : label + previousName);
      offerNothing();
    }
  } else if (reason == L"PICKED_UP") {
    if (!previous.IsNamed()) {
      ShowMetaLine(std::wstring());
    } else if (targetShown) {
      ShowMetaLine(CtiTr("Target User: ") + previousName);
    }
  }
  // Any other reason leaves the lines as they were.
}

boost::shared_ptr<mdl::IndividualContact> LocalCallListItem::GetCtiInfoMessageContact() const {
  if (ctiTargetAddress_.empty()) return nullptr;
  std::string address = brisol::WideToUtf8(ctiTargetAddress_);
  if (address.find("sip:") == std::string::npos) address = "sip:" + address;
  try {
    resip::NameAddr party{resip::Data(address)};
    // The message greets the colleague by the name the row shows.
    party.displayName() = resip::Data(brisol::WideToUtf8(ctiTargetName_));
    return boost::make_shared<mdl::IndividualContact>(GetCallRowServices().account, party,
                                                       mdl::RemoteId(party, false));
  } catch (const std::exception& e) {
    // The server's id is outside input: one that is no address sends nothing.
    BLOG_WARNING(brisol::log_channel::gui) << L"The call's first target does not read as an address: "
                                           << brisol::Utf8ToWide(e.what());
    return nullptr;
  }
}

}  // namespace gui
