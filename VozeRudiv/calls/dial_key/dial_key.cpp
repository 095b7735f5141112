/*
 * Takes F8 for the whole desktop while the setting is 1 and dials the number found in the selected
 * text. Follow compares the setting with the key held and takes or releases it. Each press runs
 * OnPressed, which fetches the text, has NumberInSelection pick out a number, and passes it to the
 * dial service or tells the user there is none.
 */
#include "calls/dial_key/dial_key.h"

#include <cwctype>

#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/intl.h>

#include "brisolutils/log.h"
#include "brisolutils/log_channels.h"
#include "brisolutils/text_conversions.h"

namespace gui {

namespace {

constexpr std::size_t kReadAtMost = 1024;
constexpr std::size_t kMinDigits = 3;
constexpr std::size_t kMaxDigits = 32;

bool IsDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }
bool IsWordPart(wchar_t c) { return std::iswalpha(c) || c == L'@' || c == L'_'; }
bool IsSeparator(wchar_t c) {
  return c == L' ' || c == L'\u00a0' || c == L'-' || c == L'.' || c == L'/' || c == L'(' || c == L')';
}

std::wstring ClipboardText(bool primary) {
  wxClipboard* clipboard = wxTheClipboard;
  if (clipboard == nullptr) return std::wstring();
  clipboard->UsePrimarySelection(primary);
  std::wstring text;
  if (clipboard->Open()) {
    wxTextDataObject data;
    if (clipboard->IsSupported(wxDF_UNICODETEXT) && clipboard->GetData(data)) text = data.GetText().ToStdWstring();
    clipboard->Close();
  }
  // The mode belongs to the clipboard object the whole program shares, so it is set back even when
  // opening failed.
  clipboard->UsePrimarySelection(false);
  return text;
}

}  // namespace

std::wstring NumberInSelection(const std::wstring& selected) {
  const std::wstring text = selected.substr(0, kReadAtMost);
  std::size_t i = 0;
  while (i < text.size()) {
    // A run starts at a digit, or at a "+" or "(" just before one.
    const wchar_t c = text[i];
    // Covers "+49", "(030" and "+(49"; a lone "+" or bracket is skipped.
    const bool opens = (c == L'+' || c == L'(') && i + 1 < text.size() &&
                       (IsDigit(text[i + 1]) || (text[i + 1] == L'(' && i + 2 < text.size() && IsDigit(text[i + 2])));
    if (!IsDigit(c) && !opens) {
      ++i;
      continue;
    }
    const bool plus = c == L'+';
    const bool glued = i > 0 && IsWordPart(text[i - 1]);
    std::wstring digits;
    // Marks the end of the digits, not of the separators after them: "123abc" is rejected, "123
    // abc" gives 123.
    std::size_t afterLastDigit = i;
    // A "+" counts only before the first digit. "+49 (30) 1234-56" becomes +4930123456.
    for (; i < text.size() && (IsDigit(text[i]) || IsSeparator(text[i]) || (text[i] == L'+' && digits.empty())); ++i) {
      if (!IsDigit(text[i])) continue;
      digits += text[i];
      afterLastDigit = i + 1;
    }
    // Digits of a word or an address ("Room12", "bob@127.0.0.1") are no number.
    if (glued || (afterLastDigit < text.size() && IsWordPart(text[afterLastDigit]))) continue;
    // Too long a run ends the search, while one under three digits lets it go on to the next.
    if (digits.size() > kMaxDigits) return std::wstring();
    if (digits.size() >= kMinDigits) return (plus ? L"+" : L"") + digits;
  }
  return std::wstring();
}

std::wstring SelectedTextOnTheDesktop() {
  std::wstring text = ClipboardText(true);
  // The clipboard is tried whenever the selection holds no number, not just when it is empty.
  if (NumberInSelection(text).empty()) text = ClipboardText(false);
  return text;
}

DialKey::DialKey(DialKeyServices services) : services_(std::move(services)) {
  if (!services_.takeKey)
    services_.takeKey = [](std::function<void()> pressed, std::string* why) {
      return platform::TakeGlobalKey("F8", std::move(pressed), why);
    };
  // Connected first, then Follow applies the present value. Without settings the key is never
  // taken.
  if (services_.settings) changed_ = services_.settings->ConnectOnChanged(kSettingKey, [this] { Follow(); });
  Follow();
}

DialKey::~DialKey() = default;

void DialKey::Follow() {
  const bool wanted = services_.settings && services_.settings->GetInt(kSettingKey, 0) == 1;
  // Makes repeated change reports harmless. After a failed take nothing is held, so the next
  // report with the setting still at 1 tries again.
  if (wanted == IsHeld()) return;
  if (!wanted) {
    key_.reset();
    BLOG_INFO(brisol::log_channel::general) << L"F8 dialling off";
    return;
  }
  std::string why;
  key_ = services_.takeKey([this] { OnPressed(); }, &why);
  if (key_) {
    BLOG_INFO(brisol::log_channel::general) << L"F8 dialling on";
    return;
  }
  BLOG_WARNING(brisol::log_channel::general) << L"F8 dialling cannot be had: " << brisol::Utf8ToWide(why);
  if (services_.tell) services_.tell(_("F8 cannot dial: the key is not available to the program.").ToStdWstring());
}

void DialKey::OnPressed() {
  const std::wstring text = services_.selectedText ? services_.selectedText() : SelectedTextOnTheDesktop();
  const std::wstring number = NumberInSelection(text);
  BLOG_INFO(brisol::log_channel::userinteraction) << L"F8 pressed: "
                                                  << (number.empty() ? L"no number selected" : L"dialling " + number);
  if (number.empty()) {
    if (services_.tell) services_.tell(_("F8 dials the selected number: select a number first.").ToStdWstring());
    return;
  }
  if (services_.dial) services_.dial(number);
}

}  // namespace gui
