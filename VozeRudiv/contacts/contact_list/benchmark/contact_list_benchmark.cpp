// 2000 contacts with presence in the Contacts list on a screen, beside a
// drawn list (wxVListBox) of the same rows in the same run: the fill from
// the list's first report to the first paint, the longest stall of the GUI
// loop, the frame time of scrolling to the end page by page, the memory
// added and the windows made; then one presence change, which must not
// rebind the other rows. Not a pass/fail test (the machine is shared): the
// figures and their ratios to the drawn list are printed. Run it on a
// display of its own:
//   tests/support/gui/run_gui_test.sh -- build/VozeRudiv/contacts/contact_list/benchmark/contact_list_benchmark
#include <string>
#include <vector>

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>
#include <wx/dc.h>
#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/vlbox.h>

#include "contacts/contact_list/contact_list_item.h"
#include "contacts/contact_list/contact_list_window.h"
#include "engine/contact/direct_entry_list_contact.h"
#include "engine/contact/remote_list_contact.h"
#include "engine/contactlistmanager/icontact_list_manager.h"
#include "engine/subscription/presentity.h"
#include "gui/list_figures.h"
#include "gui/pump.h"
#include "settings/settings_manager.h"
#include "settings/test/fake_security.h"
#include "sip_manager/bodies/pidf_contents.h"
#include "support/doubles/contact_list_double.h"
#include "support/manual_timer_source.h"
#include "support/temp_dir.h"
#include "test_look.h"

namespace {

using namespace testsupport::gui::figures;
constexpr int kContacts = 2000;

// The list's reports as the engine makes them, from a list the benchmark
// fills at once.
using ListDouble = doubles::ContactListDouble;

boost::shared_ptr<const mdl::PidfContents> Presence(const std::wstring& activity, const std::wstring& note) {
  auto document = boost::make_shared<mdl::PidfContents>();
  mdl::PidfTuple service(L"1");
  service.SetOpen(true);
  document->AddTuple(L"1", service);
  mdl::PidfPresence& person = document->ResetPresence();
  person.SetActivity(activity);
  person.SetNote(note);
  return document;
}

std::wstring Name(int i) {
  static const wchar_t* first[] = {L"Anna", L"Bo", L"Cecilia", L"David", L"Eva", L"Fredrik", L"Greta", L"Hugo"};
  return std::wstring(first[i % 8]) + L" Person " + std::to_wstring(10000 + i);
}

// The baseline: name above activity, at the contact row's height.
class DrawnList : public wxVListBox {
 public:
  DrawnList(wxWindow* parent, int height) : wxVListBox(parent, wxID_ANY), height_(height) {}
  void OnDrawItem(wxDC& dc, const wxRect& rect, size_t n) const override {
    dc.DrawText(Name(static_cast<int>(n)), rect.x + 70, rect.y + 8);
    dc.DrawText(n % 2 ? L"busy" : L"available", rect.x + 90, rect.y + 28);
  }
  wxCoord OnMeasureItem(size_t) const override { return height_; }

 private:
  int height_;
};

TEST(ContactListBenchmark, TwoThousandContactsBesideADrawnList) {
  testlook::TestLook look;
  look.SetAllFrom(VOZERUDIV_IMAGES);
  testsupport::gui::PumpIdle();
  StallMeter stalls;

  const Figures drawn =
      MeasureDrawnList([](wxWindow* frame) { return new DrawnList(frame, 62); }, kContacts, stalls);

  Figures contacts;
  std::vector<boost::shared_ptr<mdl::Presentity>> presence;
  ListDouble manager;
  for (int i = 0; i < kContacts; ++i) {
    const resip::Uri uri(resip::Data("sip:person" + std::to_string(i) + "@example.org"));
    auto presentity = boost::make_shared<mdl::Presentity>(uri);
    presentity->SetName(Name(i));
    presentity->Update(Presence(i % 2 ? L"busy" : L"available", i % 3 ? L"" : L"back at 3"));
    presence.push_back(presentity);
    manager.results.push_back(boost::make_shared<mdl::RemoteListContact>(nullptr, uri, presentity));
  }
  testsupport::ManualTimerSource timers;
  testsupport::TempDir folder;
  mdl::SettingsManager settings(mdl::SettingsLocation{folder.Path() / "config.dat", folder.Path() / "data"},
                                boost::make_shared<settingstest::FakeSecurity>("ada"));
  // The limit of the favourites off: every entry is a row.
  settings.SetString(L"/general/max-favourites-size", L"0");
  gui::ContactListServices services;
  services.settings = &settings;
  services.contacts = &manager;
  services.timers = &timers;
  {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "contacts", wxDefaultPosition, wxSize(460, 700));
    frame->SetSizer(new wxBoxSizer(wxVERTICAL));
    auto* list = new gui::ContactListWindow(frame, services);
    frame->GetSizer()->Add(list, 1, wxEXPAND);
    frame->Show();
    frame->Layout();
    testsupport::gui::PumpIdle();
    const long rss = RssKb();
    stalls.Reset();
    const auto start = Clock::now();
    manager.changed(manager.results, {});
    list->Update();
    testsupport::gui::PumpIdle();
    contacts.fillMs = Ms(Clock::now() - start);
    contacts.fillStallMs = stalls.LongestMs();
    contacts.rssKb = RssKb() - rss;
    contacts.windows = CountWindows(*list);
    EXPECT_EQ(list->GetRowCount(), static_cast<std::size_t>(kContacts + 1)) << "the rows and their heading";
    // One presence change: only that row is shown again.
    gui::ListItem* top = list->GetVisibleRowWindows().at(1);
    const auto changeStart = Clock::now();
    presence.front()->Update(Presence(L"away", L"lunch"));
    testsupport::gui::PumpIdle();
    std::printf("one presence change: %.2f ms, windows %zu, first row still bound: %d\n",
                Ms(Clock::now() - changeStart), list->GetWindowCount(), list->GetVisibleRowWindows().at(1) == top);
    MeasureScroll(*list, stalls, [list] {
      const std::int64_t before = list->GetScrollOffset();
      list->ScrollToOffset(before + list->GetClientSize().y);
      return list->GetScrollOffset() != before;
    }, contacts);
    frame->Destroy();
    testsupport::gui::PumpIdle();
  }

  Print("drawn list", drawn);
  Print("contact list", contacts);
  std::printf("ratios (contacts / drawn): fill %.1f, fill stall %.1f, mean frame %.1f, max frame %.1f, "
              "scroll stall %.1f, RSS %.1f\n",
              Ratio(contacts.fillMs, drawn.fillMs), Ratio(contacts.fillStallMs, drawn.fillStallMs),
              Ratio(contacts.frameMeanMs, drawn.frameMeanMs), Ratio(contacts.frameMaxMs, drawn.frameMaxMs),
              Ratio(contacts.scrollStallMs, drawn.scrollStallMs),
              Ratio(static_cast<double>(contacts.rssKb), static_cast<double>(std::max(drawn.rssKb, 1L))));
}

}  // namespace
