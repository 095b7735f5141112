#pragma once
// The two exchanges of the time zone manager with the server's contacts
// information API, and the documents they read. Private to the component.

#include <functional>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>
#include <boost/noncopyable.hpp>
#include <boost/shared_ptr.hpp>

#include "brisolutils/signal.h"
#include "engine/orvelapi/iapi_request.h"
#include "engine/timezone/itime_zone.h"

namespace mdl {

class IHttpRequest;

namespace orvelapi {
class IApiRequestQueue;
}

namespace timezone {

// The zones of a list, in the order the answer gave them.
struct TimeZoneDocument {
  virtual ~TimeZoneDocument() = default;
  std::vector<TimeZonePtr> zones;
};

struct OffsetWhenDocument {
  virtual ~OffsetWhenDocument() = default;
  int offset = 0;
};

// One GET of the API with the CONTACT ticket, read once its answer is in.
// It tells its result once, and then asks its owner to forget it (which
// destroys it): `done` runs last.
class RequestObject : private boost::noncopyable {
 public:
  typedef std::function<void(RequestObject*)> Done;

  virtual ~RequestObject();
  // Sends the exchange.
  void Start();

 protected:
  RequestObject(orvelapi::IApiRequestQueue& queue, const std::wstring& url, Done done);
  // Reads the answer's body into the document; false when it is not a
  // well-formed document.
  virtual bool Parse(const std::string& body) = 0;
  virtual void Tell(long status) = 0;

 private:
  void OnCompleted(long status, const boost::shared_ptr<IHttpRequest>& http);

  orvelapi::ApiRequestPtr request_;
  Done done_;
};

class TimeZonesRequest : public RequestObject {
 public:
  typedef Signal<void(long, boost::shared_ptr<TimeZoneDocument>)> ResultSignal;

  TimeZonesRequest(orvelapi::IApiRequestQueue& queue, const std::wstring& url, Done done)
      : RequestObject(queue, url, std::move(done)) {}
  ResultSignal::Connection Connect(const ResultSignal::Slot& slot) { return result_.Connect(slot); }
  bool Parse(const std::string& body) override;

 private:
  void Tell(long status) override { result_(status, document_); }

  const boost::shared_ptr<TimeZoneDocument> document_ = boost::make_shared<TimeZoneDocument>();
  ResultSignal result_;
};

class OffsetWhenRequest : public RequestObject {
 public:
  typedef Signal<void(long, long)> ResultSignal;

  OffsetWhenRequest(orvelapi::IApiRequestQueue& queue, const std::wstring& url, Done done)
      : RequestObject(queue, url, std::move(done)) {}
  ResultSignal::Connection Connect(const ResultSignal::Slot& slot) { return result_.Connect(slot); }
  bool Parse(const std::string& body) override;

 private:
  void Tell(long status) override { result_(status, document_.offset); }

  OffsetWhenDocument document_;
  ResultSignal result_;
};

}  // namespace timezone
}  // namespace mdl
