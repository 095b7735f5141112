// What the demonstration maps: the address books are searched in the
// program's helper process, so none of their client's libraries is loaded
// by a demonstration that does not search them.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

// The dynamic loader's list of what the demonstration loads.
std::string LoadedLibraries() {
  std::string listed;
  const std::unique_ptr<FILE, int (*)(FILE*)> ldd(popen("ldd '" VOZERUDIV_DEMO "' 2>&1", "r"), pclose);
  if (!ldd) return listed;
  char buffer[4096];
  while (const std::size_t n = fread(buffer, 1, sizeof buffer, ldd.get())) listed.append(buffer, n);
  return listed;
}

TEST(DemoLibraries, NoneOfTheAddressBooksClientIsLoaded) {
  const std::string listed = LoadedLibraries();
  ASSERT_NE(listed.find("libc.so"), std::string::npos) << listed;
  // The books' client, what it brings (the phone number library's
  // protobuf among them) and its HTTP library, which aborts beside the
  // web engine's.
  for (const char* library : {"libebook-1.2", "libebook-contacts-1.2", "libedataserver-1.2", "libcamel-1.2",
                              "libphonenumber", "libprotobuf", "libsoup-3.0"}) {
    EXPECT_EQ(listed.find(library), std::string::npos) << library;
  }
}

}  // namespace
