#pragma once
// What the HTTP tests share: a manager against the fake server, and a record
// of how each request ended.

#include <map>
#include <string>
#include <vector>

#include <boost/any.hpp>
#include <boost/make_shared.hpp>
#include <boost/signals2/connection.hpp>

#include "brisolutils/notification_base.h"
#include "brisolutils/notification_centre.h"
#include "brisolutils/text_conversions.h"
#include "engine/http/http_manager.h"
#include "engine/http/http_request.h"
#include "fixtures/fake_server/fake_server.h"
#include "support/glib_loop.h"
#include "support/temp_dir.h"

namespace httptest {

inline std::wstring Wide(const std::string& text) { return brisol::Utf8ToWide(text); }

// How a request ended, through its signals and its callbacks.
struct Outcome {
  int successes = 0;
  int failures = 0;
  int callbacks = 0;
  int curlCode = -1;
  long responseCode = -1;

  bool Done() const { return successes + failures > 0; }
  mdl::HttpRequestBase::SuccessCallback OnSuccess() {
    return [this](long code) {
      ++callbacks;
      responseCode = code;
    };
  }
  mdl::HttpRequestBase::FailureCallback OnFailure() {
    return [this](int curl, long code) {
      ++callbacks;
      curlCode = curl;
      responseCode = code;
    };
  }
};

// Every "HTTP_REQUEST_COMPLETED_EVENT" posted while it exists.
class CompletedEvents {
 public:
  CompletedEvents()
      : connection_(mdl::NotificationCentre::Instance()->Connect([this](const mdl::NotificationPtr& notification) {
          if (notification->GetName() == mdl::kHttpRequestCompletedEvent) {
            payloads_.push_back(boost::any_cast<std::map<std::wstring, boost::any>>(notification->GetData()));
          }
        })) {}

  const std::vector<std::map<std::wstring, boost::any>>& Payloads() const { return payloads_; }

 private:
  std::vector<std::map<std::wstring, boost::any>> payloads_;
  boost::signals2::scoped_connection connection_;
};

class HttpFixture {
 protected:
  explicit HttpFixture(mdl::CertStore* store = nullptr)
      : manager_(boost::make_shared<mdl::HttpManager>(store, "VozeRudiv-test/1.0")) {}

  // A request of the manager whose signals report to the outcome.
  mdl::HttpRequestPtr Watch(const mdl::HttpRequestPtr& request, Outcome& outcome) {
    connections_.push_back(request->ConnectOnSuccess([&outcome](long code) {
      ++outcome.successes;
      outcome.responseCode = code;
    }));
    failureConnections_.push_back(request->ConnectOnFailure([&outcome](int curl, long code) {
      ++outcome.failures;
      outcome.curlCode = curl;
      outcome.responseCode = code;
    }));
    return request;
  }
  mdl::HttpRequestPtr Request(const std::string& url, Outcome& outcome) {
    return Watch(manager_->CreateRequest(Wide(url)), outcome);
  }
  static bool Wait(const Outcome& outcome) {
    return testsupport::RunLoopUntil([&outcome] { return outcome.Done(); });
  }

  boost::shared_ptr<mdl::HttpManager> manager_;
  CompletedEvents completed_;
  std::vector<mdl::IHttpRequest::SuccessSignal::Connection> connections_;
  std::vector<mdl::IHttpRequest::FailureSignal::Connection> failureConnections_;
};

}  // namespace httptest
