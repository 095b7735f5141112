#pragma once

#include <vector>

#include "resip/mime.h"

namespace mdl {

// The content types the program reads and writes with body classes of its
// own, in the order of registration.
const std::vector<resip::Mime>& ProgramBodyTypes();

// Enters every body class of the program into the stack's content-type
// table (each class's `init`, which builds its factory on the first call
// only). Done from static initialisation, before the stack parses anything;
// later calls change nothing. Returns true.
bool RegisterBodyTypes();

}  // namespace mdl
