#pragma once

#include <boost/noncopyable.hpp>

#include "brisolutils/signal.h"

namespace mdl {

// The outcome of one recording INFO ("Record: on" / "Record: off") a
// session sent: the caller keeps the handle and hears the result once.
class InfoTransactionHandle : private boost::noncopyable {
 public:
  enum RecordingRequestState {
    // 2: answered 2xx (status -1); 3: refused (its status, 0 without a response).
    Succeeded = 2,
    Failed = 3
  };
  using ResultSignal = Signal<void(RecordingRequestState, bool, int)>;

  InfoTransactionHandle(int cseq, bool on) : cseq_(cseq), on_(on) {}
  virtual ~InfoTransactionHandle() = default;

  ResultSignal::Connection ConnectOnResult(const ResultSignal::Slot& slot) { return result_.Connect(slot); }
  void FireResult(RecordingRequestState state, int status) { result_(state, on_, status); }

  int GetCSeq() const { return cseq_; }
  bool IsOn() const { return on_; }

 private:
  ResultSignal result_;
  const int cseq_;
  const bool on_;
};

}  // namespace mdl
