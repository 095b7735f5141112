#pragma once

#include <string>

#include <boost/shared_ptr.hpp>

class MessageDialog;
class wxWindow;

namespace mdl {
namespace adhocconf {
class IAdHocConfChannel;
}
}  // namespace mdl

namespace gui {

// Leaving the user's ad-hoc conference, from the conference row and from
// the tray. GUI thread.

// Whether the user is asked first: more than two participants are in and
// the conference has its own call.
bool AsksBeforeLeaving(const mdl::adhocconf::IAdHocConfChannel& conference);

// The modeless question "Hang up meeting?" over `parent` (may be null),
// shown; its ok signal is "let the others continue", its cancel signal "end
// the meeting". The dialog destroys itself once answered.
MessageDialog* AskToKeepMeeting(wxWindow* parent);

// The user leaves and the others talk on (the meeting moves to the meeting
// server); what cannot be done becomes a notice.
void LeaveKeepingOthers(mdl::adhocconf::IAdHocConfChannel& conference);

// A notice the user closes, gone by itself after a long while.
void PostMeetingNotice(const std::wstring& text);

}  // namespace gui
