#include "calls/external_apps/external_application.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "calls/external_apps/launch_uri.h"

namespace {

using mdl::ExternalApplication;
using mdl::ExternalApplications;

const std::wstring kDefaultVariables =
    L"$CALLINGNAME|:|:empty|:|:empty|:|:$CALLINGNUMBER|:|:empty|:|:empty|:|:$METATEXT|:|:empty|:|:empty|:|:"
    L"$TRANSFERREDBY|:|:empty|:|:empty";

ExternalApplication App(const std::wstring& uri, const std::wstring& description) {
  ExternalApplication application;
  application.launchUri = uri;
  application.description = description;
  return application;
}

TEST(ExternalApplicationStoredForm, ParsesRecordsAndSkipsMalformedOnes) {
  struct Case {
    const char* what;
    std::wstring stored;
    std::vector<std::wstring> descriptions;
  };
  const std::wstring good = L"https://crm/?q=$CALLINGNUMBER|:|:CRM|:|:true|:|:false|:|:" + kDefaultVariables;
  const std::wstring other = L"https://b/|:|:B|:|:false|:|:true|:|:" + kDefaultVariables;
  const Case cases[] = {
      {"empty", L"", {}},
      {"one", good, {L"CRM"}},
      {"two in order", good + L"||%%" + other, {L"CRM", L"B"}},
      {"fifteen fields dropped", L"https://x/|:|:X|:|:true|:|:true|:|:$CALLINGNAME|:|:empty|:|:empty||%%" + other,
       {L"B"}},
      {"seventeen fields dropped", good + L"|:|:extra||%%" + other, {L"B"}},
      {"empty records vanish", L"||%%" + good + L"||%%||%%", {L"CRM"}},
  };
  for (const Case& c : cases) {
    std::vector<std::wstring> descriptions;
    for (const ExternalApplication& application : mdl::ParseExternalApplications(c.stored)) {
      descriptions.push_back(application.description);
    }
    EXPECT_EQ(descriptions, c.descriptions) << c.what;
  }
}

TEST(ExternalApplicationStoredForm, FlagsAndExpressionsReadAsStored) {
  const ExternalApplications read = mdl::ParseExternalApplications(
      L"tel:$CALLINGNUMBER|:|:T|:|:True|:|:true|:|:$CALLINGNUMBER|:|:^0|:|:+46|:|:$CALLINGNAME|:|:empty|:|:x|:|:"
      L"$METATEXT|:|:empty|:|:empty|:|:$TRANSFERREDBY|:|:empty|:|:empty");
  ASSERT_EQ(read.size(), 1u);
  EXPECT_FALSE(read[0].autoLaunch);  // "True" is not "true"
  EXPECT_TRUE(read[0].showShortcut);
  // Names are taken in stored order.
  EXPECT_EQ(read[0].variables[0].name, L"$CALLINGNUMBER");
  EXPECT_EQ(read[0].variables[0].matchExpression, L"^0");
  EXPECT_EQ(read[0].variables[0].replaceExpression, L"+46");
  EXPECT_EQ(read[0].variables[1].matchExpression, L"");
}

TEST(ExternalApplicationStoredForm, RoundTripsAList) {
  ExternalApplication crm = App(L"https://crm/?q=$CALLINGNUMBER", L"CRM");
  crm.autoLaunch = true;
  crm.variables[1].matchExpression = L"^0";
  crm.variables[1].replaceExpression = L"+46";
  const ExternalApplications list = {crm, App(L"tel:1", L"Phone")};
  EXPECT_EQ(mdl::ParseExternalApplications(mdl::SerializeExternalApplications(list)), list);
  EXPECT_EQ(mdl::SerializeExternalApplications({}), L"");
}

TEST(ExternalApplicationStoredForm, NamesWhatCannotBeStored) {
  ExternalApplication expression = App(L"https://a/", L"A");
  expression.variables[0].matchExpression = L"empty";
  ExternalApplication separator = App(L"https://a/|:|:b", L"A");
  EXPECT_EQ(mdl::StoredFormProblem(App(L"https://a/", L"A")), L"");
  EXPECT_NE(mdl::StoredFormProblem(App(L"https://a/", L"")), L"");
  EXPECT_NE(mdl::StoredFormProblem(App(L"", L"A")), L"");
  EXPECT_NE(mdl::StoredFormProblem(separator), L"");
  EXPECT_NE(mdl::StoredFormProblem(App(L"https://a/", L"A||%%B")), L"");
  EXPECT_NE(mdl::StoredFormProblem(expression), L"");
}

TEST(LaunchUri, BuildsFromTheCallsValues) {
  struct Case {
    const char* what;
    std::wstring uri;
    int variable;  // index into the default variables, -1 for none
    std::wstring match;
    std::wstring replace;
    std::wstring expected;
  };
  const std::wstring all = L"x-app:n=$CALLINGNUMBER&m=$CALLINGNAME&t=$METATEXT&b=$TRANSFERREDBY";
  const Case cases[] = {
      {"no expression", all, -1, L"", L"", L"x-app:n=0311&m=Ann%20Lee&t=vip&b=Bo"},
      {"match only changes nothing", all, 1, L"^0", L"", L"x-app:n=0311&m=Ann%20Lee&t=vip&b=Bo"},
      {"leading zero on the number only", all, 1, L"^0", L"+46", L"x-app:n=%2B46311&m=Ann%20Lee&t=vip&b=Bo"},
      {"groups, $1 and ${1}", L"x-app:$CALLINGNAME", 0, L"(\\w+) (\\w+)", L"$2-${1}", L"x-app:Lee-Ann"},
      {"whole match and dollar", L"x-app:$METATEXT", 2, L"vip", L"[$&]$$", L"x-app:%5Bvip%5D%24"},
      {"every match", L"x-app:$CALLINGNUMBER", 1, L"1", L"9", L"x-app:0399"},
      {"no placeholder", L"https://crm.example/", -1, L"", L"", L"https://crm.example/"},
  };
  const mdl::ExternalCallValues values{L"0311", L"Ann Lee", L"vip", L"Bo"};
  for (const Case& c : cases) {
    ExternalApplication application = App(c.uri, L"A");
    if (c.variable >= 0) {
      application.variables[c.variable].matchExpression = c.match;
      application.variables[c.variable].replaceExpression = c.replace;
    }
    std::wstring out;
    ASSERT_TRUE(mdl::BuildLaunchUri(out, application, values)) << c.what;
    EXPECT_EQ(out, c.expected) << c.what;
  }
}

// A caller's name and number come from the peer: they must not add query
// parameters, paths or a scheme, nor smuggle a placeholder into a later pass.
TEST(LaunchUri, CallerDataStaysOneEncodedValue) {
  const ExternalApplication application = App(L"https://crm.example/find?name=$CALLINGNAME&n=$CALLINGNUMBER", L"A");
  std::wstring out;
  ASSERT_TRUE(mdl::BuildLaunchUri(out, application, {L"1/../../admin?x", L"a&admin=1#$CALLINGNUMBER", L"", L""}));
  EXPECT_EQ(out, L"https://crm.example/find?name=a%26admin%3D1%23%24CALLINGNUMBER&n=1%2F..%2F..%2Fadmin%3Fx");
  ASSERT_TRUE(mdl::BuildLaunchUri(out, App(L"x-app:$CALLINGNAME", L"A"), {L"", L"Åsa ☎", L"", L""}));
  EXPECT_EQ(out, L"x-app:%C3%85sa%20%E2%98%8E");
}

TEST(LaunchUri, RefusesWithoutTouchingTheOutput) {
  ExternalApplication badExpression = App(L"https://a/$CALLINGNUMBER", L"A");
  badExpression.variables[1].matchExpression = L"(unclosed";
  badExpression.variables[1].replaceExpression = L"x";
  const ExternalApplication cases[] = {
      badExpression,
      App(L"$CALLINGNUMBER", L"caller picks the whole URI"),
      App(L"$CALLINGNAME:x", L"caller picks the scheme"),
      App(L"1tel:$CALLINGNUMBER", L"a scheme begins with a letter"),
      App(L"no scheme", L"A"),
  };
  for (const ExternalApplication& application : cases) {
    std::wstring out = L"untouched";
    EXPECT_FALSE(mdl::BuildLaunchUri(out, application, {L"javascript:alert(1)", L"file:/etc/passwd", L"", L""}))
        << application.launchUri;
    EXPECT_EQ(out, L"untouched");
  }
}

}  // namespace
