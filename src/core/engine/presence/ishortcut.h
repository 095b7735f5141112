#pragma once

#include <string>

namespace mdl::presence {

// One presence shortcut: a named, ready-made presence the user applies with
// one click (an activity with its availability, how long it lasts, a call
// diversion and a picture).
class IShortcut {
 public:
  // How long the shortcut's presence lasts.
  enum DurationType : int { NoEndTime = 0, UntilNextWorkingDay = 1, Minutes = 2 };
  // Whether it diverts calls: not, to its own number, or without a number
  // of its own.
  enum DiversionMode : int { NoDiversion = 0, DiversionNumber = 1, DiversionWithoutNumber = 2 };
  // The longest name and diversion number kept, in characters.
  static constexpr std::size_t kMaxText = 64;

  virtual ~IShortcut() = default;

  virtual void SetId(const std::wstring& id) = 0;
  // Keep the first kMaxText characters.
  virtual void SetName(const std::wstring& name) = 0;
  virtual void SetActivityId(const std::wstring& id) = 0;
  virtual void SetAvailable(bool available) = 0;
  virtual void SetDurationType(int type) = 0;
  virtual void SetDurationMinutes(long minutes) = 0;
  virtual void SetOrder(int order) = 0;
  virtual void SetDiversionMode(int mode) = 0;
  virtual void SetDiversionPhoneNumber(const std::wstring& number) = 0;
  virtual void SetImageId(const std::wstring& id) = 0;

  virtual std::wstring GetId() const = 0;
  virtual std::wstring GetName() const = 0;
  virtual std::wstring GetActivityId() const = 0;
  virtual bool IsAvailable() const = 0;
  virtual int GetDurationType() const = 0;
  virtual long GetDurationMinutes() const = 0;
  virtual int GetOrder() const = 0;
  virtual int GetDiversionMode() const = 0;
  virtual std::wstring GetDiversionPhoneNumber() const = 0;
  virtual std::wstring GetImageId() const = 0;
};

}  // namespace mdl::presence
