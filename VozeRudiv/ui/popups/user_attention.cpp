/*
 * Turns a window's urgency hint on and off behind a flag that both calls check first, so the hint
 * is touched only when the state changes: two starts and one stop leave it cleared.
 */
#include "ui/popups/user_attention.h"

#include <wx/toplevel.h>

#include "brisolutils/log.h"
#include "brisolutils/log_channels.h"
#include "ui/base/urgency_hint.h"

namespace gui {

UserAttention::UserAttention(wxTopLevelWindow& window) : window_(window) {}

void UserAttention::StartRequestUserAttention(int) {
  BLOG_DEBUG(brisol::log_channel::gui) << L"Start request User Attention";
  if (requesting_) return;
  requesting_ = true;
  // Until cleared (the toolkit's critical request sets the same hint).
  SetUrgencyHint(window_, true);
}

void UserAttention::StopRequestUserAttention() {
  BLOG_DEBUG(brisol::log_channel::gui) << L"Stop request User Attention";
  if (!requesting_) return;
  requesting_ = false;
  SetUrgencyHint(window_, false);
}

}  // namespace gui
