// Starts the library-load filter with the list of its first argument, then
// loads each library of the others and says what happened, line by line.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

#include "brisolutils/text_conversions.h"
#include "platform/library_load_filter.h"

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const localmachine::LoadFilterStart start =
      localmachine::StartLibraryLoadFilter(localmachine::ParseExcludedLibraries(brisol::Utf8ToWide(argv[1])), argv);
  std::printf("active %d\n", start.active ? 1 : 0);
  for (const std::string& name : start.dropped) std::printf("dropped %s\n", name.c_str());
  if (!start.failure.empty()) std::printf("failure %s\n", start.failure.c_str());
  std::printf("LD_AUDIT %s\n", std::getenv("LD_AUDIT") ? "set" : "unset");
  for (int i = 2; i < argc; ++i) {
    void* library = dlopen(argv[i], RTLD_NOW | RTLD_LOCAL);
    std::printf("%s %s\n", argv[i], library ? "loaded" : "refused");
  }
  // A program started from here runs without the filter.
  std::fflush(stdout);
  return std::system("test -z \"$LD_AUDIT$VOZERUDIV_EXCLUDE_LIBS\" && echo child clean") == 0 ? 0 : 1;
}
