#include "program/remote_control/clipboard_text.h"

#include <string>

#include <gtest/gtest.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>

#include "brisolutils/text_conversions.h"

namespace {

std::wstring Pasted() {
  wxClipboardLocker clipboard;
  if (!clipboard) return L"<no clipboard>";
  wxTextDataObject data;
  if (!wxTheClipboard->GetData(data)) return L"<no text>";
  return data.GetText().ToStdWstring();
}

// What a page's "copy" request puts there is what a paste brings, whatever
// the text holds; a later copy replaces the earlier one.
TEST(ClipboardText, WhatIsCopiedIsWhatIsPasted) {
  for (const std::wstring text : {std::wstring(L"sip:alice@example.org"), std::wstring(L"R\u00e4ksm\u00f6rg\u00e5s \U0001F600"),
                                  std::wstring(L"two\nlines\twith a tab")}) {
    SCOPED_TRACE(brisol::WideToUtf8(text));
    EXPECT_TRUE(gui::CopyTextToClipboard(text));
    EXPECT_EQ(Pasted(), text);
  }
}

}  // namespace
