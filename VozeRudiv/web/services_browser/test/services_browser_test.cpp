// The service pages' frames: one per address, raised when asked again,
// forgotten when closed, closed with the services browser.
#include "web/services_browser/services_browser.h"

#include <string>

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/webview.h>

#include "brisolutils/text_conversions.h"
#include "fixtures/fake_server/fake_server.h"
#include "gui/pump.h"
#include "gui/screenshot.h"
#include "support/temp_dir.h"
#include "web/browser_frame/browser_frame_impl.h"
#include "web/engine/browser_panel.h"

namespace {

using testsupport::gui::PumpUntil;

TEST(ServicesBrowser, OneFramePerAddress) {
  testsupport::TempDir folder;
  testsupport::FakeServer server{folder.Path()};
  // The title turns to "painted" from the second of two nested animation frames, so by then the
  // page has been through a frame. The screenshot below relies on that wait to show the text.
  server.Script("GET", "/meetings",
                testsupport::FakeAnswer(200, "<html><body style='font:18px sans-serif'><h2>Meetings</h2>"
                                             "<p id='p'>Your meetings of today</p><script>requestAnimationFrame(function(){"
                                             "requestAnimationFrame(function(){document.title='painted';});});"
                                             "</script></body></html>")
                    .Header("Content-Type", "text/html"));
  server.Script("GET", "/routing", testsupport::FakeAnswer(200, "<html><body>Routing</body></html>")
                                       .Header("Content-Type", "text/html"));
  auto* main = new wxFrame(nullptr, wxID_ANY, "Main", wxDefaultPosition, wxSize(300, 500));
  main->Show();
  gui::ServicesBrowser::Parts parts;
  parts.mainView = [main] { return main; };
  // Both parts are callbacks that refer to locals of this test. The server and the main frame are
  // still there when the browser is reset at the end.
  parts.frameServices.serverAddress = [&] { return brisol::Utf8ToWide(server.Url("")); };
  auto browser = std::make_unique<gui::ServicesBrowser>(parts);
  // The query belongs to the address: the same full string opens the frame and finds it again.
  const std::wstring meetings = brisol::Utf8ToWide(server.Url("/meetings?t=ticket"));

  browser->OpenServiceUrl(L"Meetings", meetings);
  gui::BrowserFrame* first = browser->FindFrame(meetings);
  ASSERT_NE(nullptr, first);
  EXPECT_EQ("Meetings", first->GetTitle());
  // The expected size is given in device-independent pixels, so it has to be scaled for the
  // frame's display before the comparison.
  EXPECT_EQ(first->FromDIP(wxSize(615, 710)), first->GetSize());
  EXPECT_EQ(main, first->GetParent());
  ASSERT_NE(nullptr, first->GetMenuBar());
  auto* panel = static_cast<gui::BrowserFrameImpl*>(first)->GetBrowserPanel();
  std::wstring pageTitle;
  // The scoped connection ends with the test, before the string it writes to goes out of scope.
  boost::signals2::scoped_connection titles =
      panel->Client().ConnectOnTitleChange([&](const std::wstring& title) { pageTitle = title; });
  ASSERT_TRUE(PumpUntil([&] { return pageTitle == L"painted"; }, std::chrono::seconds(30)));
  EXPECT_EQ("Meetings", first->GetTitle()) << "the page's title is not the frame's";
  testsupport::gui::SaveScreenshot(*first, "services-browser-meetings");

  browser->OpenServiceUrl(L"Other title", meetings);
  EXPECT_EQ(first, browser->FindFrame(meetings));
  EXPECT_EQ("Meetings", first->GetTitle()) << "raised, not renamed";
  EXPECT_EQ(1u, browser->FrameCount());

  browser->OpenServiceUrl(L"Call Routing", brisol::Utf8ToWide(server.Url("/routing")));
  // A second address adds a second frame beside the first; neither replaces the other.
  EXPECT_EQ(2u, browser->FrameCount());

  first->Close();
  EXPECT_EQ(nullptr, browser->FindFrame(meetings));
  // The frame is forgotten at once, but wxWidgets deletes a closed top-level window later. Member
  // only compares the pointer, so it may be asked even after the delete.
  ASSERT_TRUE(PumpUntil([&] { return !wxPendingDelete.Member(first); }));
  browser->OpenServiceUrl(L"Meetings", meetings);
  EXPECT_NE(nullptr, browser->FindFrame(meetings));
  // Two again: the routing frame, untouched by the other's closing, and the new meetings frame.
  EXPECT_EQ(2u, browser->FrameCount());

  browser.reset();
  // Both service frames are children of the main frame. Their end is awaited first, so that the
  // browser's reset is what removed them and not the parent's Destroy.
  ASSERT_TRUE(PumpUntil([&] { return main->GetChildren().GetCount() == 0; }));
  main->Destroy();
  testsupport::gui::PumpIdle();
}

}  // namespace
