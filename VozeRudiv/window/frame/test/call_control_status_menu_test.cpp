// The call-control device menu: its entries in both modes and what a choice
// sets.

#include "window/frame/call_control_status_menu.h"

#include <filesystem>

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/timer.h>

#include "engine/remote_settings/remote_settings.h"
#include "gui/input.h"
#include "gui/pump.h"
#include "gui/screenshot.h"
#include "settings/settings_manager.h"
#include "support/doubles/call_manager_double.h"
#include "support/doubles/server_service_doubles.h"
#include "support/temp_dir.h"
#include "test_look.h"

namespace {

using Status = gui::CallControlStatusMenu::Status;

// Builds the smallest configuration document with the given answer places. Types and labels are
// inserted as they are, so they must not contain characters that XML reserves.
std::string Places(const std::vector<std::pair<std::string, std::string>>& places) {
  std::string body;
  for (const auto& [type, label] : places)
    body += "<answerplace type=\"" + type + "\" label=\"" + label + "\" uri=\"\"/>";
  return "<user-info><user-settings><answerplaces>" + body + "</answerplaces></user-settings></user-info>";
}

// Puts real settings in a temporary folder and doubles for the managers behind each menu. The
// menus hold bare pointers to these members, so a menu must not outlive its test. The folder is
// declared before the settings, whose paths lie in it, and so is removed after them.
class CallControlMenuTest : public testing::Test {
 protected:
  gui::CallControlMenuContext Context(const std::string& document) {
    return {&settings, boost::make_shared<mdl::RemoteSettings>(document), &calls, &control, &devices};
  }
  // "label:checked" of each entry after the header.
  static std::vector<std::string> Entries(gui::CallControlStatusMenu& menu) {
    std::vector<std::string> out;
    // The header is in the result as well, as its first element; it is not checkable and so never
    // gets the mark ":x".
    for (wxMenuItem* item : menu.GetMenuItems())
      out.push_back(item->GetItemLabelText().utf8_string() + (item->IsCheckable() && item->IsChecked() ? ":x" : ""));
    return out;
  }
  // Sends the event straight to the menu without opening it. The check marks stay as they were
  // built, so a test that wants to see new ones builds another menu.
  void Choose(gui::CallControlStatusMenu& menu, int id) {
    wxCommandEvent event(wxEVT_MENU, id);
    menu.ProcessEvent(event);
  }

  testsupport::TempDir temp;
  mdl::SettingsManager settings{mdl::SettingsLocation{temp.Path() / "config.dat", temp.Path() / "data"}, nullptr};
  testlook::TestLook look;
  doubles::CallManagerDouble calls;
  doubles::CallControlDouble control;
  doubles::CtiDeviceInfoDouble devices;
};

TEST_F(CallControlMenuTest, EveryPlaceIsChosenAsTheEntryTheUserSawHoweverManyThereAre) {
  // Labels sort the places; twelve of one type crossed into the next type's
  // ids before.
  std::vector<std::pair<std::string, std::string>> places;
  // Gives "Mobile a" to "Mobile l", which all sort before "Office fax".
  for (int i = 0; i < 12; ++i) places.emplace_back("mobile", "Mobile " + std::string(1, char('a' + i)));
  places.emplace_back("fax", "Office fax");
  gui::CallControlStatusMenu menu(Context(Places(places)));
  // Differs from every place listed, so the fax found at the end can only come from the choice.
  calls.options.answerPlaceType = L"soft";
  menu.UpdateMenu();
  // Twelve mobiles and the fax take the ids 1102 to 1114.
  ASSERT_EQ(menu.GetEntries().size(), 13u);
  std::vector<Status> chosen;
  auto c = menu.ConnectOnCallControlStatusSelected([&](Status s) { chosen.push_back(s); });
  // Chooses every entry in turn; the values checked after the loop are those of the last one, the
  // fax.
  for (const auto& [id, entry] : menu.GetEntries()) Choose(menu, id);
  std::vector<Status> expected(12, gui::CallControlStatus::MOBILE);
  expected.push_back(gui::CallControlStatus::FAX);
  EXPECT_EQ(chosen, expected) << "the last place has an id of its own, not one beyond the handled range";
  EXPECT_EQ(settings.GetString(L"/advanced-call-options/answer-place-type", L""), L"fax");
  // The chosen place makes the next call (the server places it there).
  EXPECT_EQ(calls.options.answerPlaceType, L"fax");
  EXPECT_EQ(control.GetSelectedDevice(), L"fax");
}

TEST_F(CallControlMenuTest, ClassicMenuShowsTheCurrentPlaceAndTheRegisteredDevicesWithoutAPlace) {
  const auto doc = Places({{"soft", "Softphone"}, {"desktop", "Desk"}, {"mobile", "Mobile"}});
  {
    gui::CallControlStatusMenu menu(Context(doc));
    calls.options.answerPlaceType = L"desktop";
    menu.UpdateMenu();
    // The places come sorted by label, not in the order of the document. With call control off,
    // the header reads "Call with" and no registered device is listed.
    EXPECT_EQ(Entries(menu), (std::vector<std::string>{"Call with", "Desk:x", "Mobile", "Softphone"}));
    EXPECT_FALSE(menu.FindItem(gui::CallControlStatusMenu::kHeaderId)->IsEnabled());
  }
  // From here on the registered devices are listed too, after the places and in the order call
  // control gives them.
  settings.SetString(L"/general/enable-call-control", L"1");
  control.devices = {{L"m", L"mobile", L""}, {L"d", L"desktop", L""}};
  gui::CallControlStatusMenu menu(Context(Places({{"soft", "Softphone"}})));
  menu.UpdateMenu();
  // Nothing is checked: the next call still uses "desktop", which is no place in this document.
  // The two phones depend on the last registered kind, which is kept for the whole process, so no
  // test that runs earlier may choose one.
  EXPECT_EQ(Entries(menu), (std::vector<std::string>{"Call Control", "Softphone", "Mobile phone", "Desktop phone"}));
  std::vector<Status> chosen;
  auto c = menu.ConnectOnCallControlStatusSelected([&](Status s) { chosen.push_back(s); });
  Choose(menu, menu.GetEntries()[2].first);  // Desktop phone
  EXPECT_EQ(chosen, std::vector<Status>{gui::CallControlStatus::DESKPHONE});
  // The default "unset" tells a stored empty text from a value that was never written.
  EXPECT_EQ(settings.GetString(L"/advanced-call-options/answer-place-type", L"unset"), L"");
  EXPECT_EQ(calls.options.answerPlaceType, L"soft");
  EXPECT_EQ(control.GetSelectedDevice(), L"desktop");
  // A new menu reads the state again and so shows what the choice has changed.
  gui::CallControlStatusMenu next(Context(Places({{"soft", "Softphone"}})));
  next.UpdateMenu();
  // The next call is made with the softphone's type, so its place is checked too.
  EXPECT_EQ(Entries(next),
            (std::vector<std::string>{"Call Control", "Softphone:x", "Mobile phone", "Desktop phone:x"}));
}

TEST_F(CallControlMenuTest, APlaceWithoutAPictureEndsTheList) {
  // "A" sorts before "B", so the type without a picture comes first and even the softphone stays
  // out.
  gui::CallControlStatusMenu menu(Context(Places({{"a-new-kind", "A"}, {"soft", "B"}})));
  menu.UpdateMenu();
  EXPECT_EQ(Entries(menu), std::vector<std::string>{"Call with"});
}

TEST_F(CallControlMenuTest, CtiV5MenuListsTheDevicesWithTheirPicturesAndAChoiceSetsTheDevice) {
  const std::string doc =
      "<user-info><user-settings><features><feature><name>ctiv5</name><enabled>true</enabled></feature></features>"
      "</user-settings><configuration-settings><device-id>me</device-id></configuration-settings></user-info>";
  devices.Add({L"me", L"VOZERUDIV", L"This computer", L""});
  devices.Add({L"d", L"DESKPHONE", L"Desk", L"TYPE_2"});
  devices.Add({L"t", L"TABLET", L"Tablet", L""});
  // The settings hold no device id yet, so the check mark comes from this selection of the
  // manager.
  devices.selected = {L"d", L"DESKPHONE", L"Desk", L"TYPE_2"};
  gui::CallControlStatusMenu menu(Context(doc));
  menu.UpdateMenu();
  EXPECT_EQ(Entries(menu), (std::vector<std::string>{"Call with", "This computer", "Desk:x", "Tablet"}));
  std::wstring picture;
  ASSERT_TRUE(gui::GetCTIv5ItemIcon(gui::CallControlStatus::VOZERUDIV, *devices.list[0], L"me", picture));
  // The device id "me" is the one the document names as this program's own, hence the special
  // picture.
  EXPECT_EQ(picture, L"device_call_handle_01_dark_n.png");
  ASSERT_TRUE(gui::GetCTIv5ItemIcon(gui::CallControlStatus::DESKPHONE, *devices.list[1], L"me", picture));
  EXPECT_EQ(picture, L"device_deskphone_03_dark_n.png");
  std::vector<std::wstring> chosen;
  auto c = menu.ConnectOnCTIv5CallControlStatusSelected(
      [&](Status, const mdl::CTIDeviceInfo& device) { chosen.push_back(device.deviceId); });
  // The third entry is the tablet; the choice must reach the listener, the settings, the device
  // manager and call control alike.
  Choose(menu, menu.GetEntries()[2].first);
  EXPECT_EQ(chosen, std::vector<std::wstring>{L"t"});
  EXPECT_EQ(settings.GetString(L"/advanced-call-options/device-info-device-id", L""), L"t");
  EXPECT_EQ(devices.selected.deviceId, L"t");
  // Call control gets the program's own lower-case text, not the TABLET of the device.
  EXPECT_EQ(control.GetSelectedDevice(), L"tablet");
}

// The menu as it opens, with the program's pictures, for a person to look at.
void ShowMenu(gui::CallControlStatusMenu& menu, const char* screenshot) {
  auto* frame = new wxFrame(nullptr, wxID_ANY, "menu", wxPoint(100, 100), wxSize(420, 520));
  testsupport::gui::ShowAndActivate(*frame);
  // PopupMenu without a position opens the menu at the pointer. This point lies inside the frame,
  // and the saved area, which starts at 130, 130, takes in the menu's corner.
  testsupport::gui::MovePointerTo(wxPoint(140, 140));
  wxTimer shot;
  bool taken = false;
  // The menu runs its own loop: look at it from there, then close it.
  shot.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    testsupport::gui::SaveScreenArea(130, 130, 300, 420, screenshot);
    taken = true;
    testsupport::gui::PressKey(WXK_ESCAPE);
  });
  // Started before the menu opens, because PopupMenu returns only after the menu has closed. The
  // half second gives the menu time to be drawn.
  shot.StartOnce(500);
  frame->PopupMenu(&menu);
  // Fails if the menu closed before the timer fired, in which case there would be no picture.
  EXPECT_TRUE(taken);
  frame->Destroy();
  testsupport::gui::PumpIdle();
}

// Every picture the menu names, for every kind of place and device it can
// list, is one of the program's files: a missing one throws where the menu
// is built.
TEST_F(CallControlMenuTest, EveryPictureTheMenuCanShowIsAmongTheProgramsPictures) {
  const std::filesystem::path folder = std::filesystem::path(VOZERUDIV_RESOURCES_SOURCE) / "images";
  look.SetAllFrom(folder.string());
  look.asked.clear();
  const std::string ctiv5 =
      "<user-info><user-settings><features><feature><name>ctiv5</name><enabled>true</enabled></feature></features>"
      "</user-settings><configuration-settings><device-id>me</device-id></configuration-settings></user-info>";
  settings.SetString(L"/general/enable-call-control", L"1");
  control.devices = {{L"m", L"mobile", L""}, {L"d", L"desktop", L""}};
  devices.Add({L"me", L"VOZERUDIV", L"This computer", L""});
  // Seven types with three sub types each make 21 devices; with "me" that gives the 22 entries
  // expected below.
  for (const wchar_t* type : {L"VOZERUDIV", L"DESKPHONE", L"MOBILE", L"TABLET", L"DECT", L"PBX", L"THIRD_PARTY"})
    for (const wchar_t* subType : {L"", L"TYPE_1", L"TYPE_2"})
      devices.Add({std::wstring(type) + subType, type, std::wstring(type) + L" " + subType, subType});
  // The first document has places for desktop and mobile, so the registered devices add nothing
  // and 8 entries remain. The second has one place, to which the two registered devices are added:
  // 3.
  const struct {
    const char* menu;
    std::string document;
    std::size_t entries;
  } menus[] = {
      {"every place", Places({{"soft", "Softphone"}, {"desktop", "Desk"}, {"mobile", "Mobile"}, {"", "All phones"},
                              {"fxs", "Analog"}, {"external_pbx", "PBX"}, {"unknown", "Unknown"}, {"fax", "Fax"}}),
       8},
      {"registered devices", Places({{"soft", "Softphone"}}), 3},
      {"devices of call control", ctiv5, 22},
  };
  for (const auto& m : menus) {
    SCOPED_TRACE(m.menu);
    // Forgets the pictures of the menu before, so the count below belongs to this one alone.
    look.asked.clear();
    gui::CallControlStatusMenu menu(Context(m.document));
    menu.UpdateMenu();
    EXPECT_EQ(m.entries, menu.GetEntries().size());
    EXPECT_EQ(m.entries, look.asked.size()) << "one picture per entry";
    for (const std::wstring& name : look.asked) {
      wxImage image;
      // The file must exist and also load as an image, so a damaged picture fails here like a
      // missing one.
      EXPECT_TRUE(std::filesystem::is_regular_file(folder / name) && image.LoadFile((folder / name).string()) &&
                  image.IsOk())
          << wxString(name);
    }
  }
  // The menus of the loop went with their scope, so two are built anew for the screenshots.
  gui::CallControlStatusMenu classic(Context(menus[0].document));
  classic.UpdateMenu();
  ShowMenu(classic, "call-control-menu-places");
  gui::CallControlStatusMenu devicesMenu(Context(ctiv5));
  devicesMenu.UpdateMenu();
  ShowMenu(devicesMenu, "call-control-menu-devices");
}

// Needs no fixture, as these functions take nothing but the type. The expected names differ in
// form: the hover picture comes without a file extension, the shadow picture with one.
TEST(CallControlLabels, LabelsAndPicturesByType) {
  EXPECT_EQ(gui::GetDeviceLabelForType(gui::CallControlStatus::UNKNOWN), L"Call With / Call Control");
  EXPECT_EQ(gui::GetDeviceLabelForType(gui::CallControlStatus::DESKPHONE), L"Call Using Desktop phone");
  EXPECT_EQ(gui::GetDeviceHoverIconForType(gui::CallControlStatus::MOBILE), L"device_mobile_hover");
  EXPECT_EQ(gui::GetDeviceShadowIconForType(gui::CallControlStatus::TABLET), L"phone_small_n.png");
}

}  // namespace
