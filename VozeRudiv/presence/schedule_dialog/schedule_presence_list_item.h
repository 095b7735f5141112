#pragma once

#include <functional>
#include <string>

#include <boost/date_time/posix_time/ptime.hpp>
#include <boost/shared_ptr.hpp>

#include "engine/presence/presence_document.h"
#include "ui/lists/contact_list_item_base.h"

class wxStaticBitmap;
class wxStaticText;

namespace mdl {
class IRemoteSettings;
}

namespace gui {

// One day of one scheduled presence: its times on that day, its name,
// activity, role and note. `start` and `end` are the whole event's local
// times; the row shows the part from `rowStart` to `rowEnd`.
class SchedulePresenceListItem : public ContactListItemBase {
 public:
  static constexpr int kRowKind = 1;

  SchedulePresenceListItem(ListWindow* list, boost::shared_ptr<mdl::presence::Presence> event,
                           const boost::posix_time::ptime& rowStart, const boost::posix_time::ptime& rowEnd,
                           const boost::posix_time::ptime& start, const boost::posix_time::ptime& end,
                           const boost::shared_ptr<mdl::IRemoteSettings>& remote);

  const boost::shared_ptr<mdl::presence::Presence>& GetEvent() const { return event_; }
  const boost::posix_time::ptime& GetRowStart() const { return rowStart_; }
  const boost::posix_time::ptime& GetRowEnd() const { return rowEnd_; }

  int GetRowKind() const override { return kRowKind; }
  std::wstring GetRowText() const override { return L"-"; }

  // For tests: what the row reads.
  wxStaticText* GetTitleText() const { return title_; }
  std::wstring GetTimesText() const;
  wxStaticText* GetActivityText() const { return activity_; }
  wxStaticText* GetRoleText() const { return role_; }
  wxStaticText* GetNoteText() const { return note_; }

 private:
  void DoSetSelected(bool) override {}
  void DoSetExpanded(bool) override {}
  void CreateControls();
  void UpdateTexts(const boost::shared_ptr<mdl::IRemoteSettings>& remote);

  boost::shared_ptr<mdl::presence::Presence> event_;
  boost::posix_time::ptime rowStart_, rowEnd_, start_, end_;
  wxStaticText* times_[3] = {nullptr, nullptr, nullptr};
  wxStaticBitmap* pictures_[3] = {nullptr, nullptr, nullptr};
  wxStaticBitmap* activityPicture_ = nullptr;
  wxStaticText* title_ = nullptr;
  wxStaticText* activity_ = nullptr;
  wxStaticText* role_ = nullptr;
  wxStaticText* note_ = nullptr;
};

}  // namespace gui
