#pragma once

#include <boost/any.hpp>
#include <boost/noncopyable.hpp>
#include <boost/shared_ptr.hpp>

#include <string>

namespace mdl {

// A named event posted through the notification centre. Every listener gets the
// same shared object and picks the notifications it wants by name.
class NotificationBase : private boost::noncopyable {
 public:
  // The payload is taken by value: one moved in is not copied.
  explicit NotificationBase(const std::wstring& name, boost::any payload = boost::any());
  virtual ~NotificationBase();

  virtual std::wstring GetName() const;
  // Empty when the notification carries no data.
  virtual boost::any GetData() const;

 private:
  const std::wstring name_;
  const boost::any payload_;
};

typedef boost::shared_ptr<NotificationBase> NotificationPtr;

}  // namespace mdl
