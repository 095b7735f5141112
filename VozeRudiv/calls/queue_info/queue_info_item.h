#pragma once

#include <memory>
#include <string>

#include <boost/date_time/posix_time/posix_time_types.hpp>
#include <boost/shared_ptr.hpp>
#include <wx/panel.h>

#include "engine/queue/iqueue_manager.h"
#include "engine/remote_settings/iremote_settings_manager.h"

class wxBoxSizer;
class wxCommandEvent;
class wxToggleButton;

namespace mdl {
class IOneShotTimer;
}  // namespace mdl

namespace gui {

struct QueueInfoServices;

// One queue of the agent: a toggle button that reads "Sales [2 1/3  00:01:05]"
// (calls waiting, free / logged-in agents, the longest wait), pressed while
// the agent is logged in; a click logs in or out through the server. The
// button follows the queue's reports, never the click alone.
class QueueInfoItem : public wxPanel {
 public:
  static constexpr unsigned kRefreshMs = 1000;
  // A log-in or -out the server took but no report followed: the
  // connection to the service node is started again.
  static constexpr unsigned kMissingUpdateMs = 6000;

  QueueInfoItem(wxWindow* parent, const QueueInfoServices& services, const mdl::QueueInfo& queue,
                boost::posix_time::time_duration offset);
  ~QueueInfoItem() override;

  const std::wstring& GetId() const { return queue_.id; }
  void OnUpdated(const mdl::QueueInfo& queue, boost::posix_time::time_duration offset);
  void UpdateGUI();
  wxToggleButton* GetButton() const { return button_; }
  bool IsClosedShown() const;

 private:
  void OnStatusBtn(wxCommandEvent& event);
  void SendLogin();
  void OnHttpSuccess(long code);
  void OnHttpFailure(int result, long code);
  void DoHandleMissingUpdate();
  // Keeps the once-a-second refresh running while a wait is shown, and only then.
  void FollowClock(bool waitShown);
  // Logs where the button is on the screen when that changed.
  void LogSpot();

  const QueueInfoServices& services_;
  mdl::QueueInfo queue_;
  boost::posix_time::time_duration offset_;
  wxToggleButton* button_ = nullptr;
  wxBoxSizer* itemSizer_ = nullptr;
  wxBoxSizer* closedSizer_ = nullptr;
  wxBoxSizer* lineSizer_ = nullptr;
  std::wstring toolTip_;
  // The last spot line written (see UpdateGUI).
  std::wstring loggedSpot_;
  std::unique_ptr<mdl::IOneShotTimer> refresh_;
  mdl::IRemoteSettingsManager::SettingsChangedSignal::Connection settingsChanged_;
  std::unique_ptr<mdl::IOneShotTimer> missingUpdate_;
  struct Request;
  std::unique_ptr<Request> request_;
};

}  // namespace gui
