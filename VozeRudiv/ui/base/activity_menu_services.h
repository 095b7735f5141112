#pragma once

#include <functional>
#include <memory>
#include <string>

#include <boost/date_time/posix_time/ptime.hpp>
#include <boost/shared_ptr.hpp>
#include <boost/signals2/signal.hpp>

namespace mdl {
class IPresentity;
class IRemoteSettings;
class ITimerSource;
namespace diversion {
class IDiversionManager;
class IDiversionMappingManager;
}  // namespace diversion
}  // namespace mdl

namespace gui {

// The contact whose presence an activity menu shows and sets.
struct ActivityContact {
  boost::shared_ptr<mdl::IPresentity> presentity;
  // "user@host" of a contact of the server's list; empty for other kinds.
  std::wstring remoteAddress;
  // The contact's picture as its record holds it (PNG, JPEG, ...); empty:
  // none known.
  std::string picture;
};

// One presence to send for a contact.
struct PresenceRequest {
  std::wstring activityId;
  int availability = 0;
  // ISO 8601 UTC, "untilnextworkingday" or empty.
  std::wstring endTime;
  std::wstring role;
  std::wstring note;
  bool setDiversion = false;
  std::wstring diversionNumber;
  bool forcePremappedDiversion = false;
};

// Sends a contact's presence to the server; its completion signal fires once
// for every request, successful or not, also for one it cannot send.
class IPresenceSetter {
 public:
  virtual ~IPresenceSetter() = default;
  virtual void SetPresence(const ActivityContact& contact, const PresenceRequest& request) = 0;
  virtual void SetDiversion(const boost::shared_ptr<mdl::diversion::IDiversionManager>& manager,
                            const std::wstring& userId, const std::wstring& domain) = 0;
  virtual boost::signals2::connection ConnectOnDone(const std::function<void()>& slot) = 0;
};

// What the custom activity dialog opens with.
struct CustomActivityRequest {
  std::wstring currentActivity;
  std::wstring diversionNumber;
  bool available = false;
  // 1 available, 2 do not disturb; 0: `available` when true, else the
  // activity's own.
  int availability = 0;
  // Local time: the dialog shows it as it is.
  boost::posix_time::ptime endTime;
  bool offerActivityDiversion = false;
  bool endTimeSet = false;
  boost::shared_ptr<mdl::diversion::IDiversionMappingManager> mappings;
  std::wstring userId;
  std::wstring domain;
};

// The user's answer: the activity by its place in the dialog's list.
struct CustomActivityAnswer {
  int activityIndex = 0;
  int availability = 0;
  // UTC.
  boost::posix_time::ptime endTime;
  bool setDiversion = false;
  std::wstring diversionNumber;
  bool untilNextWorkday = false;
  bool endTimeSet = false;
};

// An open custom activity dialog (modeless; it goes by itself).
class ICustomActivityDialog {
 public:
  virtual ~ICustomActivityDialog() = default;
  virtual boost::signals2::connection ConnectOnActivitySelected(
      const std::function<void(const CustomActivityAnswer&)>& slot) = 0;
  virtual boost::signals2::connection ConnectOnCancelled(const std::function<void()>& slot) = 0;
  // Brings the open dialog to the front.
  virtual void ShowAndRaise() {}
};

// What an activity menu works with. Empty functions and null pointers leave
// their part out.
struct ActivityMenuServices {
  // The configuration in force, read at each use.
  std::function<boost::shared_ptr<mdl::IRemoteSettings>()> remoteSettings;
  std::unique_ptr<IPresenceSetter> presenceSetter;
  // Opens the dialog; null when it cannot be opened.
  std::function<std::shared_ptr<ICustomActivityDialog>(const CustomActivityRequest&)> openCustomActivity;
  // Opens the scheduled-presence dialog with the four rights: future
  // presence writable, activity, role and note updates allowed.
  std::function<void(const ActivityContact&, bool, bool, bool, bool)> openFuturePresence;
  // The account's diversion services for the menu's own use; made once.
  std::function<boost::shared_ptr<mdl::diversion::IDiversionManager>()> makeDiversionManager;
  std::function<boost::shared_ptr<mdl::diversion::IDiversionMappingManager>()> makeDiversionMappingManager;
  std::wstring serverAddress;
  std::wstring contactTicket;
  mdl::ITimerSource* timers = nullptr;
};

}  // namespace gui
