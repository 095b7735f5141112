#pragma once
// A resource of a resource list (RFC 4662) and its instances, as the
// presence list subscription keeps them.

#include <map>
#include <optional>
#include <string>

#include "resip/uri.h"
#include "sip_manager/bodies/optional_copy.h"

namespace mdl {

class RlmiInstance {
 public:
  enum State { active = 0, pending = 1, terminated = 2 };

  RlmiInstance(std::wstring id, State state) : id_(std::move(id)), state_(state) {}

  const std::wstring& GetId() const { return id_; }
  State GetState() const { return state_; }
  bool GetReason(std::wstring& out) const { return CopyIfPresent(reason_, out); }
  void SetReason(const std::wstring& reason) { reason_ = reason; }
  bool GetCid(std::wstring& out) const { return CopyIfPresent(cid_, out); }
  void SetCid(const std::wstring& cid) { cid_ = cid; }

 private:
  std::wstring id_;
  State state_;
  std::optional<std::wstring> reason_;
  std::optional<std::wstring> cid_;
};

class RlmiResource {
 public:
  using Instances = std::map<std::wstring, RlmiInstance>;

  explicit RlmiResource(const resip::Uri& uri) : uri_(uri) {}

  const resip::Uri& GetUri() const { return uri_; }
  bool GetName(std::wstring& out) const { return CopyIfPresent(name_, out); }
  void SetName(const std::wstring& name) { name_ = name; }
  const Instances& GetInstances() const { return instances_; }
  // An instance whose id is already present keeps the earlier one.
  void AddInstance(const RlmiInstance& instance) { instances_.emplace(instance.GetId(), instance); }

 private:
  resip::Uri uri_;
  std::optional<std::wstring> name_;
  Instances instances_;
};

}  // namespace mdl
