/*
 * Decides whether leaving an ad-hoc conference needs a question, builds that question, and carries
 * out the answer that lets the others talk on. A caller tests AsksBeforeLeaving first, connects to
 * the signals of the returned dialog, and calls LeaveKeepingOthers for "yes". A std::exception
 * thrown while leaving ends as a notice and does not reach the caller.
 */
#include "calls/conference_row/leave_meeting.h"

#include <memory>
#include <string>

#include <wx/intl.h>

#include "brisolutils/log.h"
#include "brisolutils/log_channels.h"
#include "engine/call/iadhoc_conf_channel.h"
#include "ui/controls/message_dialog.h"
#include "ui/live_aid/live_aid_item.h"

namespace gui {

bool AsksBeforeLeaving(const mdl::adhocconf::IAdHocConfChannel& conference) {
  return conference.GetParticipantCount() > 2 && conference.HasCallChannel();
}

MessageDialog* AskToKeepMeeting(wxWindow* parent) {
  return new MessageDialog(parent, _("Hang up meeting?"),
                           _("Do you want to let the other participants\ncontinue to communicate after you hang up?"),
                           wxYES | wxNO, "wxART_QUESTION");
}

void LeaveKeepingOthers(mdl::adhocconf::IAdHocConfChannel& conference) {
  // Tested again here because the question is modeless: the conference may have lost its call
  // while the dialog stood open.
  if (!conference.HasCallChannel()) {
    PostMeetingNotice(_("Unable to move the meet").ToStdWstring());
    return;
  }
  try {
    // True keeps the meeting going for the others; the row passes false to end it.
    conference.Disconnect(true);
  } catch (const mdl::adhocconf::MeetingAddressInvalid&) {
    PostMeetingNotice(_("The meeting server address is invalid").ToStdWstring());
  } catch (const std::exception& e) {
    BLOG_DEBUG(brisol::log_channel::gui) << "A CATCH_ALL exception occurred: " << e.what();
    PostMeetingNotice(_("An error occurred during setup of the meet").ToStdWstring());
  }
}

void PostMeetingNotice(const std::wstring& text) {
  auto notice = std::make_unique<mdl::LiveAidItem>(mdl::LiveAidItem::MessageType, 0);
  notice->SetIcon(mdl::LiveAidItem::ExclamationIcon);
  notice->AddMember(text);
  mdl::LiveAidItem::LeaveOwnership(std::move(notice), mdl::LiveAidItem::LongLifetime);
}

}  // namespace gui
