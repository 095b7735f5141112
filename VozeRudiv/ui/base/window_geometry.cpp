/*
 * Stores a window's rectangle under "/view/<view>/" and applies it to a later window of the same
 * view. RestoreWindowGeometry must find the keys SaveWindowGeometry wrote, so both build them with
 * Key. RestoreWindowSize uses the same width and height but leaves the position alone, and
 * PlaceWindowCascaded uses no stored values.
 */
#include "ui/base/window_geometry.h"

#include <algorithm>

#include <wx/display.h>
#include <wx/toplevel.h>

#include "engine/settings/isettings_manager.h"
#include "engine/settings/settings_batch.h"

namespace gui::settings {
namespace {

std::wstring Key(const std::wstring& view, const wchar_t* part) { return L"/view/" + view + L"/" + part; }

// Marks a coordinate that is not stored. 0 or -1 would not do, as a display left of the primary
// one has negative x values.
constexpr int kMissing = -100000;

}  // namespace

void SaveWindowGeometry(mdl::ISettingsManager& store, const std::wstring& view, const wxTopLevelWindow* window) {
  // The rectangle of such a window is not its normal one, so what was stored before stays.
  if (window == nullptr || window->IsIconized() || window->IsMaximized()) {
    return;
  }
  const wxRect rect = window->GetRect();
  mdl::SettingsBatch batch(store, true);
  batch.SetInt(Key(view, L"x"), rect.x);
  batch.SetInt(Key(view, L"y"), rect.y);
  batch.SetInt(Key(view, L"w"), rect.width);
  batch.SetInt(Key(view, L"h"), rect.height);
}

void RestoreWindowGeometry(const mdl::ISettingsManager& store, const std::wstring& view, wxTopLevelWindow* window) {
  if (window == nullptr || window->IsIconized() || window->IsMaximized()) {
    return;
  }
  const wxRect primary = wxDisplay(0u).GetClientArea();
  const int x = store.GetInt(Key(view, L"x"), kMissing);
  const int y = store.GetInt(Key(view, L"y"), kMissing);
  int width = 0;
  int height = 0;
  // On a 1280 x 1024 area this gives 960 x 768, centred below at 160, 128.
  if (x == kMissing && y == kMissing) {
    width = std::max(primary.width * 3 / 4, 100);
    height = std::max(primary.height * 3 / 4, 400);
  } else {
    width = store.GetInt(Key(view, L"w"), 0);
    height = store.GetInt(Key(view, L"h"), 0);
  }
  const wxSize minimum = window->GetMinSize();
  // The size comes back as it was saved: both are the toolkit's outer size
  // of the window, so an allowance for the frame taken off here would make
  // the window smaller at every start.
  width = std::max({width, minimum.x, 400});
  height = std::max({height, minimum.y, 600});
  const wxPoint stored(x == kMissing ? 0 : x, y == kMissing ? 0 : y);
  // The top left corner alone decides whether the place is still on a display; a single missing
  // coordinate counts as 0.
  if ((x != kMissing || y != kMissing) && wxDisplay::GetFromPoint(stored) != wxNOT_FOUND) {
    window->SetSize(stored.x, stored.y, width, height);
    return;
  }
  // A centred window must fit the primary display, even if that takes it below the minimum. 600 x
  // 800 on 1280 x 1024 lands at 340, 112.
  width = std::min(width, primary.width);
  height = std::min(height, primary.height);
  window->SetSize(primary.x + (primary.width - width) / 2, primary.y + (primary.height - height) / 2, width, height);
}

void RestoreWindowSize(const mdl::ISettingsManager& store, const std::wstring& view, wxTopLevelWindow* window) {
  if (window == nullptr) return;
  const int width = std::max(store.GetInt(Key(view, L"w"), 380), 100);
  const int height = std::max(store.GetInt(Key(view, L"h"), 520), 100);
  window->SetSize(width, height);
}

void PlaceWindowCascaded(wxTopLevelWindow* window, const wxWindow* reference, int& counter, int maximum) {
  if (window == nullptr) return;
  const int found = reference != nullptr ? wxDisplay::GetFromWindow(reference) : wxNOT_FOUND;
  const wxRect area = wxDisplay(found == wxNOT_FOUND ? 0u : static_cast<unsigned>(found)).GetClientArea();
  const int offset = 50 + 30 * counter;
  window->Move(area.x + offset, area.y + offset);
  // The caller keeps the counter between windows. With a maximum of 3 the offsets run 50, 80, 110,
  // 140, then 50 again.
  if (++counter > maximum) counter = 0;
}

}  // namespace gui::settings
