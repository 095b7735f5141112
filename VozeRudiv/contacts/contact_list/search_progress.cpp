/*
 * Runs two one-shot timers for one search, one to show a late indicator and one to give up, both
 * released together by a new start or a stop.
 */
#include "contacts/contact_list/search_progress.h"

#include <utility>

#include "brisolutils/log.h"
#include "brisolutils/log_channels.h"
#include "brisolutils/timer_source.h"

namespace gui {

SearchProgress::SearchProgress(mdl::ITimerSource& timers, std::function<void()> showIndicator,
                               std::function<void(const std::wstring&)> giveUp)
    : timers_(timers), showIndicator_(std::move(showIndicator)), giveUp_(std::move(giveUp)) {}

SearchProgress::~SearchProgress() = default;

// IsRunning looks at the give-up timer alone, so a search still counts as running after the
// indicator has appeared at 500 ms.
void SearchProgress::Start(const std::wstring& query) {
  Stop();
  indicatorTimer_ = timers_.StartOneShot(kIndicatorDelayMs, [this] {
    indicatorTimer_.reset();
    showIndicator_();
  });
  giveUpTimer_ = timers_.StartOneShot(kGiveUpMs, [this, query] {
    BLOG_DEBUG(brisol::log_channel::userinteraction)
        << L"Displaying 'Searching' for more than 1 minute. Something goes wrong, so display no result.";
    Stop();
    giveUp_(query);
  });
}

void SearchProgress::Stop() {
  indicatorTimer_.reset();
  giveUpTimer_.reset();
}

}  // namespace gui
