/*
 * Checks how ResourceListContents reads a resource list into a version, an optional related URI
 * and resources keyed by URI, each with a name and its instances. The first getter called on a
 * received body triggers the parse, and the error tests use GetVersion for that. Bad list
 * attributes fail the whole document, whereas a repeated resource or an unusable instance is
 * silently passed over. The last tests build and clone lists without relying on a received text
 * alone.
 */
#include "sip_manager/bodies/resource_list_contents.h"

#include "body_test_util.h"
#include "sip_manager/xml/xml_exceptions.h"

namespace {

using bodytest::Received;
using mdl::ResourceListContents;
using mdl::RlmiInstance;

// RFC 4662, section 6.
const char kFullList[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<list xmlns="urn:ietf:params:xml:ns:rlmi"
      uri="sip:adam-friends@pres.example.com" version="1"
      fullState="true">
  <name xml:lang="en">Buddy List at COMPANY</name>
  <name xml:lang="tr">&#199;al&#305;&#351;ma Arkada&#351;lar&#305;m</name>
  <resource uri="sip:bob@example.com">
    <name>Bob Smith</name>
    <instance id="juwigmtboe" state="active"
              cid="bUZBsM@pres.example.com"/>
  </resource>
  <resource uri="sip:dave@example.com">
    <name>Dave Jones</name>
    <instance id="hqzsuxtfyq" state="active"
              cid="ZvSvkz@pres.example.com"/>
  </resource>
  <resource uri="sip:ed@example.net">
    <name>Ed at NET</name>
  </resource>
  <resource uri="sip:adam-friends@example.org">
    <name xml:lang="en">My Friends at ORG</name>
    <name xml:lang="tr">ORG'deki Arkada&#351;lar&#305;m</name>
  </resource>
</list>)";

// A partial update: one instance has no cid, and a terminated one gives a reason.
const char kPartialList[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<list xmlns="urn:ietf:params:xml:ns:rlmi"
      uri="sip:adam-friends@pres.example.com" version="2"
      fullState="false">
  <resource uri="sip:ed@example.net">
    <name>Ed at NET</name>
    <instance id="sdlkmeopdf" state="pending"/>
  </resource>
  <resource uri="sip:dave@example.com">
    <name>Dave Jones</name>
    <instance id="hqzsuxtfyq" state="terminated" reason="rejected"/>
  </resource>
</list>)";

// Builds a list around the given attributes and content. The x prefix is bound to the program's
// namespace, in which the related attribute has to stand.
std::string List(const std::string& attributes, const std::string& content = "") {
  return "<list xmlns='urn:ietf:params:xml:ns:rlmi' xmlns:x='urn:brisol:params:xml:ns:rlmi' " + attributes + ">" +
         content + "</list>";
}

// A set of attributes that passes every check, so a test that adds one bad part to it fails for
// that part alone. It also shows that fullState accepts "1" besides the words true and false.
const std::string kValid = "uri='sip:l@example.com' version='3' fullState='1'";

// Gives an empty string for a resource without a name, as the getter's result is not looked at.
std::wstring Name(const mdl::RlmiResource& resource) {
  std::wstring name;
  resource.GetName(name);
  return name;
}

// The full list covers names and active instances, the partial one the pending and terminated
// states.
TEST(ResourceListContentsTest, ReadsTheRfcExamples) {
  auto full = Received<ResourceListContents>(kFullList);
  EXPECT_EQ(full.GetVersion(), 1);
  auto& resources = full.GetResources();
  ASSERT_EQ(resources.size(), 4u);
  const auto& bob = resources.at(resip::Uri("sip:bob@example.com"));
  EXPECT_EQ(Name(bob), L"Bob Smith");
  ASSERT_EQ(bob.GetInstances().size(), 1u);
  const auto& instance = bob.GetInstances().at(L"juwigmtboe");
  EXPECT_EQ(instance.GetState(), RlmiInstance::active);
  std::wstring cid;
  EXPECT_TRUE(instance.GetCid(cid));
  EXPECT_EQ(cid, L"bUZBsM@pres.example.com");
  // A resource without any instance is still listed.
  EXPECT_TRUE(resources.at(resip::Uri("sip:ed@example.net")).GetInstances().empty());
  // Of several names the last one counts, whatever its language: the Turkish name replaces the
  // English one before it. The character references are decoded, &#351; to U+015F and &#305; to
  // U+0131.
  EXPECT_EQ(Name(resources.at(resip::Uri("sip:adam-friends@example.org"))), L"ORG'deki Arkada\u015flar\u0131m");

  auto partial = Received<ResourceListContents>(kPartialList);
  EXPECT_EQ(partial.GetVersion(), 2);
  const auto& dave = partial.GetResources().at(resip::Uri("sip:dave@example.com")).GetInstances().at(L"hqzsuxtfyq");
  EXPECT_EQ(dave.GetState(), RlmiInstance::terminated);
  std::wstring reason;
  EXPECT_TRUE(dave.GetReason(reason));
  EXPECT_EQ(reason, L"rejected");
  resip::Uri related;
  // A missing related attribute is reported through the result and is not an error.
  EXPECT_FALSE(partial.GetRelated(related));
}

TEST(ResourceListContentsTest, ReadsTheListAttributes) {
  auto body = Received<ResourceListContents>(
      List("uri='sip:l@example.com' version='-4' fullState='false' cid='c1' x:related='sip:r@example.com'"));
  // The version is read as a signed number, so a negative one is accepted.
  EXPECT_EQ(body.GetVersion(), -4);
  resip::Uri related;
  ASSERT_TRUE(body.GetRelated(related));
  EXPECT_EQ(related.user(), "r");
  // A related attribute outside the program's namespace is not the one.
  auto plain = Received<ResourceListContents>(List(kValid + " related='sip:r@example.com'"));
  EXPECT_FALSE(plain.GetRelated(related));
}

// Each row breaks one rule and names the exact message. A missing attribute gives the same error
// as a bad one. The version allows no blanks on either side, and fullState is case-sensitive. A
// list without the namespace is rejected as no resource list at all, just like another root
// element.
TEST(ResourceListContentsTest, RejectsBadListAttributes) {
  struct Case {
    std::string document;
    std::string error;
  };
  const std::vector<Case> cases = {
      {List("uri='' version='1' fullState='true'"), "Invalid uri attribute"},
      {List("uri='not a uri' version='1' fullState='true'"), "Invalid uri attribute"},
      {List("uri='sip:l@example.com' version=' 1' fullState='true'"), "Invalid version attribute"},
      {List("uri='sip:l@example.com' version='1 ' fullState='true'"), "Invalid version attribute"},
      {List("uri='sip:l@example.com' fullState='true'"), "Invalid version attribute"},
      {List("uri='sip:l@example.com' version='1' fullState='TRUE'"), "Invalid fullState attribute"},
      {List("uri='sip:l@example.com' version='1'"), "Invalid fullState attribute"},
      {List(kValid + " x:related='::'"), "Invalid related uri attribute"},
      {List(kValid, "<resource uri='nope'/>"), "Invalid uri attribute"},
      {"<list uri='sip:l@example.com' version='1' fullState='true'/>",
       "ResourceListContents::parse, invalid resource list document!"},
      {"<other xmlns='urn:ietf:params:xml:ns:rlmi'/>", "ResourceListContents::parse, invalid resource list document!"},
  };
  for (const auto& c : cases) {
    auto body = Received<ResourceListContents>(c.document);
    try {
      // Any getter that parses would do; the value itself is of no interest.
      body.GetVersion();
      // Without this line a document that is wrongly accepted would pass unnoticed, since the
      // checks stand in the catch block.
      ADD_FAILURE() << "no exception: " << c.document;
    } catch (const XMLSAX::ParseException& e) {
      EXPECT_EQ(e.what(), c.error) << c.document;
    }
  }
  // For an element that is never closed only the exception type is checked, not its text.
  EXPECT_THROW(Received<ResourceListContents>(List(kValid, "<resource>")).GetVersion(), XMLSAX::ParseException);
}

// Mistakes inside the list are tolerated where the list's own attributes are not: the first of two
// equals wins, and instances that can't be used are dropped.
TEST(ResourceListContentsTest, ResourcesAndInstances) {
  auto body = Received<ResourceListContents>(List(kValid, R"(
    <resource uri="sip:a@example.com">
      <name>  Ann  </name>
      <instance id="i1" state="active" reason="probation"/>
      <instance id="i1" state="terminated"/>
      <instance id="" state="active"/>
      <instance id="i2" state="gone"/>
      <instance id="i3" state="pending" cid="c3"/>
    </resource>
    <resource uri="sip:a@example.com"><name>Second</name></resource>
    <instance id="outside" state="active"/>
    <name>outside</name>)"));
  auto& resources = body.GetResources();
  // Both resource elements have the same URI. The first one stays, and the name "Second" is not
  // taken over.
  ASSERT_EQ(resources.size(), 1u);
  const auto& ann = resources.begin()->second;
  // Blanks around a name are kept. The name that stands directly under the list must not overwrite
  // it either.
  EXPECT_EQ(Name(ann), L"  Ann  ");
  const auto& instances = ann.GetInstances();
  // Of five instances i1 and i3 remain: the second i1 repeats an id, one id is empty, and "gone"
  // is not a known state.
  ASSERT_EQ(instances.size(), 2u);
  // Still active, so the repeated i1 with the state terminated changed nothing.
  EXPECT_EQ(instances.at(L"i1").GetState(), RlmiInstance::active);
  std::wstring reason;
  EXPECT_TRUE(instances.at(L"i1").GetReason(reason));
  EXPECT_EQ(reason, L"probation");
  EXPECT_EQ(instances.at(L"i3").GetState(), RlmiInstance::pending);
  // A resource outside the list is not read.
  auto outside = Received<ResourceListContents>(
      "<r xmlns='urn:ietf:params:xml:ns:rlmi'><resource uri='sip:a@example.com'/>" + List(kValid) + "</r>");
  // The list is accepted although it is not the root element, but the resource standing before it
  // belongs to no list.
  EXPECT_TRUE(outside.GetResources().empty());
}

// A list built in code needs no parse: it starts with version 0, no related URI and no resources.
TEST(ResourceListContentsTest, ADefaultListHoldsWhatIsAdded) {
  ResourceListContents list;
  EXPECT_EQ(list.getType(), ResourceListContents::getStaticType());
  EXPECT_EQ(list.GetVersion(), 0);
  resip::Uri related;
  EXPECT_FALSE(list.GetRelated(related));
  EXPECT_TRUE(list.GetResources().empty());

  mdl::RlmiResource first(resip::Uri("sip:a@example.com"));
  first.SetName(L"first");
  list.AddResource(first);
  // Has the same URI as the first but no name. It must neither add an entry nor replace the named
  // one, so two resources remain after three calls.
  list.AddResource(mdl::RlmiResource(resip::Uri("sip:a@example.com")));
  list.AddResource(mdl::RlmiResource(resip::Uri("sip:b@example.com")));
  ASSERT_EQ(list.GetResources().size(), 2u);
  std::wstring name;
  EXPECT_TRUE(list.GetResources().at(resip::Uri("sip:a@example.com")).GetName(name));
  EXPECT_EQ(name, L"first");
  // Cloning also works for a list that never had a received text behind it.
  const auto copy = list.clone();
  EXPECT_EQ(dynamic_cast<ResourceListContents&>(*copy).GetResources().size(), 2u);
}

TEST(ResourceListContentsTest, ACopyKeepsTheResources) {
  auto body = Received<ResourceListContents>(kFullList);
  // Parses before the clone, so that the copy is made from a body whose resources have been read.
  body.GetVersion();
  const auto copy = body.clone();
  auto& list = dynamic_cast<ResourceListContents&>(*copy);
  EXPECT_EQ(list.GetVersion(), 1);
  EXPECT_EQ(list.GetResources().size(), 4u);
}

}  // namespace
