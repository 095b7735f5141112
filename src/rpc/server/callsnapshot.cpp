/*
 * Keeps a table of call states that can be read without touching the engine's call objects. The
 * manager's signals write to the board through slots, and ids and state read copies from it. Both
 * sides take the board's mutex for each access.
 */
#include "rpc/server/callsnapshot.h"

#include "brisolutils/text_conversions.h"
#include "engine/call/ilocal_call_channel.h"
#include "engine/call/ilocal_call_manager.h"
#include "rpc/server/callservicehandler.h"

namespace api {

CallSnapshot::CallSnapshot(mdl::ILocalCallManager* calls) : board_(std::make_shared<Board>()) {
  if (!calls) return;
  using ChannelPtr = mdl::ILocalCallChannel::Ptr;
  // The slots hold the board weakly, so a signal that comes after the snapshot has gone finds
  // nothing to lock and returns.
  const std::weak_ptr<Board> weak = board_;
  const auto record = [weak](const ChannelPtr& channel) {
    const auto board = weak.lock();
    if (!board || !channel) return;
    const varko::remoting::CallState state = CallServiceHandler::toCallState(*channel);
    std::lock_guard<std::mutex> lock(board->mutex);
    board->states.insert_or_assign(brisol::Narrow(channel->GetId()), state);
  };
  // Connecting comes before the existing calls are read, so a call added in between is not missed.
  // One seen both ways just overwrites its own entry.
  connections_.push_back(calls->ConnectOnChannelAdded(record));
  connections_.push_back(calls->ConnectOnCallStateChanged(record));
  connections_.push_back(calls->ConnectOnChannelRemoved([weak](const ChannelPtr& channel) {
    const auto board = weak.lock();
    if (!board || !channel) return;
    std::lock_guard<std::mutex> lock(board->mutex);
    board->states.erase(brisol::Narrow(channel->GetId()));
  }));
  for (const ChannelPtr& channel : calls->GetChannels()) record(channel);
}

std::vector<std::string> CallSnapshot::ids() const {
  std::vector<std::string> ids;
  std::lock_guard<std::mutex> lock(board_->mutex);
  ids.reserve(board_->states.size());
  for (const auto& entry : board_->states) ids.push_back(entry.first);
  return ids;
}

std::optional<varko::remoting::CallState> CallSnapshot::state(const std::string& id) const {
  std::lock_guard<std::mutex> lock(board_->mutex);
  const auto found = board_->states.find(id);
  if (found == board_->states.end()) return std::nullopt;
  return found->second;
}

}  // namespace api
