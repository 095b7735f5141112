/*
 * Maps the toolkit's log levels onto the program's own and puts "wx: " before each text, so its
 * origin still shows in a shared channel.
 */
#include "program/app/log_to_boost.h"

#include "brisolutils/log.h"

namespace gui {

void LogToBoost::DoLogTextAtLevel(wxLogLevel level, const wxString& text) {
  const std::wstring message = L"wx: " + text.ToStdWstring();
  switch (level) {
    case wxLOG_FatalError:
    case wxLOG_Error:
      BLOG_ERROR(brisol::log_channel::general) << message;
      break;
    case wxLOG_Warning:
      BLOG_WARNING(brisol::log_channel::general) << message;
      break;
    case wxLOG_Debug:
    case wxLOG_Trace:
      BLOG_DEBUG(brisol::log_channel::general) << message;
      break;
    // Levels without a case above, such as wxLOG_Message and wxLOG_Status, become info.
    default:
      BLOG_INFO(brisol::log_channel::general) << message;
      break;
  }
}

}  // namespace gui
