/*
 * Gives a text control whole repaints, link opening and key propagation by wrapping it in a
 * template over its base class. A link event goes to OnUrl, which cuts the address out of the text
 * by its range and hands it to LinkToOpen. That function alone decides what may reach the browser,
 * and an empty result means nothing is launched. The pushed propagation handler lives exactly as
 * long as the control.
 */
#include "ui/controls/text_ctrl.h"

#include <algorithm>
#include <cwchar>
#include <cwctype>

#include <wx/utils.h>

#include "brisolutils/log.h"
#include "ui/controls/propagation_handler.h"

namespace brisol {

namespace {

// Only the text is lowered, so the prefix must be given in lower case. The size test comes first
// because std::equal reads as many characters from text as prefix has.
bool StartsWithNoCase(const std::wstring& text, const std::wstring& prefix) {
  return text.size() >= prefix.size() &&
         std::equal(prefix.begin(), prefix.end(), text.begin(),
                    [](wchar_t a, wchar_t b) { return a == static_cast<wchar_t>(std::towlower(b)); });
}

}  // namespace

std::wstring LinkToOpen(const std::wstring& linkText) {
  std::wstring link = linkText;
  while (!link.empty() && std::iswspace(link.back())) link.pop_back();
  for (const wchar_t* scheme : {L"http://", L"https://", L"mailto:"}) {
    if (StartsWithNoCase(link, scheme) && link.size() > std::wcslen(scheme)) return link;
  }
  if (StartsWithNoCase(link, L"www.") && link.size() > 4) return L"http://" + link;
  return std::wstring();
}

template <class Control>
TextCtrl<Control>::TextCtrl(wxWindow* parent, wxWindowID id, const wxString& value, const wxPoint& pos,
                            const wxSize& size, long style, const wxValidator& validator, const wxString& name)
    : Control(parent, id, value, pos, size, style, validator, name) {
  this->Bind(wxEVT_SIZE, &TextCtrl::OnSize, this);
  this->Bind(wxEVT_TEXT_URL, &TextCtrl::OnUrl, this);
  this->Bind(wxEVT_CONTEXT_MENU, &TextCtrl::OnContextMenu, this);
  this->PushEventHandler(new PropagationHandler(PropagationHandler::PropagateKeys));
}

template <class Control>
TextCtrl<Control>::~TextCtrl() {
  // Passing true deletes the handler pushed in the constructor. wxWidgets expects a window to have
  // no pushed handlers left when its base is destroyed.
  this->PopEventHandler(true);
}

template <class Control>
void TextCtrl<Control>::OnSize(wxSizeEvent& event) {
  this->Refresh(true);
  event.Skip();
}

template <class Control>
void TextCtrl<Control>::OnUrl(wxTextUrlEvent& event) {
  // Parents see every link event as well.
  event.Skip();
  // The toolkit sends this event for mouse moves and presses over a link too; without this test
  // one click would open it repeatedly.
  if (event.GetMouseEvent().GetEventType() != wxEVT_LEFT_UP) return;
  const std::wstring text = this->GetRange(event.GetURLStart(), event.GetURLEnd()).ToStdWstring();
  const std::wstring link = LinkToOpen(text);
  if (link.empty()) {
    BLOG_INFO(brisol::log_channel::userinteraction) << L"Link not opened (not a web or mail address)";
    return;
  }
  BLOG_INFO(brisol::log_channel::userinteraction) << L"Open link";
  wxBusyCursor busy;
  wxLaunchDefaultBrowser(link);
}

template <class Control>
void TextCtrl<Control>::OnContextMenu(wxContextMenuEvent& event) {
  // The toolkit's own menu (rich text formatting, input methods) included.
  if (event.GetEventObject() == this) return;
  event.Skip();
}

// The member definitions are visible only here, so another base class needs its own instantiation
// line, matched by an extern one in the header.
template class TextCtrl<wxTextCtrl>;

}  // namespace brisol
