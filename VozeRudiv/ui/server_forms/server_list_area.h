#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <wx/colour.h>
#include <wx/gdicmn.h>
#include <wx/string.h>

class wxBitmapButton;
class wxBitmapButtonEx;
class wxBoxSizer;
class wxPanel;
class wxSizer;
class wxStaticBitmap;
class wxStaticLine;
class wxStaticText;
class wxTopLevelWindow;
class wxWindow;

namespace mdl {
class IOneShotTimer;
class ITimerSource;
}  // namespace mdl

namespace gui {

class wxThrobberControl;

// A picture button of a server dialog's list header: the pictures
// "<base>_n/_o/_p/_f.png" ("<base>_o.png" for the focus too when
// `focusAsHover`), the tip, the header's colour, no border.
wxBitmapButtonEx* MakeHeaderButton(wxWindow* parent, int id, const std::wstring& base, const wxString& tip,
                                   const wxColour& background, bool focusAsHover = false);

struct ServerInfoBar;

// The frame of a server dialog with its rows on one side and a form on the
// other: the program's background, the size, centred on the screen, the
// failure bar over the two columns, which `listSide` and `formSide` fill
// with a line between them. The dialog's sizer is set; the bar is returned.
std::unique_ptr<ServerInfoBar> BuildListAndFormFrame(wxTopLevelWindow* dialog, const wxSize& size,
                                                    const std::function<void(wxBoxSizer*)>& listSide,
                                                    const std::function<void(wxBoxSizer*)>& formSide);

// Grows the dialog to what its list and form need, within the screen's
// work area, centred again: the size given above is for the usual text, and
// at twice the text the form's choices were squeezed below their entries.
// Call it once the form is filled.
void GrowListAndFormFrameToFit(wxTopLevelWindow* dialog);

// The row column of such a dialog, added to `columns` stretching: a panel
// on the list's colour; in its header a row the dialog fills with its
// buttons between the margins; below the header what the dialog adds to
// `sizer` (its list panels).
struct ServerListSide {
  ServerListSide(wxWindow* parent, wxBoxSizer* columns);
  // The header row's right margin and the line under the header.
  void EndHeader();

  wxColour background;
  wxPanel* panel = nullptr;
  wxBoxSizer* sizer = nullptr;
  wxPanel* header = nullptr;
  wxBoxSizer* row = nullptr;
};

// "No item selected", centred: what the form side shows while no row is
// chosen.
wxPanel* MakeNoItemPanel(wxWindow* parent);

// Which panel a list column of a server dialog shows.
enum ListState : int { LIST_STATE_EMPTY = 0, LIST_STATE_LOADING = 1, LIST_STATE_LIST = 2 };

// The failure bar at the top of a server dialog: an icon and a text on the
// failure colours, a line under it. Hidden at first.
struct ServerInfoBar {
  // Builds the bar into `column` (a vertical sizer), children of `parent`.
  ServerInfoBar(wxWindow* parent, wxBoxSizer* column);

  void Show(const wxString& text);
  void Hide();
  bool IsShown() const;
  wxString GetText() const;

  wxPanel* panel = nullptr;
  wxBoxSizer* row = nullptr;
  wxStaticBitmap* icon = nullptr;
  wxStaticText* text = nullptr;
  wxStaticLine* line = nullptr;
};

// The three panels of a list column (empty, list, loading with its throbber)
// of which one shows at a time. The list panel starts hidden.
class ServerListPanels {
 public:
  // Made as children of `parent` and added to `column` stretching; the
  // empty panel holds the picture over the text.
  ServerListPanels(wxWindow* parent, wxSizer* column, const wxString& emptyText,
                   const wchar_t* emptyPicture = L"diversion_background.png");

  // Nothing when the state is unchanged; loading runs the throbber, the others
  // stop it. The top window is laid out anew.
  void SetState(int state);
  int GetState() const { return state_; }

  wxPanel* emptyPanel = nullptr;
  wxPanel* listPanel = nullptr;
  wxPanel* loadingPanel = nullptr;
  wxThrobberControl* throbber = nullptr;

 private:
  int state_ = LIST_STATE_EMPTY;
};

// When a server dialog fetches: 250 ms after it asks (the first fetch after
// construction, a refresh), and again 250 ms after an activation that comes
// 300000 ms or more after the last successful fetch. Before any success an
// activation never fetches; after a failed refetch the old success still
// counts, so every activation tries until one succeeds.
class FetchSchedule {
 public:
  static constexpr unsigned kFetchDelayMs = 250;
  static constexpr std::uint64_t kRefetchAgeMs = 300000;

  // `timers` null: the program's; `clockMs` empty: a steady clock.
  FetchSchedule(mdl::ITimerSource* timers, std::function<std::uint64_t()> clockMs, std::function<void()> fetch);
  ~FetchSchedule();

  // Replaces a fetch still pending.
  void Schedule();
  void Succeeded();
  void Activated();

 private:
  mdl::ITimerSource& timers_;
  std::function<std::uint64_t()> clockMs_;
  std::function<void()> fetch_;
  std::unique_ptr<mdl::IOneShotTimer> timer_;
  std::optional<std::uint64_t> lastSuccess_;
};

}  // namespace gui
