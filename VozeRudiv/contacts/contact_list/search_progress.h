#pragma once

#include <functional>
#include <memory>
#include <string>

namespace mdl {
class IOneShotTimer;
class ITimerSource;
}  // namespace mdl

namespace gui {

// What a heading shows of a search while its answer is awaited: the busy
// indicator only once the answer is 500 ms late (a quick one never shows
// it), and after 60 s without any answer the search is given up, so that
// a lost answer ends as "no match" rather than as a search running for
// ever. Start again or Stop releases both timers. GUI thread.
class SearchProgress {
 public:
  static constexpr unsigned kIndicatorDelayMs = 500;
  static constexpr unsigned kGiveUpMs = 60000;

  SearchProgress(mdl::ITimerSource& timers, std::function<void()> showIndicator,
                 std::function<void(const std::wstring& query)> giveUp);
  ~SearchProgress();

  void Start(const std::wstring& query);
  void Stop();
  bool IsRunning() const { return static_cast<bool>(giveUpTimer_); }

 private:
  mdl::ITimerSource& timers_;
  std::function<void()> showIndicator_;
  std::function<void(const std::wstring&)> giveUp_;
  std::unique_ptr<mdl::IOneShotTimer> indicatorTimer_;
  std::unique_ptr<mdl::IOneShotTimer> giveUpTimer_;
};

}  // namespace gui
