#include "liveaid/live_aid_item.h"

#include <algorithm>

#include "liveaid/live_aid_manager.h"

namespace mdl {

LiveAidItem::LiveAidItem(int type, int closeMode) : type_(type), closeMode_(closeMode) {}

LiveAidItem::~LiveAidItem() {
  if (shown_) LiveAidManager::Get().Remove(this);
}

ILiveAidItemMember& LiveAidItem::AddMember(const std::wstring& text) {
  members_.push_back(std::make_unique<Member>());
  members_.back()->text = text;
  return *members_.back();
}

ILiveAidItemMember& LiveAidItem::AddButton(const std::wstring& image, const std::wstring& text) {
  auto& member = static_cast<Member&>(AddMember(text));
  member.image = image;
  return member;
}

void LiveAidItem::ClearMembers() { members_.clear(); }

void LiveAidItem::SetIcon(int kind) { icon_ = kind; }

void LiveAidItem::Show() {
  ++showCount_;
  if (shown_) {
    // Shown again: the area announces it anew, as a new entry.
    LiveAidManager::Get().Remove(this);
  }
  shown_ = true;
  LiveAidManager::Get().Add(this);
}

void LiveAidItem::Hide() {
  if (!shown_) return;
  shown_ = false;
  LiveAidManager::Get().Remove(this);
}

void LiveAidItem::LeaveOwnership(std::unique_ptr<LiveAidItem> item, int lifetime) {
  if (!item) return;
  const int ms = lifetime == ErrorLifetime ? 30000 : lifetime == LongLifetime ? 1800000 : lifetime;
  if (!item->shown_) item->Show();
  LiveAidManager::Get().Adopt(std::move(item), ms);
}

std::wstring LiveAidItem::GetText() const {
  std::wstring text;
  for (const auto& member : members_) {
    if (member->image.empty() && !member->clicked.HasConnections()) {
      text += member->text;
    } else {
      text += L"[" + (member->text.empty() ? member->image : member->text) + L"]";
    }
  }
  return text;
}

LiveAidItem::Member* LiveAidItem::FindMember(const std::wstring& text) const {
  const auto found =
      std::find_if(members_.begin(), members_.end(), [&](const auto& member) { return member->text == text; });
  return found == members_.end() ? nullptr : found->get();
}

}  // namespace mdl
