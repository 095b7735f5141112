// The tab control on a screen: page changes, tab images and blinking.
#include "ui/tabs/tab_control.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/imaglist.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/sizer.h>

#include "gui/pump.h"
#include "gui/screenshot.h"
#include "support/manual_timer_source.h"
#include "test_look.h"
#include "ui/controls/abstract_panel.h"
#include "ui/tabs/tab_control_image_list.h"
#include "ui/tabs/tab_image_controller.h"
#include "ui/tabs/tab_page.h"

namespace {

using testsupport::gui::PumpIdle;

// A page that writes down what the control told it.
class RecordingPage : public gui::TabPage {
 public:
  RecordingPage(gui::TabControl* parent, const std::wstring& id, std::vector<std::wstring>& journal,
                const std::wstring& image = L"")
      : gui::TabPage(parent, id, wxVERTICAL, id, image.empty() ? L"" : image + L"_inactive.png",
                     image.empty() ? L"" : image + L"_active.png", wxBITMAP_TYPE_PNG),
        journal_(journal) {}

  void OnActivated() override {
    journal_.push_back(GetTabId() + L" activated");
    gui::TabPage::OnActivated();
  }
  void OnDeactivated() override {
    journal_.push_back(GetTabId() + L" deactivated");
    gui::TabPage::OnDeactivated();
  }

 private:
  std::vector<std::wstring>& journal_;
};

class TabControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    frame = new wxFrame(nullptr, wxID_ANY, "tabs", wxDefaultPosition, wxSize(500, 300));
    auto* panel = new wxPanel(frame);
    panel->SetSizer(new wxBoxSizer(wxVERTICAL));
    tabs = new gui::TabControl(panel, &clock);
    calls = new RecordingPage(tabs, L"CALLS_TAB", journal, L"call");
    contacts = new RecordingPage(tabs, L"CONTACTS_TAB_PAGE", journal, L"contact");
    plain = new RecordingPage(tabs, L"PLAIN", journal);
    frame->Show();
    PumpIdle();
  }
  void TearDown() override { frame->Destroy(); }

  int ImageOf(gui::TabPage* page) const { return tabs->GetPageImage(static_cast<size_t>(tabs->FindPage(page))); }
  int Active(gui::TabPage* page) const { return tabs->GetImageList()->GetActiveImage(page->GetTabId()); }
  int Inactive(gui::TabPage* page) const { return tabs->GetImageList()->GetInactiveImage(page->GetTabId()); }

  testlook::TestLook look;
  testsupport::ManualTimerSource clock;
  std::vector<std::wstring> journal;
  wxFrame* frame = nullptr;
  gui::TabControl* tabs = nullptr;
  RecordingPage* calls = nullptr;
  RecordingPage* contacts = nullptr;
  RecordingPage* plain = nullptr;
};

TEST_F(TabControlTest, TheFirstPageIsSelectedWithoutActivationAndShowsItsActiveImage) {
  EXPECT_EQ(tabs->GetCurrentTabPage(), calls);
  EXPECT_TRUE(journal.empty());
  EXPECT_EQ(ImageOf(calls), Active(calls));
  EXPECT_EQ(ImageOf(contacts), Inactive(contacts));
  EXPECT_NE(Active(calls), Inactive(calls));
  EXPECT_EQ(ImageOf(plain), -1) << "a page without image names has none";
  EXPECT_EQ(tabs->GetImageList()->GetActiveImage(L"PLAIN"), -1);
  testsupport::gui::SaveScreenshot(*frame, "tab-control-first-page");
}

TEST_F(TabControlTest, APageChangeDeactivatesTheOldPageBeforeActivatingTheNew) {
  tabs->SelectTabPage(contacts);
  EXPECT_EQ(journal, (std::vector<std::wstring>{L"CALLS_TAB deactivated", L"CONTACTS_TAB_PAGE activated"}));
  EXPECT_EQ(ImageOf(calls), Inactive(calls));
  EXPECT_EQ(ImageOf(contacts), Active(contacts));

  journal.clear();
  tabs->SelectTabPage(contacts);
  EXPECT_TRUE(journal.empty()) << "selecting the selected page changes nothing";

  tabs->SelectTabPage(plain);
  EXPECT_EQ(ImageOf(plain), -1);
  EXPECT_EQ(tabs->GetCurrentTabPage(), plain);
}

TEST_F(TabControlTest, TheActivationSignalAndTheDeactivationCallbackFollowThePage) {
  std::vector<std::wstring> heard;
  auto kept = contacts->ConnectActivationChanged(
      [&](gui::TabPage* page, bool active) { heard.push_back(page->GetTabId() + (active ? L" on" : L" off")); });
  auto released = contacts->ConnectActivationChanged([&](gui::TabPage*, bool) { heard.push_back(L"released"); });
  released.reset();
  int first = 0;
  int second = 0;
  // Stored while another page is selected: runs when this page is left.
  contacts->SetDeactivatedCallback([&] { ++first; });
  contacts->SetDeactivatedCallback([&] { ++second; });
  tabs->SelectTabPage(contacts);
  EXPECT_EQ(second, 0);
  tabs->SelectTabPage(calls);
  tabs->SelectTabPage(contacts);
  tabs->SelectTabPage(calls);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 1);
  EXPECT_EQ(heard, (std::vector<std::wstring>{L"CONTACTS_TAB_PAGE on", L"CONTACTS_TAB_PAGE off",
                                              L"CONTACTS_TAB_PAGE on", L"CONTACTS_TAB_PAGE off"}));
}

TEST_F(TabControlTest, BlinkingAlternatesEveryHalfSecondUntilThePageIsActivated) {
  tabs->BlinkTab(contacts);
  tabs->BlinkTab(contacts);
  EXPECT_EQ(clock.Pending(), 1u) << "one blink timer";
  clock.Advance(499);
  EXPECT_EQ(ImageOf(contacts), Inactive(contacts));
  clock.Advance(1);
  EXPECT_EQ(ImageOf(contacts), Active(contacts));
  clock.Advance(500);
  EXPECT_EQ(ImageOf(contacts), Inactive(contacts));
  tabs->SelectTabPage(contacts);
  EXPECT_EQ(clock.Pending(), 0u);
  EXPECT_EQ(ImageOf(contacts), Active(contacts));
}

TEST_F(TabControlTest, ABlinkingPageThatGoesLeavesNoTimer) {
  tabs->BlinkTab(contacts);
  EXPECT_TRUE(tabs->DeletePage(1));
  EXPECT_EQ(clock.Pending(), 0u);
  clock.Advance(1000);
}

TEST_F(TabControlTest, PageRemovalKeepsThePageListInStepWithTheNotebook) {
  EXPECT_FALSE(tabs->DeletePage(3));
  EXPECT_FALSE(tabs->RemovePage(7));
  EXPECT_EQ(tabs->GetTabPages().size(), 3u);
  EXPECT_EQ(tabs->GetPageCount(), 3u);

  // The selected page goes: the notebook activates the next one through us.
  journal.clear();
  EXPECT_TRUE(tabs->DeletePage(0));
  EXPECT_EQ(tabs->GetTabPages(), (std::vector<gui::TabPage*>{contacts, plain}));
  EXPECT_EQ(tabs->GetCurrentTabPage(), contacts);
  EXPECT_EQ(journal, std::vector<std::wstring>{L"CONTACTS_TAB_PAGE activated"});

  gui::TabPage* removed = plain;
  EXPECT_TRUE(tabs->RemovePage(1));
  EXPECT_EQ(tabs->GetTabPages().size(), 1u);
  removed->Destroy();

  EXPECT_TRUE(tabs->DeleteAllPages());
  EXPECT_EQ(tabs->GetPageCount(), 0u);
  EXPECT_TRUE(tabs->GetTabPages().empty());
  EXPECT_EQ(tabs->GetCurrentTabPage(), nullptr);
  tabs->HandleKeyboardActivation();
}

TEST_F(TabControlTest, ANestedNotebooksPageChangeIsNotTheControls) {
  auto* nested = new wxNotebook(contacts, wxID_ANY);
  nested->AddPage(new wxPanel(nested), "one");
  nested->AddPage(new wxPanel(nested), "two");
  journal.clear();
  nested->SetSelection(1);
  PumpIdle();
  EXPECT_TRUE(journal.empty());
  EXPECT_EQ(tabs->GetCurrentTabPage(), calls);
}

TEST(TabControlImages, APictureOfAnotherSizeIsScaledAndAMissingOneRecordsNothing) {
  testlook::TestLook look;
  look.missing.insert(L"gone_active.png");
  gui::TabControlImageList images;
  images.AddImages(L"BIG", L"big.png", L"big.png", wxBITMAP_TYPE_PNG);
  EXPECT_EQ(images.GetWxImageList()->GetImageCount(), 2);
  EXPECT_EQ(images.GetWxImageList()->GetSize(), wxSize(14, 14));
  EXPECT_THROW(images.AddImages(L"GONE", L"gone_active.png", L"gone_inactive.png", wxBITMAP_TYPE_PNG),
               std::invalid_argument);
  EXPECT_EQ(images.GetActiveImage(L"GONE"), -1);
  EXPECT_EQ(images.GetInactiveImage(L"GONE"), -1);
}


// A content panel built on a page joins the page's own sizer as its stretch
// mask asks, as the calls and contacts panels of the standard view do.
struct PagePanelRow {
  const char* name;
  int stretch;
  int proportion;
  int flags;
  bool fillsThePage;
};

class PagePanel : public TabControlTest, public ::testing::WithParamInterface<PagePanelRow> {};

TEST_P(PagePanel, JoinsThePagesSizer) {
  const PagePanelRow& row = GetParam();
  auto* panel = new gui::AbstractPanel(calls, wxVERTICAL, row.stretch);
  panel->SetBackgroundColour(wxColour(0, 114, 188));
  panel->SetMinSize(wxSize(40, 30));
  wxSizerItem* item = calls->GetMainSizer()->GetItem(panel);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->GetProportion(), row.proportion);
  EXPECT_EQ(item->GetFlag() & wxEXPAND, row.flags);
  EXPECT_NE(panel->GetBoxSizer(), nullptr);
  EXPECT_EQ(panel->GetSizer(), panel->GetBoxSizer());
  calls->Layout();
  PumpIdle();
  const wxSize page = calls->GetClientSize();
  ASSERT_GT(page.x, 40);
  ASSERT_GT(page.y, 30);
  if (row.fillsThePage) {
    EXPECT_EQ(panel->GetSize(), page);
  } else {
    EXPECT_EQ(panel->GetSize(), wxSize(40, 30));
  }
  testsupport::gui::SaveScreenshot(*frame, std::string("tab-page-panel-") + row.name);
}

INSTANTIATE_TEST_SUITE_P(Table, PagePanel,
                         ::testing::Values(PagePanelRow{"Both", wxBOTH, 1, wxEXPAND, true},
                                           PagePanelRow{"Neither", 0, 0, 0, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
