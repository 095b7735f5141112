#pragma once

#include <functional>
#include <map>
#include <string>

#include <boost/signals2/connection.hpp>

#include "web/browser_frame/browser_frame.h"

class wxWindow;

namespace gui {

class IServicesBrowser {
 public:
  virtual ~IServicesBrowser() = default;
  virtual void OpenServiceUrl(const std::wstring& title, const std::wstring& url) = 0;
};

// The user's service pages ("Add contact", "Meetings", "Call Routing", ...)
// in browser frames of their own, one frame per address: opening an address
// that has a frame raises it (no reload, same title). Destroying the
// services browser closes its frames. GUI thread.
class ServicesBrowser : public IServicesBrowser {
 public:
  struct Parts {
    // The main window the frames belong to and centre on; may answer null.
    std::function<wxWindow*()> mainView;
    BrowserFrameServices frameServices;
    // Makes a frame; empty: CreateBrowserFrame.
    std::function<BrowserFrame*(wxWindow* parent, const std::wstring& title)> makeFrame;
  };

  explicit ServicesBrowser(Parts parts);
  ~ServicesBrowser() override;

  void OpenServiceUrl(const std::wstring& title, const std::wstring& url) override;
  BrowserFrame* FindFrame(const std::wstring& url) const;
  std::size_t FrameCount() const { return frames_.size(); }

 private:
  struct Entry {
    BrowserFrame* frame = nullptr;
    boost::signals2::scoped_connection closed;
  };
  void OnFrameClosed(BrowserFrame* frame);

  Parts parts_;
  std::map<std::wstring, Entry> frames_;
};

}  // namespace gui
