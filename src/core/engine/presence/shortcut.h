#pragma once

#include <boost/shared_ptr.hpp>

#include "engine/presence/ishortcut.h"

namespace mdl::presence {

// A presence shortcut as a plain value: a new one has a fresh UUID for its
// id and every other member empty, false or 0. The setters check nothing
// but the length of the two texts.
class Shortcut : public IShortcut {
 public:
  Shortcut();

  void SetId(const std::wstring& id) override { id_ = id; }
  void SetName(const std::wstring& name) override { name_ = name.substr(0, kMaxText); }
  void SetActivityId(const std::wstring& id) override { activityId_ = id; }
  void SetAvailable(bool available) override { available_ = available; }
  void SetDurationType(int type) override { durationType_ = type; }
  void SetDurationMinutes(long minutes) override { durationMinutes_ = minutes; }
  void SetOrder(int order) override { order_ = order; }
  void SetDiversionMode(int mode) override { diversionMode_ = mode; }
  void SetDiversionPhoneNumber(const std::wstring& number) override { diversionNumber_ = number.substr(0, kMaxText); }
  void SetImageId(const std::wstring& id) override { imageId_ = id; }

  std::wstring GetId() const override { return id_; }
  std::wstring GetName() const override { return name_; }
  std::wstring GetActivityId() const override { return activityId_; }
  bool IsAvailable() const override { return available_; }
  int GetDurationType() const override { return durationType_; }
  long GetDurationMinutes() const override { return durationMinutes_; }
  int GetOrder() const override { return order_; }
  int GetDiversionMode() const override { return diversionMode_; }
  std::wstring GetDiversionPhoneNumber() const override { return diversionNumber_; }
  std::wstring GetImageId() const override { return imageId_; }

 private:
  std::wstring id_;
  std::wstring name_;
  std::wstring activityId_;
  bool available_ = false;
  int durationType_ = NoEndTime;
  long durationMinutes_ = 0;
  int order_ = 0;
  int diversionMode_ = NoDiversion;
  std::wstring diversionNumber_;
  std::wstring imageId_;
};

// A new shortcut for the user to fill (the presence shortcut dialog's).
boost::shared_ptr<IShortcut> CreateShortcut();

}  // namespace mdl::presence
