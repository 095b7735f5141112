/*
 * Puts the call bar and the number marking behind a small set of C functions that work on two
 * opaque types, one for a window's bar and one for a mail view. vr_module_start has to succeed
 * first, as it makes the services that all bars and views share; until then the two create
 * functions return null, and the other functions accept that null. Message text and contacts come
 * in as C strings and go to the bar as buttons and records. Numbers picked from the bar, from a
 * marked place or from the selection all end in the same call function, which checks them again.
 * Exceptions thrown while something is being created are caught here, so they do not reach C code.
 */
#include "module/window_bridge.h"

#include <gio/gdesktopappinfo.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "core/app.h"
#include "core/call_messages.h"
#include "core/command_bar.h"
#include "core/glib_timer_source.h"
#include "core/message_numbers.h"
#include "core/phone_number_recognizer.h"
#include "core/program_link.h"
#include "core/text.h"
#include "module/bar_view.h"
#include "module/display_numbers.h"

namespace pellwick {

namespace {

// What every window shares.
struct ModuleServices {
  std::unique_ptr<App> app;
  std::unique_ptr<AppRemoteClient> program;
  GlibTimeoutSource timers;
  std::string moduleFolder;

  // The program installed beside the module, else the desktop's launcher of
  // it. A running program takes a second start over and stays the only one.
  void LaunchProgram() const {
    // A program file beside the module wins over the desktop entry. Once it is found the launcher
    // is not tried any more, even if the start fails; the failure is only logged.
    const std::string beside = moduleFolder + "/vozerudiv";
    GError* error = nullptr;
    if (g_file_test(beside.c_str(), G_FILE_TEST_IS_EXECUTABLE)) {
      gchar* argv[] = {const_cast<gchar*>(beside.c_str()), nullptr};
      // No process id is asked for, so GLib itself clears up after the child when it ends.
      if (!g_spawn_async(nullptr, argv, nullptr, G_SPAWN_DEFAULT, nullptr, nullptr, nullptr, &error)) {
        g_warning("vozerudiv: cannot start %s: %s", beside.c_str(), error->message);
        g_clear_error(&error);
      }
      return;
    }
    // This gives null when no such desktop entry is installed, which leads to the warning at the
    // end.
    if (GDesktopAppInfo* launcher = g_desktop_app_info_new("vozerudiv.desktop")) {
      if (!g_app_info_launch(G_APP_INFO(launcher), nullptr, nullptr, &error)) {
        g_warning("vozerudiv: cannot start the program: %s", error->message);
        g_clear_error(&error);
      }
      g_object_unref(launcher);
      return;
    }
    g_warning("vozerudiv: the program is neither beside the module nor installed as vozerudiv.desktop");
  }
};

// Set once by vr_module_start and not reset afterwards. Windows and displays keep references into
// it, so it has to outlive them all.
std::unique_ptr<ModuleServices> s_services;

// A number of a message (from the bar's menu, a marked number or the
// selection): checked once more, then a call of the program's own device;
// a program that is signed out says so, over the window the user acted in.
void CallNumberOfMessage(ModuleServices& services, const std::wstring& text, GtkWidget* near,
                         const std::shared_ptr<bool>& alive) {
  // The call uses the form that DialableNumber returns, not the text that came in; text it does
  // not accept is logged and no call is made.
  const auto number = DialableNumber(text);
  if (!number) {
    g_warning("vozerudiv: not a number to call: %s", ToUtf8(text).c_str());
    return;
  }
  // The callback holds its own share of alive and tests it first. near is a plain pointer that may
  // be used only while the flag is still true.
  services.program->PlaceCall(*number, std::wstring(), [&services, near, alive](CallOutcome outcome) {
    if (!*alive) return;
    if (const auto message = MessageForNumberCall(outcome, *services.app)) ShowUserMessage(near, *message);
  });
}

// C callers leave out a value by passing null, which becomes an empty string here.
std::wstring Text(const char* value) { return value ? FromUtf8(value) : std::wstring(); }

void Add(ContactRecord::Numbers& list, const char* number) { AddUniqueNumber(list, {Text(number), std::wstring()}); }

// Every string is converted into one of the record's own, so the VrContact and what it points to
// need to last only for the call.
ContactRecord ToRecord(const VrContact& c) {
  ContactRecord record;
  record.EntryId = Text(c.uid);
  record.FirstName = Text(c.first_name);
  record.LastName = Text(c.last_name);
  Add(record.BusinessTelephoneNumber, c.business_phone);
  Add(record.HomeTelephoneNumber, c.home_phone);
  Add(record.MobileTelephoneNumber, c.mobile_phone);
  record.IMAddress = Text(c.im_address);
  record.FullName = Text(c.full_name);
  record.FileAs = Text(c.file_as);
  Add(record.BusinessFaxNumber, c.business_fax);
  Add(record.OtherFaxNumber, c.other_fax);
  Add(record.OtherTelephoneNumber, c.other_phone);
  record.PrimaryTelephoneNumber = Text(c.primary_phone);
  record.CompanyName = Text(c.company);
  record.Department = Text(c.department);
  record.Title = Text(c.title);
  record.MailingAddressStreet = Text(c.street);
  record.MailingAddressState = Text(c.region);
  record.MailingAddressCity = Text(c.city);
  record.MailingAddressPostalCode = Text(c.postal_code);
  record.MailingAddressPostOfficeBox = Text(c.po_box);
  record.MailingAddressCountry = Text(c.country);
  record.Email1Address = Text(c.email1);
  record.Email2Address = Text(c.email2);
  record.Email3Address = Text(c.email3);
  return record;
}

}  // namespace
}  // namespace pellwick

// One mail view's marked numbers and its selection's number.
struct VrDisplay {
  // The second callback captures only this and reads widget and alive when a number is clicked.
  // That matters because alive is declared after numbers and does not exist yet while numbers is
  // being built.
  VrDisplay(pellwick::ModuleServices& services, GtkWidget* webView)
      : services(services),
        widget(webView),
        numbers(
            WEBKIT_WEB_VIEW(webView),
            [&services](const std::wstring& number) { return pellwick::NumberCallCaption(number, *services.app); },
            [this](const std::wstring& number) { pellwick::CallNumberOfMessage(this->services, number, widget, alive); }) {}
  // A call placed from this view may be answered later; its callback then sees false and leaves
  // the widget alone.
  ~VrDisplay() { *alive = false; }

  pellwick::ModuleServices& services;
  GtkWidget* widget;
  pellwick::DisplayNumbers numbers;
  // The number last offered for the menu, already checked by DialableNumber; empty when the
  // selection is no number, after a new load and once it was called.
  std::optional<std::wstring> selection;
  std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};

// One window's bar: its widgets, its logic, and the numbers of the message
// it shows.
struct VrWindow {
  // Connects the clicks and empties the message numbers before Init, so the bar starts with no
  // message's numbers in it.
  VrWindow(pellwick::ModuleServices& services, const char* kind)
      : services(services),
        bar(*services.app, *services.program, services.timers, view, [&services] { services.LaunchProgram(); }) {
    view.OnStatusClick([this] { bar.OnStatusButtonClick(); });
    view.OnNumberClick([this](const std::wstring& tag, const std::wstring& caption) { bar.OnNumberClick(tag, caption); });
    view.OnAnswerPlaceClick(
        [this](const std::wstring& tag, const std::wstring& caption) { bar.OnAnswerPlaceClick(tag, caption); });
    view.OnMessageNumberClick([this](const std::wstring& number, const std::wstring&) { CallFoundNumber(number); });
    view.SetMessageNumbers(services.app->GetText(107), {});
    bar.Init(kind);
  }
  // The flag goes first, so that an outcome arriving from now on shows no message; then the bar is
  // closed while view still exists.
  ~VrWindow() {
    *alive = false;
    bar.Close();
  }

  void CallFoundNumber(const std::wstring& number) {
    pellwick::CallNumberOfMessage(services, number, view.Widget(), alive);
  }

  pellwick::ModuleServices& services;
  // bar is built with view, so view must stay declared before it.
  pellwick::GtkBarView view;
  pellwick::CommandBar bar;
  std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};

extern "C" {

gboolean vr_module_start(const char* module_folder) {
  using namespace pellwick;
  // Evolution loads a module's types again whenever it uses them anew; the
  // services are made once, for the windows already open too.
  if (s_services) return TRUE;
  try {
    // Everything is built in a local object and moved to s_services only at the end. A start that
    // fails on the way leaves s_services null, so a later one can try again from the beginning.
    auto services = std::make_unique<ModuleServices>();
    services->moduleFolder = module_folder ? module_folder : ".";
    services->app = std::make_unique<App>(std::filesystem::path(services->moduleFolder) / "appsettings.dat",
                                          UserSettings::DefaultFile());
    GError* error = nullptr;
    // Waits for the session bus, which the link to the program needs. Without it the start fails
    // and no window gets a bar.
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (bus == nullptr) {
      g_warning("vozerudiv: no session bus, so no call bar: %s", error ? error->message : "");
      g_clear_error(&error);
      return FALSE;
    }
    services->program = std::make_unique<AppRemoteClient>(bus);
    g_object_unref(bus);
    g_message("vozerudiv: call bar module loaded for %s", ToUtf8(services->app->GetApplicationName()).c_str());
    s_services = std::move(services);
    return TRUE;
  } catch (const std::exception& e) {
    g_warning("vozerudiv: the module cannot start: %s", e.what());
    return FALSE;
  }
}

VrWindow* vr_window_new(GtkWindow*, const char* kind) {
  // Null means no bar for this window; the other vr_window functions take it and do nothing.
  if (!pellwick::s_services) return nullptr;
  try {
    return new VrWindow(*pellwick::s_services, kind);
  } catch (const std::exception& e) {
    g_warning("vozerudiv: no call bar in this window: %s", e.what());
    return nullptr;
  }
}

// Deleting null is allowed, so the result of a failed vr_window_new can be passed here as well.
void vr_window_free(VrWindow* window) { delete window; }

GtkWidget* vr_window_bar_widget(VrWindow* window) { return window ? window->view.Widget() : nullptr; }

void vr_window_set_in_mail_view(VrWindow* window, gboolean in_mail) {
  if (window) window->view.SetInMailView(in_mail);
}

void vr_window_set_contact(VrWindow* window, const VrContact* contact) {
  if (window == nullptr) return;
  // Null stands for no known contact and clears the one shown before.
  if (contact == nullptr) {
    window->bar.SetContact(std::nullopt);
  } else {
    window->bar.SetContact(pellwick::ToRecord(*contact));
  }
}

void vr_window_set_message_text(VrWindow* window, const char* text) {
  if (window == nullptr) return;
  std::vector<pellwick::BarButton> buttons;
  // With null text, or text without numbers, the list stays empty and the buttons of the last
  // message go away.
  if (text != nullptr) {
    for (const auto& number : pellwick::FindNumbersInMessage(pellwick::FromUtf8(text))) {
      buttons.push_back({pellwick::NumberCallCaption(number.text, *window->services.app), number.text});
    }
  }
  window->view.SetMessageNumbers(window->services.app->GetText(107), buttons);
}

VrDisplay* vr_display_new(GtkWidget* web_view) {
  // The type test also turns down a null widget, so VrDisplay can count on having a real web view.
  if (!pellwick::s_services || !WEBKIT_IS_WEB_VIEW(web_view)) return nullptr;
  try {
    return new VrDisplay(*pellwick::s_services, web_view);
  } catch (const std::exception& e) {
    g_warning("vozerudiv: no numbers marked in this view: %s", e.what());
    return nullptr;
  }
}

void vr_display_free(VrDisplay* display) { delete display; }

// The marks and the selection belong to the page that is being replaced; a selection kept here
// could be called from the new page's menu.
void vr_display_load_started(VrDisplay* display) {
  if (display == nullptr) return;
  display->numbers.Clear();
  display->selection.reset();
}

void vr_display_content_loaded(VrDisplay* display, const char* frame_id) {
  // A null frame id is passed on as an empty string.
  if (display) display->numbers.Mark(frame_id ? frame_id : "");
}

// Remembers the selected number and returns a menu label for it, or null when the selection is no
// number to call. The earlier selection is overwritten in either case. The label is allocated with
// g_strdup, so the caller has to release it with g_free.
char* vr_display_set_selection(VrDisplay* display, const char* text) {
  if (display == nullptr) return nullptr;
  display->selection = text ? pellwick::DialableNumber(pellwick::FromUtf8(text)) : std::nullopt;
  if (!display->selection) return nullptr;
  const pellwick::App& app = *display->services.app;
  // A menu item's label takes "_" as its mnemonic mark.
  std::string caption = pellwick::ToUtf8(app.GetText(107) + L" " + *display->selection);
  std::string label;
  // Doubling makes GTK show the character itself: "a_b" becomes "a__b". Going byte by byte does no
  // harm to UTF-8, where "_" is never part of a longer character.
  for (char c : caption) label += c == '_' ? std::string("__") : std::string(1, c);
  return g_strdup(label.c_str());
}

void vr_display_call_selection(VrDisplay* display) {
  if (display == nullptr || !display->selection) return;
  // One choice, one call: the menu may hand the item's activation on more
  // than once (it shows in the view's menu and in the window's).
  const std::wstring number = *display->selection;
  display->selection.reset();
  pellwick::CallNumberOfMessage(display->services, number, display->widget, display->alive);
}

}  // extern "C"
