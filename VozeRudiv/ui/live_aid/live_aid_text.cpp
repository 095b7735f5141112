/*
 * Fills the notice before giving it away; after the hand-over nothing here holds it, so callers
 * cannot change or withdraw it.
 */
#include "ui/live_aid/live_aid_text.h"

#include <memory>

#include "ui/live_aid/live_aid_item.h"

namespace gui {

void ShowLiveAidText(const std::wstring& text) {
  auto item = std::make_unique<mdl::LiveAidItem>(mdl::LiveAidItem::MessageType, 0);
  item->SetIcon(mdl::LiveAidItem::ExclamationIcon);
  item->AddMember(text);
  mdl::LiveAidItem::LeaveOwnership(std::move(item), mdl::LiveAidItem::ShortLifetime);
}

}  // namespace gui
