#include "engine/request/request_object.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <boost/make_shared.hpp>

namespace request_object_test {

struct Manager : mdl::request::ManagerObject {};

// A request that notes its end.
struct Request : mdl::request::RequestObject {
  Request(std::vector<std::string>& log, std::string name) : log(log), name(std::move(name)) {}
  ~Request() override { log.push_back("gone " + name); }
  void Start() override { log.push_back("started " + name); }
  std::vector<std::string>& log;
  std::string name;
};

// Each request leaves the list on its own, whatever the order; one the list
// does not hold changes nothing; the list is the requests' only owner.
TEST(ManagerObjectTest, EachRequestRemovesExactlyItselfAndIsDestroyedThen) {
  std::vector<std::string> log;
  Manager manager;
  const auto add = [&](const std::string& name) {
    auto request = boost::make_shared<Request>(log, name);
    manager.AddRequest(request);
    request->Start();
    return request.get();
  };
  Request* a = add("a");
  Request* b = add("b");
  Request* c = add("c");
  EXPECT_EQ(manager.GetPendingCount(), 3u);
  manager.RemoveRequest(b);
  EXPECT_EQ(log.back(), "gone b");
  Request stranger(log, "stranger");
  manager.RemoveRequest(&stranger);
  EXPECT_EQ(manager.GetPendingCount(), 2u);
  manager.RemoveRequest(c);
  manager.RemoveRequest(a);
  EXPECT_EQ(log, (std::vector<std::string>{"started a", "started b", "started c", "gone b", "gone c", "gone a"}));
  EXPECT_EQ(manager.GetPendingCount(), 0u);
}

}  // namespace request_object_test
