#pragma once

#include <string>

#include <boost/shared_ptr.hpp>
#include <wx/menuitem.h>

#include "engine/call/ilocal_call_channel.h"

namespace mdl {
namespace adhocconf {
class IAdHocConfChannel;
}
}  // namespace mdl

namespace gui {

// Tray menu entries that carry the call they act on, so the call lives as
// long as the menu that offers it. Drawn as every other entry.
class CallMenuItem : public wxMenuItem {
 public:
  CallMenuItem() = default;
  CallMenuItem(wxMenu* parent, int id, const std::wstring& text, mdl::ILocalCallChannel::Ptr channel);
  mdl::ILocalCallChannel::Ptr GetChannel() const { return channel_; }

 private:
  mdl::ILocalCallChannel::Ptr channel_;
};

// "Answer Call".
class AnswerCallMenuItem : public CallMenuItem {
 public:
  using CallMenuItem::CallMenuItem;

 private:
  wxDECLARE_DYNAMIC_CLASS(AnswerCallMenuItem);
};

// "Decline" for a ringing call, "Hangup" for another one.
class HangupMenuItem : public CallMenuItem {
 public:
  using CallMenuItem::CallMenuItem;

 private:
  wxDECLARE_DYNAMIC_CLASS(HangupMenuItem);
};

// "Hang up meeting" for the user's own call into the ad-hoc conference.
class HangupConfMenuItem : public wxMenuItem {
 public:
  HangupConfMenuItem() = default;
  HangupConfMenuItem(wxMenu* parent, int id, const std::wstring& text,
                     boost::shared_ptr<mdl::adhocconf::IAdHocConfChannel> conference);
  boost::shared_ptr<mdl::adhocconf::IAdHocConfChannel> GetChannel() const { return conference_; }

 private:
  boost::shared_ptr<mdl::adhocconf::IAdHocConfChannel> conference_;
  wxDECLARE_DYNAMIC_CLASS(HangupConfMenuItem);
};

}  // namespace gui
