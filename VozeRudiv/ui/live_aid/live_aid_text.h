#pragma once

#include <string>

#include <boost/format.hpp>
#include <wx/intl.h>
#include <wx/string.h>

namespace gui {

// A notice's text through the translation catalogue.
inline std::wstring NoticeText(const char* text) { return wxGetTranslation(text).ToStdWstring(); }

// A translated format filled afterwards; a translation with other
// placeholders leaves the untranslated text filled.
template <typename... Args>
std::wstring NoticeFormat(const char* text, const Args&... args) {
  try {
    boost::wformat format(NoticeText(text));
    (format % ... % args);
    return format.str();
  } catch (const boost::io::format_error&) {
    boost::wformat format(wxString(text).ToStdWstring());
    (format % ... % args);
    return format.str();
  }
}

// Posts a one-line closable notice with the warning icon; the live aid
// manager owns it and removes it after 30 seconds.
void ShowLiveAidText(const std::wstring& text);

}  // namespace gui
