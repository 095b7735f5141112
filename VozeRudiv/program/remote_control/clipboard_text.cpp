#include "program/remote_control/clipboard_text.h"

#include <wx/clipbrd.h>
#include <wx/dataobj.h>

namespace gui {

bool CopyTextToClipboard(const std::wstring& text) {
  {
    wxClipboardLocker clipboard;
    if (!clipboard) return false;
    if (!wxTheClipboard->SetData(new wxTextDataObject(text))) return false;
  }
  // Without a clipboard manager this fails and the text lasts as long as
  // the program: still on the clipboard.
  wxTheClipboard->Flush();
  wxClipboardLocker clipboard;
  if (!clipboard || !wxTheClipboard->IsSupported(wxDF_UNICODETEXT)) return false;
  wxTextDataObject held;
  return wxTheClipboard->GetData(held) && held.GetText().ToStdWstring() == text;
}

}  // namespace gui
