#pragma once

#include <memory>
#include <string>
#include <vector>

#include <wx/datetime.h>

#include "brisolutils/signal.h"

namespace mdl {

class ILiveAidItemMember;

// What a row of the live aid list reads of its notice.
class ILiveAidItem {
 public:
  // Also the row order of the list: normal notices first, state notices last.
  enum ItemType { NormalType = 0, MessageType = 1, ActivityType = 2, StateType = 3 };
  typedef Signal<void()> ChangedSignal;
  typedef Signal<void()> TerminatedSignal;
  typedef std::vector<std::unique_ptr<ILiveAidItemMember>> Members;

  virtual ~ILiveAidItem() = default;
  virtual int GetType() const = 0;
  virtual int GetIcon() const = 0;
  virtual wxDateTime GetTimeStamp() const = 0;
  virtual std::wstring GetTimeStampText() const = 0;
  virtual const Members& GetMembers() const = 0;
  virtual bool IsClosable() const = 0;
  virtual void Close() = 0;
  virtual ChangedSignal::Connection ConnectOnChanged(const ChangedSignal::Slot& slot) = 0;
  virtual TerminatedSignal::Connection ConnectOnTerminated(const TerminatedSignal::Slot& slot) = 0;
};

}  // namespace mdl
