/*
 * Logs a history notice and passes it to the live aid panel as an item, with an exclamation icon
 * and a more-info text when there is a detail.
 */
#include "history/history_notice.h"

#include <memory>

#include "brisolutils/log.h"
#include "brisolutils/log_channels.h"
#include "ui/live_aid/live_aid_item.h"

namespace gui {

void PostHistoryNotice(const std::wstring& text, const std::wstring& detail) {
  BLOG_INFO(brisol::log_channel::eventhandler) << L"History notice: " << text << (detail.empty() ? L"" : L": ")
                                               << detail;
  auto item = std::make_unique<mdl::LiveAidItem>(mdl::LiveAidItem::MessageType, 0);
  item->AddMember(text);
  if (!detail.empty()) {
    item->SetIcon(mdl::LiveAidItem::ExclamationIcon);
    item->SetMoreInfoUrl(detail);
  }
  // Ownership leaves here, so nothing may use item afterwards.
  mdl::LiveAidItem::LeaveOwnership(std::move(item), mdl::LiveAidItem::ShortLifetime);
}

}  // namespace gui
