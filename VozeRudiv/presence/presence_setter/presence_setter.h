#pragma once

#include <memory>
#include <string>

#include <boost/shared_ptr.hpp>
#include <boost/signals2/signal.hpp>

#include "engine/diversion/idiversion_manager.h"
#include "ui/base/activity_menu_services.h"

namespace mdl {
class IHttpRequest;
class ILiveAidManager;
class IUserAccount;
}  // namespace mdl

namespace gui {

// Changes one person's presence on the server (the user's own or a
// contact's the user may change): activity, availability, end, role and
// note, then, when asked, the user's activity diversion. One request at a
// time: a new one made while one is in flight goes once that one has
// ended (sent at once, the older could reach the server after it and undo
// it), and the one in flight's outcome is never told; of several made
// meanwhile only the newest goes. Failures become live aid notices; the
// done signal fires once per operation, whatever its outcome. GUI thread.
class PresenceSetter : public IPresenceSetter {
 public:
  // `notices` empty: the program's live aid manager.
  explicit PresenceSetter(mdl::IUserAccount& account, std::weak_ptr<mdl::ILiveAidManager> notices = {});
  ~PresenceSetter() override;

  void SetPresence(const ActivityContact& contact, const PresenceRequest& request) override;
  void SetDiversion(const boost::shared_ptr<mdl::diversion::IDiversionManager>& manager, const std::wstring& userId,
                    const std::wstring& domain) override;
  boost::signals2::connection ConnectOnDone(const std::function<void()>& slot) override { return done_.connect(slot); }

 private:
  bool HasFeature(const wchar_t* name) const;
  // Sends `http` (a PUT, else a POST of XML) now, or once the request in
  // flight has ended.
  void Send(std::unique_ptr<mdl::IHttpRequest> http, bool put);
  // The request in flight ended: whether its outcome counts (it is the
  // newest asked for); the one waiting, if any, goes now.
  bool Ended(unsigned long id);
  void OnHttpSuccess(long code);
  void OnHttpFailure(int transfer, long code);
  void OnDiversionStatus(mdl::diversion::RequestStatus status, const mdl::diversion::OperationResult& result);
  void Notify(const std::wstring& message, const std::wstring& detail);

  mdl::IUserAccount& account_;
  std::weak_ptr<mdl::ILiveAidManager> notices_;
  std::unique_ptr<mdl::IHttpRequest> request_;
  // Made while `request_` was in flight, and whether it is a PUT.
  std::unique_ptr<mdl::IHttpRequest> waiting_;
  bool waitingPut_ = false;
  // Kept past the callback it ended in.
  std::unique_ptr<mdl::IHttpRequest> ended_;
  // The newest request asked for; requests are numbered from 1.
  unsigned long newest_ = 0;
  boost::signals2::signal<void()> done_;
  std::wstring diversionNumber_;
  bool diversionPending_ = false;
  boost::shared_ptr<mdl::diversion::IDiversionManager> diversions_;
  mdl::diversion::IDiversionManager::StatusSignal::Connection diversionConnection_;
  std::wstring userId_;
  std::wstring domain_;
};

}  // namespace gui
