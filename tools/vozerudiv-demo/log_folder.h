#pragma once

#include <boost/filesystem/path.hpp>

namespace demo {

// Where the demonstration's rotating log is written: the user's state
// folder, as the program's.
boost::filesystem::path LogFolder();

}  // namespace demo
