#pragma once

#include <boost/noncopyable.hpp>
#include <functional>
#include <memory>
#include <string>

#include "platform/ipower_monitor.h"

// What a source of the system's power events tells its monitor, on the GUI
// thread. The source may act on the event once the call returns (let the
// system go on to sleep, say), so the monitor's subscribers run inside it.
class IPowerEventSink {
 public:
  virtual ~IPowerEventSink() = default;

  virtual void OnSuspending() = 0;
  virtual void OnResumed() = 0;
  virtual void OnSessionEnding() = 0;
};

class IPowerEventSource {
 public:
  virtual ~IPowerEventSource() = default;
};

// Turns the system's power events into the engine's suspend, resume and
// query-end-session signals. A resume is signalled only after a suspend, so
// one sleep gives at most one resume.
class PowerMonitor : public IPowerMonitor, public IPowerEventSink, private boost::noncopyable {
 public:
  typedef std::function<std::unique_ptr<IPowerEventSource>(IPowerEventSink&)> SourceFactory;

  // Listens to systemd-logind on the system bus. Create on the GUI thread.
  static std::unique_ptr<IPowerMonitor> Create();
  // The same on the bus at the given D-Bus address.
  static std::unique_ptr<IPowerMonitor> Create(const std::string& busAddress);

  explicit PowerMonitor(const SourceFactory& makeSource);
  ~PowerMonitor() override;

  void OnSuspending() override;
  void OnResumed() override;
  void OnSessionEnding() override;

 private:
  void OnResume();

  bool isSuspended_ = false;
  // Last member: it goes first, so no event arrives at a half-destroyed monitor.
  std::unique_ptr<IPowerEventSource> source_;
};
