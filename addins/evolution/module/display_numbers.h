#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace pellwick {

// The phone numbers marked in one mail view (a WebKit view showing a
// message): after each of its documents loaded, its text pieces are read
// out, the numbers found in them (the call bar's rules) and marked as links
// of the class `kElementClass`, each with an id of this view's own. A click
// comes back over a script message channel of this view's own and names
// the element's id; only ids this view handed out give a number, so a
// message that dresses an element of its own as a number dials nothing.
class DisplayNumbers {
 public:
  static constexpr const char* kElementClass = "vozerudiv-number";
  // A marked number's tooltip.
  typedef std::function<std::wstring(const std::wstring& number)> Title;
  // A marked number was clicked (or chosen with the keyboard).
  typedef std::function<void(const std::wstring& number)> Click;

  DisplayNumbers(WebKitWebView* view, Title title, Click click);
  ~DisplayNumbers();
  DisplayNumbers(const DisplayNumbers&) = delete;
  DisplayNumbers& operator=(const DisplayNumbers&) = delete;

  // A new message: the last one's numbers are no longer on the page.
  void Clear();
  // Marks the numbers of the document of that frame ("" the view's own);
  // `done` hears how many were marked, unless the view went first.
  void Mark(const std::string& frameId, std::function<void(std::size_t)> done = {});
  // The number behind a clicked element, if this view marked it.
  std::optional<std::wstring> Clicked(const std::string& elementId) const;

  // What the page's answers, which may come after the view, find only
  // while it is there.
  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace pellwick
