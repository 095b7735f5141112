#pragma once

#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

namespace mdl {
namespace labels {

// One kind under which a personal contact's number is filed: the fixed value
// stored with the number ("WORK_FAX") and its name in the user's language.
class IPhoneLabel {
 public:
  virtual ~IPhoneLabel() = default;

  virtual std::wstring GetValue() const = 0;
  virtual std::wstring GetLabel() const = 0;
};

typedef std::vector<boost::shared_ptr<IPhoneLabel>> PhoneLabels;

}  // namespace labels
}  // namespace mdl
