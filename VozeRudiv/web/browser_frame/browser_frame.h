#pragma once

#include <functional>
#include <string>

#include <boost/signals2/connection.hpp>
#include <boost/signals2/signal.hpp>
#include <wx/frame.h>

namespace mdl {
class ILocalCallManager;
class ISoundSettings;
}

namespace gui {

// What a browser frame needs of the program.
struct BrowserFrameServices {
  // The calls a page asks for; may answer null (no account).
  std::function<mdl::ILocalCallManager*()> localCallManager;
  // "/server/address" of this moment: only its pages may ask for calls.
  std::function<std::wstring()> serverAddress;
  // Asks the user whether to call the address; `yes` runs on the answer Yes.
  // Empty: a modeless question over the frame.
  // optional: the question over the frame by default; tests answer it themselves
  std::function<void(wxWindow* parent, const std::wstring& uri, std::function<void()> yes)> confirmCall;
  // Tells the user that the page's call was not placed, and why. Empty: a
  // modeless message over the frame.
  std::function<void(wxWindow* parent, const std::wstring& why)> tellNotPlaced;
  // The sound devices, to say why a refused call was refused; may answer
  // null.
  std::function<mdl::ISoundSettings*()> sound;
};

// A frame for a page of the server's services, outside the main window. It
// owns the frame, its "&File" menu with "&Close", and the closed signal; a
// subclass puts the browser in and loads pages. GUI thread.
class BrowserFrame : public wxFrame {
 public:
  static constexpr int kCloseMenuId = 5201;

  BrowserFrame(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos, const wxSize& size,
               long style, const wxString& name, BrowserFrameServices services);
  ~BrowserFrame() override;

  virtual void LoadUrl(const std::wstring& url) = 0;
  virtual void SetCredentials(const std::wstring& userName, const std::wstring& password) = 0;

  boost::signals2::connection ConnectOnClosed(const boost::function<void(BrowserFrame*)>& slot);
  void CreateMenu();

  // Places a call to a SIP name-address; throws for a text that is not one.
  // A call the program cannot place now is told to the user.
  void CallUri(const std::wstring& uri);
  // A page's request for a call: refused unless the page comes from the
  // server's origin, and placed only after the user said yes. A page could
  // otherwise call anywhere (a toll number, say) without the user knowing.
  // True when the question was asked.
  bool OnPageCallRequest(const std::wstring& pageUrl, const std::wstring& uri);

 protected:
  const BrowserFrameServices& Services() const { return services_; }

 private:
  void OnClose(wxCloseEvent& event);
  void OnMenuClose(wxCommandEvent& event);
  void EmitClosedAndDestroy();
  void TellNotPlaced(const wxString& why);

  BrowserFrameServices services_;
  boost::signals2::signal<void(BrowserFrame*)> closed_;
  bool closedTold_ = false;

  wxDECLARE_EVENT_TABLE();
};

}  // namespace gui
