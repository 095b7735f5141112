#pragma once
// A SUBSCRIBE dialog the test drives by hand: the usages over it send
// nothing; what they ask of it goes into a log.

#include <memory>
#include <string>
#include <vector>

#include "engine/subscription/isubscription.h"
#include "resip/contents.h"
#include "resip/uri.h"

namespace subscriptiontest {

class FakeSubscription : public mdl::ISubscription {
 public:
  FakeSubscription(mdl::SubscriptionUac& uac, std::vector<std::string>& log,
                   const char* uri = "sip:alice@example.com:5061")
      : uac_(uac), log_(log), uri_(resip::Data(uri)) {}
  void Stop() override { log_.push_back("stop"); }
  void ForceStop() override { log_.push_back("force-stop"); }
  StoppedSignal::Connection ConnectOnStopped(const StoppedSlot& slot) override { return stopped.Connect(slot); }
  UpdatedSignal::Connection ConnectOnUpdated(const UpdatedSignal::Slot& slot) override { return updated.Connect(slot); }
  TerminatedSignal::Connection ConnectOnTerminated(const TerminatedSignal::Slot& slot) override {
    return terminated.Connect(slot);
  }
  bool RequestRefresh() override {
    log_.push_back(refreshes ? "refresh" : "no refresh");
    return refreshes;
  }
  bool IsRefreshPending() const override { return false; }
  bool IsHandleValid() const override { return true; }
  void SetContents(const resip::Contents* contents) override {
    contents_ = contents ? contents->clone() : nullptr;
    log_.push_back(contents ? "contents " + contents->getBodyData().str() : "no contents");
  }
  const resip::Contents* GetContents() const override { return contents_.get(); }
  resip::SharedPtr<resip::UserProfile> GetUserProfile() const override { return nullptr; }
  const resip::Uri& GetResourceUri() const override { return uri_; }
  mdl::SubscriptionUac& GetSubscriptionUac() const override { return uac_; }

  // False: the dialog takes no refresh now (the server has not answered
  // the SUBSCRIBE yet, or a refresh is on its way).
  bool refreshes = true;
  UpdatedSignal updated;
  TerminatedSignal terminated;
  StoppedSignal stopped;

 private:
  mdl::SubscriptionUac& uac_;
  std::vector<std::string>& log_;
  resip::Uri uri_;
  std::unique_ptr<resip::Contents> contents_;
};

}  // namespace subscriptiontest
