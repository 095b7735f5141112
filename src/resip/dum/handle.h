#pragma once

#include <type_traits>
#include <unordered_map>

#include "resip/dum/handle_exception.h"

namespace resip {

class HandleManager;

// An object that handles refer to: it registers itself with its manager for
// its life, so a handle can tell whether it still exists.
class Handled {
 public:
  using Id = unsigned long;
  explicit Handled(HandleManager& manager);
  virtual ~Handled();
  Handled(const Handled&) = delete;
  Handled& operator=(const Handled&) = delete;

 protected:
  HandleManager& mHam;
  const Id mId;

  template <class T>
  friend class Handle;
};

class HandleManager {
 public:
  HandleManager() = default;
  HandleManager(const HandleManager&) = delete;
  HandleManager& operator=(const HandleManager&) = delete;

  Handled* find(Handled::Id id) const;

 private:
  friend class Handled;
  Handled::Id add(Handled* handled);
  void remove(Handled::Id id);

  std::unordered_map<Handled::Id, Handled*> handled_;
  Handled::Id next_ = 1;
};

// A weak reference to a usage or dialog set: valid while its object lives;
// using an invalid one throws HandleException. Ids grow with creation, so
// they order handles by age.
template <class T>
class Handle {
 public:
  Handle() = default;
  explicit Handle(T& object) : manager_(&object.mHam), id_(object.mId) {}
  // A handle to a derived usage converts to one of its base.
  template <class U, class = std::enable_if_t<std::is_base_of_v<T, U>>>
  Handle(const Handle<U>& other) : manager_(other.manager_), id_(other.id_) {}

  bool isValid() const { return lookup() != nullptr; }
  T* get() const {
    T* object = lookup();
    if (!object) throw HandleException(__FILE__, __LINE__);
    return object;
  }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  Handled::Id getId() const { return id_; }

  friend bool operator==(const Handle& a, const Handle& b) { return a.id_ == b.id_; }
  friend bool operator!=(const Handle& a, const Handle& b) { return a.id_ != b.id_; }
  friend bool operator<(const Handle& a, const Handle& b) { return a.id_ < b.id_; }

 private:
  template <class U>
  friend class Handle;

  T* lookup() const {
    if (!manager_) return nullptr;
    return dynamic_cast<T*>(manager_->find(id_));
  }

  HandleManager* manager_ = nullptr;
  Handled::Id id_ = 0;
};

}  // namespace resip
