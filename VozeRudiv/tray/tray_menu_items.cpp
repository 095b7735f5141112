/*
 * Builds tray menu items that keep the channel of their call, and registers two item classes with
 * wxWidgets' run-time type information.
 */
#include "tray/tray_menu_items.h"

namespace gui {

CallMenuItem::CallMenuItem(wxMenu* parent, int id, const std::wstring& text, mdl::ILocalCallChannel::Ptr channel)
    : wxMenuItem(parent, id, text, wxEmptyString, wxITEM_NORMAL, nullptr), channel_(std::move(channel)) {}

wxIMPLEMENT_DYNAMIC_CLASS(AnswerCallMenuItem, wxMenuItem);
wxIMPLEMENT_DYNAMIC_CLASS(HangupMenuItem, wxMenuItem);

}  // namespace gui
