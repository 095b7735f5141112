// What --contacts says of a search, over a contact list whose answers the
// test scripts: an answer that matched nobody and a search that went
// unanswered read differently.
#include <gtest/gtest.h>

#include <glib.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "contacts_view.h"
#include "main_loop.h"
#include "support/doubles/account_double.h"
#include "support/doubles/contact_list_double.h"
#include "support/glib_loop.h"

namespace demo {

bool RunUntil(const std::function<bool()>& done, std::chrono::steady_clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  // A deadline already past gives a negative span: 5 ms late is -5, raised to 0.
  return testsupport::RunLoopUntil(done, std::max(left, std::chrono::milliseconds(0)));
}

}  // namespace demo

namespace {

using namespace std::chrono_literals;

struct Account : doubles::AccountDouble {
  explicit Account(mdl::ISettingsManager& settings) : doubles::AccountDouble(settings) {}
  // The view is given this account, so a list it takes from here is the very object the test
  // scripts.
  mdl::IContactListManager* GetContactListManager() override { return &list; }
  doubles::ContactListDouble list;
};

// Runs `action` from the loop every `ms` (once with `once`), as the
// list's news come; the source's id.
guint FromTheLoop(unsigned ms, bool once, std::function<void()> action) {
  struct Held {
    std::function<void()> action;
    bool once;
  };
  // GLib holds the `Held` and frees it through the last argument when the source goes, whether it
  // ended after one run or the caller removed it by id.
  return g_timeout_add_full(
      G_PRIORITY_DEFAULT, ms,
      [](gpointer data) -> gboolean {
        auto* held = static_cast<Held*>(data);
        held->action();
        return held->once ? G_SOURCE_REMOVE : G_SOURCE_CONTINUE;
      },
      new Held{std::move(action), once}, [](gpointer data) { delete static_cast<Held*>(data); });
}

// Each row takes a fresh account and view through one search for "zed": the list's first news
// comes from the loop, then the row's reaction once the search is recorded. Both the result of
// Show and the first line said are checked.
TEST(ContactsView, SaysNoMatchOnlyForAnAnswerAndNoAnswerOtherwise) {
  struct Row {
    const char* name;
    // What the list does once searched.
    std::function<void(doubles::ContactListDouble&)> react;
    // Compared with the first line said; lines after it are not checked.
    std::string said;
    bool shown;
  };
  const std::vector<Row> rows = {
      {"the server answers with nobody",
       [](doubles::ContactListDouble& list) {
         list.pending = false;
         list.changed({}, {});
       },
       "search: \"zed\" found no match", true},
      {"the list went away unanswered (its entries removed) and never came back",
       [](doubles::ContactListDouble& list) {
         list.pending = true;
         list.code(0);
         list.changed({}, {});
       },
       "search: no answer for \"zed\"", false},
      {"news of the earlier list while the search waits, then nothing",
       [](doubles::ContactListDouble& list) {
         list.pending = true;
         list.changed({}, {});
       },
       "search: no answer for \"zed\"", false},
      {"the manager gave the search up", [](doubles::ContactListDouble& list) { list.failed(L"zed"); },
       "search: no answer for \"zed\"", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    httptest::FakeSettings settings;
    Account account(settings);
    std::vector<std::string> said;
    demo::ContactsView view(account, [&](const std::string& line) { said.push_back(line); });
    // The list comes; the search gets the row's reaction.
    account.list.pending = true;
    FromTheLoop(0, true, [&] { account.list.changed({}, {}); });
    const guint reacting = FromTheLoop(10, false, [&] {
      // Looked at every 10 ms: nothing happens while `searches` is empty, the row reacts at size
      // 1, and the marker pushed first makes the size 2, so later ticks do not react again.
      if (account.list.searches.size() == 1) {
        account.list.searches.push_back(L"(answered)");
        row.react(account.list);
      }
    });
    const bool interrupted = false;
    const bool shown = view.Show(L"zed", std::chrono::steady_clock::now() + 3s, interrupted);
    // This source repeats and its action refers to `row` and `account`, so it must go before the
    // iteration ends; the next row's loop would otherwise call into destroyed objects.
    g_source_remove(reacting);
    EXPECT_EQ(shown, row.shown);
    // With nothing said the test ends here, as front() on an empty vector is undefined.
    ASSERT_FALSE(said.empty());
    EXPECT_EQ(said.front(), row.said);
  }
}

}  // namespace
