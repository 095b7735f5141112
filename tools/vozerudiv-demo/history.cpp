/*
 * Prints an account's message counts, queues, history, party presence and call log, one section
 * after another. ShowHistory connects to each manager's signals, whose handlers set local flags,
 * and then runs the main loop through RunUntil until a flag, an interruption or the deadline ends
 * the wait. The Print functions then read the values from the manager itself. A manager the
 * account lacks is passed over, and the media download and the presence watch run only after the
 * history has been printed.
 */
#include "history.h"

#include <algorithm>
#include <iomanip>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include <boost/date_time/posix_time/posix_time.hpp>
#include <boost/filesystem.hpp>

#include "brisolutils/text_conversions.h"
#include "engine/account/iuser_account.h"
#include "engine/commhistory/icomm_history_manager.h"
#include "engine/contact/individual_contact.h"
#include "engine/eventlog/ievent_log_manager.h"
#include "engine/mwi/imwi_manager.h"
#include "engine/queue/iqueue_manager.h"
#include "engine/subscription/presentity.h"
#include "engine/vcardcache/ivcard_cache.h"
#include "main_loop.h"

namespace demo {

namespace {

std::string Text(const std::wstring& text) { return brisol::WideToUtf8(text); }

std::string When(const boost::posix_time::ptime& time) {
  // Not-a-date-time and the infinities have no calendar form, so they show as a dash.
  if (time.is_special()) return "-";
  std::ostringstream out;
  // The locale takes over the facet and deletes it with its last user, so the new needs no delete
  // here.
  out.imbue(std::locale(out.getloc(), new boost::posix_time::time_facet("%Y-%m-%d %H:%M:%S")));
  out << time;
  return out.str();
}

void PrintCounts(mdl::IMwiManager& mwi) {
  std::int32_t voiceNew = 0, voiceOld = 0, faxNew = 0, faxOld = 0, missedNew = 0, missedOld = 0;
  mwi.GetVoiceMessages(voiceNew, voiceOld);
  mwi.GetFaxMessages(faxNew, faxOld);
  mwi.GetMissedCallsMessages(missedNew, missedOld);
  std::cout << "voicemail: " << voiceNew << " new, " << voiceOld << " old; faxes: " << faxNew << " new, " << faxOld
            << " old; missed calls: " << missedNew << " new" << std::endl;
}

void PrintQueues(const mdl::IQueueManager& queues) {
  std::cout << "queues: " << queues.GetQueues().size() << " at " << Text(queues.GetTimestamp()) << std::endl;
  for (const auto& queue : queues.GetQueues()) {
    std::cout << "  " << Text(queue.id) << " \"" << Text(queue.description) << "\": " << queue.length
              << " waiting (longest " << Text(queue.next) << "), " << queue.agents << " agents, " << queue.freeAgents
              << " free" << (queue.active ? "" : ", logged out: " + Text(queue.reason))
              << (queue.nightMode ? ", night mode" : "") << std::endl;
  }
}

void PrintHistory(mdl::ICommHistoryManager& history) {
  const auto items = history.GetHistoryItems();
  std::cout << "history: " << items.size() << " entries" << std::endl;
  for (const auto& item : items) {
    // The width applies only to the next item written, here the type text; the left alignment
    // stays set on the stream.
    std::cout << "  " << When(item->startTime) << "  " << std::left << std::setw(13)
              << Text(mdl::commhist::ItemTypeText(item->itemType)) << " " << Text(item->displayName) << " ("
              << Text(item->number) << ")";
    if (item->duration) std::cout << ", " << item->duration << " s";
    if (!item->url.empty()) std::cout << ", media " << Text(item->url);
    std::cout << (item->isSeen ? "" : ", new") << (item->isPlayed ? ", played" : "") << std::endl;
  }
}

void PrintCallLog(mdl::IEventLogManager& log) {
  const auto events = log.GetEvents();
  std::cout << "call log: " << events.size() << " events" << std::endl;
  for (const auto& event : events) {
    std::cout << "  " << Text(event.date) << " " << Text(event.time) << "  " << std::left << std::setw(9)
              << Text(event.type) << " " << Text(event.name) << " " << Text(event.remotePartyUri)
              << (event.isRead ? "" : ", unread") << std::endl;
  }
}

// The media of the newest voicemail, fax or recording, into the account's
// cache, as the media player fetches it.
void DownloadNewestMedia(mdl::IUserAccount& account, mdl::ICommHistoryManager& history,
                         std::chrono::steady_clock::time_point deadline, const bool& interrupted) {
  mdl::commhist::HistoryItemPtr newest;
  for (const auto& item : history.GetHistoryItems()) {
    // Newest means the highest itemId, not the latest start time; entries without media are passed
    // over.
    if (mdl::commhist::HasMedia(item->itemType) && (!newest || item->itemId > newest->itemId)) newest = item;
  }
  if (!newest) return;
  long status = 0;
  bool done = false;
  // Connected before the download is requested, so that an answer given at once is not missed. The
  // handler does not compare the item it is told of, so the first download to finish ends the
  // wait.
  const auto downloaded = history.ConnectOnItemDataDownloaded(
      [&](const mdl::commhist::HistoryItemPtr&, int, long result) {
        status = result;
        done = true;
      });
  history.DownloadItemData(newest);
  // An interruption also makes the wait succeed. status is then still 0 unless an answer came, and
  // the check below reports the media as not stored.
  if (!RunUntil([&] { return done || interrupted; }, deadline)) {
    std::cout << "media of entry " << newest->itemId << ": no answer" << std::endl;
    return;
  }
  mdl::IVcardCache* cache = account.GetVcardCache();
  // Without a cache the path stays empty, file_size then sets error, and the media is reported as
  // not stored.
  const std::wstring path = !cache ? std::wstring()
                            : newest->itemType == mdl::commhist::FAX ? cache->GetFaxPath(newest->itemId)
                                                                     : cache->GetVoicemailPath(newest->itemId);
  boost::system::error_code error;
  const auto size = boost::filesystem::file_size(boost::filesystem::path(Text(path)), error);
  // Integer division accepts the whole 2xx range: 206 / 100 is 2, while 404 / 100 is 4. The file
  // must also be there, so a good answer alone is not enough.
  if (status / 100 == 2 && !error) {
    std::cout << "media of entry " << newest->itemId << ": " << size << " bytes in " << Text(path) << std::endl;
  } else {
    std::cout << "media of entry " << newest->itemId << ": not stored (status " << status << ")" << std::endl;
  }
}

// The parties of the entries, watched as the history rows watch them: each
// with an address once, with what its presence says when it comes.
void WatchParties(mdl::ICommHistoryManager& history, std::chrono::steady_clock::time_point deadline,
                  const bool& interrupted) {
  std::vector<boost::shared_ptr<mdl::SubscribingIndividualContact>> parties;
  for (const auto& item : history.GetHistoryItems()) {
    const auto party = history.CreateSubscription(item);
    // Entries without a subscription are skipped, and find compares pointers, so a party shared by
    // several entries is watched once.
    if (party && std::find(parties.begin(), parties.end(), party) == parties.end()) parties.push_back(party);
  }
  std::cout << "parties watched: " << parties.size() << std::endl;
  if (parties.empty()) return;
  const auto told = [&parties] {
    return std::all_of(parties.begin(), parties.end(), [](const auto& party) {
      const auto presentity = party->GetPresentity();
      // A party without a presentity counts as told, since waiting for its document would hold the
      // loop until the deadline.
      return !presentity || presentity->HasDocument();
    });
  };
  // The result is not needed: parties still without a document at the deadline are listed below as
  // having no presence.
  RunUntil([&] { return told() || interrupted; }, deadline);
  for (const auto& party : parties) {
    const auto presentity = party->GetPresentity();
    std::cout << "  " << party->GetNameAddr().uri().getAor().c_str() << ": ";
    if (!presentity || !presentity->HasDocument()) {
      std::cout << "no presence" << std::endl;
      continue;
    }
    const std::wstring activity = presentity->GetActivity();
    std::cout << (presentity->IsOpen() ? "online" : "offline") << (activity.empty() ? "" : ", " + Text(activity))
              << std::endl;
  }
}

}  // namespace

bool ShowHistory(mdl::IUserAccount& account, std::chrono::seconds limit, const bool& interrupted) {
  // A function rather than a fixed time, so that each wait gets the full limit from its own start
  // and a slow section does not shorten the next.
  const auto deadline = [limit] { return std::chrono::steady_clock::now() + limit; };
  if (mdl::IMwiManager* mwi = account.GetMwiManager()) {
    bool told = false;
    const auto changed = mwi->ConnectOnMessagesChanged([&told] { told = true; });
    // The end of the subscription also ends the wait, and the counts the manager holds at that
    // moment are printed.
    const auto ended = mwi->ConnectOnMessagesTerminated([&told] { told = true; });
    if (RunUntil([&] { return told || interrupted; }, deadline())) {
      PrintCounts(*mwi);
    } else {
      std::cout << "voicemail: no message summary from the server" << std::endl;
    }
  }
  if (mdl::IQueueManager* queues = account.GetQueueManager()) {
    // Statistics may have arrived before this point. A timestamp shows that they are there, and
    // the wait then needs no further change signal.
    bool told = !queues->GetTimestamp().empty();
    const auto changed = queues->ConnectOnQueuesChanged([&told] { told = true; });
    if (RunUntil([&] { return told || interrupted; }, deadline())) {
      PrintQueues(*queues);
    } else {
      std::cout << "queues: no queue statistics from the server" << std::endl;
    }
  }
  bool listed = false;
  if (mdl::ICommHistoryManager* history = account.GetCommHistoryManager()) {
    bool done = false;
    long failure = 0;
    const auto updated = history->ConnectOnHistoryItemsUpdated(
        [&done](const mdl::commhist::HistoryItems&, const mdl::commhist::HistoryItems&,
                const mdl::commhist::HistoryItems&) { done = true; });
    const auto failed = history->ConnectOnActionError([&](mdl::ICommHistoryManager::Action, long status) {
      done = true;
      // Zero means no failure, so an error that carries no status is kept as -1. It still counts
      // as a failure, but the message below prints a status only when it is positive.
      failure = status ? status : -1;
    });
    history->Refresh(0);
    if (RunUntil([&] { return done || interrupted; }, deadline()) && !failure) {
      PrintHistory(*history);
      listed = true;
      DownloadNewestMedia(account, *history, deadline(), interrupted);
      // A party that publishes nothing is told within seconds or not at all.
      WatchParties(*history, std::min(deadline(), std::chrono::steady_clock::now() + std::chrono::seconds(3)),
                   interrupted);
    } else {
      std::cout << "history: not listed" << (failure > 0 ? " (status " + std::to_string(failure) + ")" : "")
                << std::endl;
    }
  }
  if (mdl::IEventLogManager* log = account.GetEventLogManager()) {
    bool done = false;
    const auto added = log->ConnectOnEventsAdded([&done](mdl::LogEventList) { done = true; });
    // An empty log adds no events and so may raise no signal; running out of time therefore still
    // counts as listed when the event count is 0. If Update refuses, there is no wait at all.
    if (log->Update(mdl::IEventLogManager::UpdateAll) &&
        (RunUntil([&] { return done || interrupted; }, deadline()) || log->GetEventCount() == 0)) {
      PrintCallLog(*log);
    } else {
      std::cout << "call log: not listed" << std::endl;
      // Takes back the success of the history, as the result covers both lists. An account without
      // a call log manager leaves the result as the history set it.
      listed = false;
    }
  }
  return listed;
}

}  // namespace demo
