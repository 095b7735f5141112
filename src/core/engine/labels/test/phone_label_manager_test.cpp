/*
 * Runs the real manager and HTTP code against a local fake server, with the GLib loop turned by
 * hand. A test sets the server's state or scripts one answer, starts a fetch, runs the loop until
 * its listener has been called and then compares what was recorded. The fixture's manager has no
 * settings store; the last test makes its own managers around one shared store to follow labels
 * from one manager to the next.
 */
#include "engine/labels/phone_label_manager.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include "brisolutils/text_conversions.h"
#include "engine/http/http_manager.h"
#include "engine/http/test/fake_account.h"
#include "engine/media/test/memory_settings.h"
#include "fixtures/fake_server/fake_server.h"
#include "support/glib_loop.h"
#include "support/temp_dir.h"

namespace {

using testsupport::FakeAnswer;

// The status starts at -1 because 0 is a real outcome, meaning no answer came.
struct Result {
  int calls = 0;
  long status = -1;
  std::vector<std::pair<std::wstring, std::wstring>> labels;
};

class PhoneLabelManagerTest : public ::testing::Test {
 protected:
  // The account is filled in after manager_ was created from it, which works because the manager
  // reads the URL, ticket and domain anew for each fetch.
  PhoneLabelManagerTest() {
    api_->baseUrl = brisol::Utf8ToWide(server_.Url(""));
    // The plus sign makes the ticket show whether it was escaped in the query.
    api_->ticket = L"t+1";
    api_->domain = L"example.org";
    SetLabels();
  }

  void SetLabels() {
    // The ticket must match the one in api_. German has two labels and English one, so a result
    // shows which locale was answered.
    server_.SetState(R"({"phoneLabels": {"tickets": ["t+1"], "labels": {
                         "de": [["WORK", "Arbeit"], ["HOME", "Privat"]], "en": [["WORK", "Work"]]}}})");
  }

  // The slot writes into result by reference, so declare the Result before the connection that
  // keeps the slot alive. Ignoring the returned connection ends the interest at once.
  mdl::labels::IPhoneLabelManager::FetchedSignal::Connection Fetch(const std::wstring& locale, Result& result) {
    return manager_->FetchLabels(locale, [&result](long status, const mdl::labels::PhoneLabels& labels) {
      ++result.calls;
      result.status = status;
      for (const auto& label : labels) result.labels.emplace_back(label->GetValue(), label->GetLabel());
    });
  }

  testsupport::TempDir temp_;
  // Members are built in this order and destroyed in reverse: the server needs the directory's
  // path, and the manager is made from http_ and api_.
  testsupport::FakeServer server_{temp_.Path()};
  boost::shared_ptr<mdl::HttpManager> http_ = boost::make_shared<mdl::HttpManager>(nullptr, "VozeRudiv-test/1.0");
  boost::shared_ptr<httptest::FakeApiAccess> api_ = boost::make_shared<httptest::FakeApiAccess>();
  boost::shared_ptr<mdl::labels::PhoneLabelManager> manager_ = mdl::labels::PhoneLabelManager::Create(http_, api_);
};

TEST_F(PhoneLabelManagerTest, ReportsTheStatusAndTheLabelsOfTheAnswer) {
  typedef std::vector<std::pair<std::wstring, std::wstring>> Labels;
  struct Row {
    const char* name;
    std::wstring locale;
    std::optional<FakeAnswer> scripted;
    long status;
    Labels labels;
    const char* sentLocale;
  };
  // The first element is complete and the second stops inside its labelValue, so CAR is reported
  // and X is not.
  const std::string broken =
      "<phone_labels><phoneLabels><labelValue>CAR</labelValue><labelName>Car</labelName></phoneLabels>"
      "<phoneLabels><labelValue>X";
  // Rows without a scripted answer are served from the state put in by SetLabels; in the others
  // the script replaces it.
  const std::vector<Row> rows = {
      {"labels of the locale", L"de", std::nullopt, 200, {{L"WORK", L"Arbeit"}, {L"HOME", L"Privat"}}, "de"},
      {"no locale asks for English", L"", std::nullopt, 200, {{L"WORK", L"Work"}}, "en"},
      {"refused", L"de", FakeAnswer(403), 403, {}, "de"},
      {"broken off: the labels before", L"de", FakeAnswer(200, broken), 200, {{L"CAR", L"Car"}}, "de"},
      {"a label without a name is left out", L"de",
       FakeAnswer(200, "<phone_labels><phoneLabels><labelValue>CAR</labelValue></phoneLabels></phone_labels>"), 200,
       {}, "de"},
      {"no server", L"de", FakeAnswer::Close(), 0, {}, "de"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    server_.Reset();
    SetLabels();
    if (row.scripted) server_.Script("GET", "/api/personal_contacts/phone_labels/*", *row.scripted);

    Result result;
    const auto connection = Fetch(row.locale, result);
    ASSERT_TRUE(testsupport::RunLoopUntil([&result] { return result.calls > 0; }));
    // Keeps the loop turning after the first call, so that a second call would be counted.
    testsupport::RunLoopFor(std::chrono::milliseconds(20));
    EXPECT_EQ(1, result.calls);
    EXPECT_EQ(row.status, result.status);
    EXPECT_EQ(row.labels, result.labels);

    // curl tries once more on a connection the server closed unanswered.
    const auto requests = server_.RequestsTo("/api/personal_contacts/phone_labels/example.org");
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ("t=t%2B1&locale=" + std::string(row.sentLocale), requests[0].query);
    EXPECT_EQ("application/xml; charset=utf-8", requests[0].Header("Accept"));
  }
}

TEST_F(PhoneLabelManagerTest, ADroppedInterestHearsNothingWhileTheRequestRunsOn) {
  Result dropped;
  Result kept;
  // The returned connection is a temporary that dies at the end of this statement, before the loop
  // has had a chance to deliver anything.
  Fetch(L"de", dropped);
  const auto connection = Fetch(L"en", kept);

  ASSERT_TRUE(testsupport::RunLoopUntil([&kept] { return kept.calls > 0; }));
  // Two requests at the server show that dropping the connection did not cancel the first one. The
  // wait after this gives its answer time to come back, so that zero calls means the listener was
  // let go and not that the answer was late.
  ASSERT_TRUE(testsupport::RunLoopUntil([this] { return server_.Requests().size() == 2; }));
  testsupport::RunLoopFor(std::chrono::milliseconds(50));
  EXPECT_EQ(0, dropped.calls);
  EXPECT_EQ((std::vector<std::pair<std::wstring, std::wstring>>{{L"WORK", L"Work"}}), kept.labels);
}

TEST_F(PhoneLabelManagerTest, WithoutTheAccountTheFetchFailsLater) {
  // The manager holds the account weakly, so this releases it and LabelsUrl returns an empty text.
  api_.reset();
  Result result;
  const auto connection = Fetch(L"de", result);
  // The failure must come from the loop and not from inside FetchLabels, where the caller would
  // not have the connection yet.
  EXPECT_EQ(0, result.calls);
  ASSERT_TRUE(testsupport::RunLoopUntil([&result] { return result.calls > 0; }));
  EXPECT_EQ(0, result.status);
  EXPECT_TRUE(server_.Requests().empty());
}

// The labels a number's label value is shown by: a fetch keeps the
// server's well-formed document for the next manager (the next sign-in);
// a broken or refused answer keeps the one stored before; with none
// stored, the built-in eight. One manager reads them once.
TEST_F(PhoneLabelManagerTest, TheLabelsComeFromTheLastStoredDocumentElseTheBuiltInOnes) {
  // Declared before the managers, which keep a plain pointer to it.
  mediatest::MemorySettings settings;
  const auto labelsOf = [&](mdl::labels::IPhoneLabelManager& manager) {
    std::vector<std::pair<std::wstring, std::wstring>> labels;
    for (const auto& label : manager.GetLabels()) labels.emplace_back(label->GetValue(), label->GetLabel());
    return labels;
  };
  const auto first = mdl::labels::PhoneLabelManager::Create(http_, api_, &settings);
  // This first read finds nothing stored and fixes the built-in list for the life of this manager.
  const auto builtIn = labelsOf(*first);
  ASSERT_EQ(builtIn.size(), 8u);
  EXPECT_EQ(builtIn.front(), std::make_pair(std::wstring(L"HOME"), std::wstring(L"Home")));
  EXPECT_EQ(builtIn.back(), std::make_pair(std::wstring(L"OTHER"), std::wstring(L"Other")));
  ASSERT_NE(first->FindLabel(L"WORK_FAX"), nullptr);
  EXPECT_EQ(first->FindLabel(L"WORK_FAX")->GetLabel(), L"Work fax");
  EXPECT_EQ(first->FindLabel(L"work_fax"), nullptr);

  const auto fetch = [&](mdl::labels::PhoneLabelManager& manager, std::optional<FakeAnswer> answer) {
    server_.Reset();
    SetLabels();
    if (answer) server_.Script("GET", "/api/personal_contacts/phone_labels/*", *answer);
    int done = 0;
    // Both the counter and the connection are local, so the helper waits for the outcome before it
    // returns.
    const auto connection = manager.FetchLabels(L"de", [&done](long, const mdl::labels::PhoneLabels&) { ++done; });
    EXPECT_TRUE(testsupport::RunLoopUntil([&done] { return done > 0; }));
  };
  // Stores the German document, yet this manager has already read its labels and goes on returning
  // the built-in ones.
  fetch(*first, std::nullopt);
  EXPECT_EQ(labelsOf(*first), builtIn) << "read once per manager";

  const std::vector<std::pair<std::wstring, std::wstring>> german = {{L"WORK", L"Arbeit"}, {L"HOME", L"Privat"}};
  const auto second = mdl::labels::PhoneLabelManager::Create(http_, api_, &settings);
  // Both bad answers come before the second manager's first GetLabels call, so the read below
  // shows what they left in the store. The cut-off document fails the well-formed check, and the
  // 500 goes to the failure callback, which stores nothing.
  fetch(*second, FakeAnswer(200, "<phone_labels><phoneLabels><labelValue>CAR</labelValue>"));
  fetch(*second, FakeAnswer(500));
  EXPECT_EQ(labelsOf(*second), german) << "the broken and the refused answer kept the stored document";
  EXPECT_EQ(second->FindLabel(L"HOME")->GetLabel(), L"Privat");
  // A stored document replaces the built-in list and is not merged with it, so a built-in value it
  // lacks is not found.
  EXPECT_EQ(second->FindLabel(L"MOBILE"), nullptr);
}

}  // namespace
