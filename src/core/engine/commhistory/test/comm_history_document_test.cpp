/*
 * Feeds XML bodies to CommHistoryRequest::ParseDocument, without a server, and checks what the
 * document holds afterwards. Log and Item build the bodies, while Ids and Links flatten the result
 * into values that compare in one line. One test covers which entries are kept and how they are
 * linked, the other the exact reading of single fields.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <boost/date_time/posix_time/posix_time.hpp>

#include "engine/commhistory/comm_history_request.h"
#include "support/scoped_tz.h"

namespace comm_history_document_test {

using mdl::commhist::HistoryDocument;
using mdl::commhist::HistoryItemPtr;

std::string Log(const std::string& items, const std::string& head = "") {
  // The root has a default namespace here and none in some of the cases below; the reader has to
  // accept both.
  return "<communicationLog xmlns=\"urn:x\">" + head + "<historyItems>" + items + "</historyItems></communicationLog>";
}

std::string Item(const std::string& id, const std::string& type, const std::string& more = "") {
  return "<historyItem><itemId>" + id + "</itemId><itemType>" + type + "</itemType>" + more + "</historyItem>";
}

std::vector<std::int64_t> Ids(const HistoryDocument& document) {
  std::vector<std::int64_t> ids;
  for (const HistoryItemPtr& item : document.historyItems) ids.push_back(item->itemId);
  return ids;
}

// Each entry's links as "id->id,id".
std::string Links(const HistoryDocument& document) {
  std::string text;
  for (const HistoryItemPtr& item : document.historyItems) {
    text += (text.empty() ? "" : " ") + std::to_string(item->itemId) + (item->linked ? "*" : "") + "->";
    std::string links;
    for (const auto& weak : item->relatedItems) {
      // The document owns the entries and is alive here, so a link to one of them can be locked
      // without a check.
      links += (links.empty() ? "" : ",") + std::to_string(weak.lock()->itemId);
    }
    text += links;
  }
  return text;
}

// The expected ids and links count for unread bodies too, where read is false.
struct DocumentCase {
  const char* what;
  std::string body;
  bool read;
  std::vector<std::int64_t> ids;
  std::string links;
};

// Which entries a listing keeps and how its media entries are linked to
// their calls; "*" marks an entry a media entry names as its call.
TEST(CommHistoryDocumentTest, KeepsEntriesWithAnIdAndLinksMediaToTheirCalls) {
  // 99999999999999999999 is above the largest 64-bit id, 9223372036854775807, and is dropped like
  // 0 and abc, while blanks around 7 and the sign of +8 are accepted. Ids may repeat within a
  // listing: both entries 17 are linked to fax 20. A recording that names itself is linked once as
  // the call and once as the media, hence 5*->5,5.
  const std::vector<DocumentCase> cases = {
      {"an empty answer is no document", "", false, {}, ""},
      {"another root is no listing", "<history><historyItems>" + Item("1", "IM") + "</historyItems></history>", false,
       {}, ""},
      {"entries without a usable id are dropped",
       Log(Item("1", "IM") + "<historyItem><itemType>IM</itemType></historyItem>" + Item("0", "IM") +
           Item("abc", "IM") + Item("99999999999999999999", "IM") + Item(" 7 ", "IM") + Item("+8", "IM")),
       true, {1, 7, 8}, "1-> 7-> 8->"},
      {"a voicemail names its call", Log(Item("17", "INCOMING_CALL") + Item("18", "VOICEMAIL", "<callItemId>17</callItemId>")),
       true, {17, 18}, "17*->18 18->17"},
      {"every call of that id is linked",
       Log(Item("17", "INCOMING_CALL") + Item("17", "MISSED_CALL") + Item("20", "FAX", "<callItemId>17</callItemId>")),
       true, {17, 17, 20}, "17*->20 17*->20 20->17,17"},
      {"a recording may be its own call", Log(Item("5", "RECORDING", "<callItemId>5</callItemId>")), true, {5},
       "5*->5,5"},
      {"a missed call links nothing", Log(Item("1", "INCOMING_CALL") + Item("2", "MISSED_CALL", "<callItemId>1</callItemId>")),
       true, {1, 2}, "1-> 2->"},
      {"two item lists add up",
       "<communicationLog><historyItems>" + Item("1", "IM") + "</historyItems><historyItems>" + Item("2", "IM") +
           "</historyItems></communicationLog>",
       true, {1, 2}, "1-> 2->"},
      {"a broken document keeps what was read and is not read",
       "<communicationLog><historyItems>" + Item("1", "IM") + "<historyItem><itemId>2</itemId><itemType>F", false,
       {1, 2}, "1-> 2->"},
  };
  for (const DocumentCase& c : cases) {
    HistoryDocument document;
    EXPECT_EQ(mdl::CommHistoryRequest::ParseDocument(c.body, document), c.read) << c.what;
    EXPECT_EQ(Ids(document), c.ids) << c.what;
    EXPECT_EQ(Links(document), c.links) << c.what;
  }
}

// The texts of one entry, and the document's own fields.
TEST(CommHistoryDocumentTest, ReadsTheFieldsOfAnEntryExactly) {
  // Start times are converted to local time, so without a fixed zone the expected hour would
  // depend on the machine.
  testsupport::ScopedTz zone("Europe/Berlin");
  HistoryDocument document;
  // The number inside "unknown" and the itemId inside "extra" are decoys: elements nested in ones
  // the reader does not know must not overwrite the entry's own +4611 and 42.
  ASSERT_TRUE(mdl::CommHistoryRequest::ParseDocument(
      Log(Item("42", "VOICEMAIL",
               "<startTime>2019-03-05T14:02:00Z</startTime><duration> 42 </duration><isSeen>true</isSeen>"
               "<isPlayed>TRUE</isPlayed><url>https://m.example.org/v/42.wav?x=1&amp;y=2</url>"
               "<click2CallUrl>c2c</click2CallUrl><remoteParty><displayName>Bob &amp; Co</displayName>"
               "<number>+4611</number><contactId>bob@example.org</contactId><destination>alice</destination>"
               "<unknown><number>no</number></unknown></remoteParty><extra><itemId>9</itemId></extra>") +
              Item("43", "CALLBACK", "<isSeen>1</isSeen><startTime></startTime>"),
          "<flushCache>True</flushCache><generatedAt>2024-01-01T00:00:00Z</generatedAt><hintCount>3</hintCount>"),
      document));
  // The body says "True", and only the exact text "true" sets a flag. The same rule leaves
  // isPlayed false for "TRUE" and isSeen false for "1".
  EXPECT_FALSE(document.flushCache);
  EXPECT_EQ(document.generatedAt, L"2024-01-01T00:00:00Z");
  EXPECT_EQ(document.hintCount, 3);
  // Fatal on a wrong count, because front and back below need a list that is not empty.
  ASSERT_EQ(document.historyItems.size(), 2u);
  const auto& vm = *document.historyItems.front();
  EXPECT_EQ(vm.itemType, mdl::commhist::VOICEMAIL);
  // 14:02 UTC is 15:02 in Berlin in March.
  EXPECT_EQ(vm.startTime, boost::posix_time::time_from_string("2019-03-05 15:02:00"));
  EXPECT_EQ(vm.duration, 42);
  EXPECT_TRUE(vm.isSeen);
  EXPECT_FALSE(vm.isPlayed);
  EXPECT_EQ(vm.url, L"https://m.example.org/v/42.wav?x=1&y=2");
  EXPECT_EQ(vm.click2CallUrl, L"c2c");
  EXPECT_EQ(vm.displayName, L"Bob & Co");
  EXPECT_EQ(vm.number, L"+4611");
  EXPECT_EQ(vm.contactId, L"bob@example.org");
  EXPECT_EQ(vm.destination, L"alice");
  const auto& other = *document.historyItems.back();
  // CALLBACK is no known type, yet the entry is kept: its id is usable, and that decides.
  EXPECT_EQ(other.itemType, mdl::commhist::ITEM_TYPE_UNSET);
  EXPECT_FALSE(other.isSeen);
  EXPECT_TRUE(other.startTime.is_not_a_date_time());
}

}  // namespace comm_history_document_test
