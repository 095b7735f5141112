#include "brisolutils/uuid.h"

#include <boost/uuid/random_generator.hpp>
#include <boost/uuid/uuid_io.hpp>

namespace mdl {

std::wstring GenerateUuid() {
  // The generator draws from the operating system's entropy source; one per
  // thread keeps calls from different threads independent.
  thread_local boost::uuids::random_generator generator;
  return boost::uuids::to_wstring(generator());
}

}  // namespace mdl
