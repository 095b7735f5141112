/*
 * Checks how QueueContents reads a queue status document into a timestamp and a list of QueueInfo
 * values. The first GetQueues call parses and may throw; later calls return whatever was read up
 * to that point. The tests therefore cover defaults, tolerated bad values and errors that fail the
 * parse, and then what remains after each failure.
 */
#include "sip_manager/bodies/queue_contents.h"

#include <boost/lexical_cast.hpp>

#include "body_test_util.h"

namespace {

using bodytest::Received;
using mdl::QueueContents;

// Returns the vector by value, so the result outlives the temporary body it was read from.
std::vector<mdl::QueueInfo> Queues(const std::string& body) { return Received<QueueContents>(body).GetQueues(); }

// The second queue carries almost nothing and shows the defaults, while the extra element in the
// first shows that depth matters.
TEST(QueueContentsTest, ReadsQueuesWithTheirStatistics) {
  const auto body = Received<QueueContents>(R"(<?xml version="1.0" encoding="UTF-8"?>
<queues timestamp="2024-05-02T10:11:12Z">
  <queue id="q1" domain="example.com" active="false" nightmode="true" queue-type="ACD" reason="closed">
    <description>
      Sales &amp; Support
    </description>
    <statistics length="3" next="00:01:10" last="00:00:04" agents="5" free-agents="2"/>
    <extra><description>not this</description><statistics length="x"/></extra>
  </queue>
  <queue id="q2">
    <statistics length="0"/>
  </queue>
</queues>)");
  EXPECT_EQ(body.GetTimestamp(), L"2024-05-02T10:11:12Z");
  const auto queues = body.GetQueues();
  ASSERT_EQ(queues.size(), 2u);
  const auto& q1 = queues[0];
  EXPECT_EQ(q1.id, L"q1");
  EXPECT_EQ(q1.domain, L"example.com");
  EXPECT_FALSE(q1.active);
  EXPECT_TRUE(q1.nightMode);
  EXPECT_EQ(q1.queueType, L"ACD");
  EXPECT_EQ(q1.reason, L"closed");
  // The line breaks and indentation around the text are trimmed. The description inside the extra
  // element must not replace this one, as only direct children of the queue count.
  EXPECT_EQ(q1.description, L"Sales & Support");
  // The statistics inside extra have the length "x", which is no number. They are skipped, so they
  // neither change this value nor fail the parse.
  EXPECT_EQ(q1.length, 3);
  EXPECT_EQ(q1.next, L"00:01:10");
  EXPECT_EQ(q1.last, L"00:00:04");
  EXPECT_EQ(q1.agents, 5);
  EXPECT_EQ(q1.freeAgents, 2);
  EXPECT_EQ(queues[1].id, L"q2");
  // Without the attributes a queue is active and not in night mode.
  EXPECT_TRUE(queues[1].active);
  EXPECT_FALSE(queues[1].nightMode);
  EXPECT_EQ(queues[1].description, L"");
}

// Each flag leaves its default only for one exact lowercase word: "false" for active, "true" for
// nightmode. 'FALSE', 'TRUE', '1' and an empty value change nothing.
TEST(QueueContentsTest, QueueFlags) {
  struct Case {
    std::string attributes;
    bool active;
    bool nightMode;
  };
  for (const auto& c : std::vector<Case>{{"", true, false},
                                         {"active='FALSE' nightmode='TRUE'", true, false},
                                         {"active='false' nightmode='true'", false, true},
                                         {"active='' nightmode='1'", true, false}}) {
    const auto queues = Queues("<queues><queue " + c.attributes + "/></queues>");
    ASSERT_EQ(queues.size(), 1u);
    EXPECT_EQ(queues[0].active, c.active) << c.attributes;
    EXPECT_EQ(queues[0].nightMode, c.nightMode) << c.attributes;
  }
}

// The two counts are converted in turn and the first failure ends it without an error. With
// agents='x' a valid free-agents='2' is lost as well, whereas agents='4' survives a bad
// free-agents. The leading blank in ' 4' is enough to fail.
TEST(QueueContentsTest, AgentCountsFailSilently) {
  struct Case {
    std::string attributes;
    int agents;
    int freeAgents;
  };
  for (const auto& c : std::vector<Case>{{"", 0, 0},
                                         {"agents='x' free-agents='2'", 0, 0},
                                         {"agents='4' free-agents='x'", 4, 0},
                                         {"agents=' 4' free-agents='2'", 0, 0}}) {
    const auto queues = Queues("<queues><queue><statistics length='3' " + c.attributes + "/></queue></queues>");
    ASSERT_EQ(queues.size(), 1u);
    // The length is unaffected by a bad agent count.
    EXPECT_EQ(queues[0].length, 3);
    EXPECT_EQ(queues[0].agents, c.agents) << c.attributes;
    EXPECT_EQ(queues[0].freeAgents, c.freeAgents) << c.attributes;
  }
}

// Unlike the agent counts, the length is required once a statistics element is there. A queue with
// no such element, like "a", is fine.
TEST(QueueContentsTest, StatisticsWithoutALengthFailTheParse) {
  const auto body =
      Received<QueueContents>("<queues><queue id='a'/><queue id='b'><statistics agents='1'/></queue></queues>");
  // The conversion error itself reaches the caller, not the body's own exception type.
  EXPECT_THROW(body.GetQueues(), boost::bad_lexical_cast);
  // Not parsed again: what was read before the failure stays, the queue
  // that failed as far as it was read.
  const auto queues = body.GetQueues();
  ASSERT_EQ(queues.size(), 2u);
  EXPECT_EQ(queues[0].id, L"a");
  EXPECT_EQ(queues[1].id, L"b");
  EXPECT_EQ(queues[1].length, 0);
  // The document says agents='1', but the missing length ends the reading before the agents are
  // stored.
  EXPECT_EQ(queues[1].agents, 0);
}

// A document that breaks off keeps the queue it broke off in, with what had
// been read of it, after the queues it had ended.
TEST(QueueContentsTest, APartialDocumentKeepsTheQueueItBrokeOffIn) {
  struct Case {
    std::string document;
    std::vector<std::wstring> ids;
    std::wstring lastDescription;
    int lastLength;
  };
  // A description is stored only when its element ends: "Sales" is kept in the first row, but
  // "Sal" in the second is lost while the length 4 read before it stays. In the third row the
  // finished queue's length 2 must not show up in queue 2. In the last row the root has ended
  // already, so the second queue is not taken.
  for (const auto& c : std::vector<Case>{
           {"<queues><queue id='1' domain='d'><description>Sales</description>", {L"1"}, L"Sales", 0},
           {"<queues><queue id='1'/><queue id='2'><statistics length='4'/><description>Sal", {L"1", L"2"}, L"", 4},
           {"<queues><queue id='1'><statistics length='2'/></queue><queue id='2'><bad", {L"1", L"2"}, L"", 0},
           {"<queues><queue id='1'><description>Sales</queue></queues>", {L"1"}, L"", 0},
           {"<queues><queue id='1'/></queues><queue id='2'>", {L"1"}, L"", 0}}) {
    const auto body = Received<QueueContents>(c.document);
    EXPECT_THROW(body.GetQueues(), QueueContents::Exception) << c.document;
    // The second call doesn't throw; it gives what the failed parse left behind.
    const auto queues = body.GetQueues();
    std::vector<std::wstring> ids;
    for (const auto& queue : queues) ids.push_back(queue.id);
    EXPECT_EQ(ids, c.ids) << c.document;
    // back() on an empty vector is undefined, and the id check above doesn't stop the test when it
    // fails.
    if (queues.empty()) continue;
    EXPECT_EQ(queues.back().description, c.lastDescription) << c.document;
    EXPECT_EQ(queues.back().length, c.lastLength) << c.document;
  }
}

// The prefix is part of the name here: q:queues and q:queue are not recognised, whatever namespace
// they are bound to. Under a root with another name nothing is read, not even its timestamp, and
// no error is raised.
TEST(QueueContentsTest, NamesAreMatchedAsWritten) {
  EXPECT_TRUE(Queues("<q:queues xmlns:q='urn:q'><q:queue id='1'/></q:queues>").empty());
  EXPECT_TRUE(Queues("<queues><q:queue xmlns:q='urn:q' id='1'/></queues>").empty());
  const auto other = Received<QueueContents>("<list timestamp='t'><queue id='1'/></list>");
  EXPECT_TRUE(other.GetQueues().empty());
  EXPECT_EQ(other.GetTimestamp(), L"");
}

TEST(QueueContentsTest, AMalformedDocumentRaisesTheBodysException) {
  const auto body = Received<QueueContents>("<queues><queue id='1'></queues>");
  EXPECT_THROW(body.GetQueues(), QueueContents::Exception);
}

// The parse comes before the clone, so the copy has to carry the queues and the timestamp already
// read. The cast to a reference throws if clone returned another type.
TEST(QueueContentsTest, ACopyKeepsTheQueues) {
  const auto body = Received<QueueContents>("<queues timestamp='t'><queue id='1'/></queues>");
  body.GetQueues();
  const auto copy = body.clone();
  const auto& queues = dynamic_cast<const QueueContents&>(*copy);
  EXPECT_EQ(queues.GetQueues().size(), 1u);
  EXPECT_EQ(queues.GetTimestamp(), L"t");
}

}  // namespace
