#include "headset/program_libraries.h"

#include "platform/hid/headset_libraries.h"

namespace headset {

mdl::HeadsetLibraries ProgramHeadsetLibraries() {
  mdl::HeadsetLibraries libraries;
  libraries.jabra = [] { return hid::CreateHidJabraLibrary(); };
  libraries.plantronics = [] { return hid::CreateHidSpokesRuntime(); };
  return libraries;
}

}  // namespace headset
