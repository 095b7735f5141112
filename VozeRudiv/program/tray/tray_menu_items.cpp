#include "program/tray/tray_menu_items.h"

#include "engine/call/iadhoc_conf_channel.h"

namespace gui {

CallMenuItem::CallMenuItem(wxMenu* parent, int id, const std::wstring& text, mdl::ILocalCallChannel::Ptr channel)
    : wxMenuItem(parent, id, text, wxEmptyString, wxITEM_NORMAL, nullptr), channel_(std::move(channel)) {}

HangupConfMenuItem::HangupConfMenuItem(wxMenu* parent, int id, const std::wstring& text,
                                       boost::shared_ptr<mdl::adhocconf::IAdHocConfChannel> conference)
    : wxMenuItem(parent, id, text, wxEmptyString, wxITEM_NORMAL, nullptr), conference_(std::move(conference)) {}

wxIMPLEMENT_DYNAMIC_CLASS(AnswerCallMenuItem, wxMenuItem);
wxIMPLEMENT_DYNAMIC_CLASS(HangupMenuItem, wxMenuItem);
wxIMPLEMENT_DYNAMIC_CLASS(HangupConfMenuItem, wxMenuItem);

}  // namespace gui
