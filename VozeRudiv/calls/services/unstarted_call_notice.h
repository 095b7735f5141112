#pragma once

#include <memory>
#include <set>
#include <string>

#include "engine/call/ilocal_call_manager.h"

namespace mdl {
class ILiveAidManager;
class LiveAidItem;
}  // namespace mdl

namespace gui {

// Tells the user why a call placed while other calls were up did not
// start (those calls would not go on hold), and offers to end them and
// place the call after all, or to keep them. One notice at a time: a newer
// one takes the place of the last. GUI thread.
class UnstartedCallNotice {
 public:
  UnstartedCallNotice(mdl::ILocalCallManager& calls, std::weak_ptr<mdl::ILiveAidManager> liveAid);
  ~UnstartedCallNotice();
  UnstartedCallNotice(const UnstartedCallNotice&) = delete;
  UnstartedCallNotice& operator=(const UnstartedCallNotice&) = delete;

  // The notice's text (without its actions), as shown.
  static std::wstring Text(const std::wstring& called, const std::vector<std::wstring>& unheld);

 private:
  void OnNotStarted(const mdl::ILocalCallChannel::Ptr& call, const std::vector<mdl::ILocalCallChannel::Ptr>& unheld);
  void EndThemAndCall();
  void OnRemoved(const mdl::ILocalCallChannel::Ptr& call);
  void PlaceWhenAllGone();

  mdl::ILocalCallManager& calls_;
  std::weak_ptr<mdl::ILiveAidManager> liveAid_;
  std::unique_ptr<mdl::LiveAidItem> notice_;
  // What the notice's "end" would act on: the call that did not start
  // (whose party is called) and the ids of the calls that must be gone first.
  mdl::ILocalCallChannel::Ptr unstarted_;
  std::set<std::wstring> blocking_;
  // Set once the user chose to end them: the call goes out when the last
  // one has gone.
  bool placing_ = false;
  mdl::ILocalCallManager::NotStartedSignal::Connection notStarted_;
  mdl::ILocalCallChannel::ChannelSignal::Connection removed_;
};

}  // namespace gui
