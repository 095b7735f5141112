#pragma once
// The program's own pictures in a test's look, so that screenshots look
// like the program. The including source defines VOZERUDIV_RESOURCES_SOURCE.

#include <string>

#include "test_look.h"

namespace testlook {

inline void LoadProgramPictures(TestLook& look) {
  look.SetAllFrom(std::string(VOZERUDIV_RESOURCES_SOURCE) + "/images");
}

}  // namespace testlook
