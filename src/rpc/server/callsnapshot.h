#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "rpc_idl/varko_remoting_types.h"

namespace mdl {
class ILocalCallManager;
}

namespace api {

// The user's calls under their ids and the state each was last reported in,
// kept by the GUI thread from the call manager's signals. A connection answers
// getCalls and getCallState from it without waiting for the GUI thread: the
// engine's objects are still touched there alone, and a client that polls
// the state of its calls costs the GUI thread nothing.
class CallSnapshot {
 public:
  // On the GUI thread: takes the calls there are and follows the manager from
  // then on. Made before any client's handler, its slots run before theirs,
  // so a client told of a change finds it here.
  explicit CallSnapshot(mdl::ILocalCallManager* calls);

  // In the manager's id order ("10" before "9").
  std::vector<std::string> ids() const;
  // Empty when the manager holds no call of that id.
  std::optional<varko::remoting::CallState> state(const std::string& id) const;

 private:
  struct Board {
    mutable std::mutex mutex;
    std::map<std::string, varko::remoting::CallState> states;
  };

  const std::shared_ptr<Board> board_;
  // Dropping them disconnects; the slots reach the board only while it lives.
  std::vector<boost::shared_ptr<void>> connections_;
};

}  // namespace api
