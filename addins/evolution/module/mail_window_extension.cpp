// The call bar in Evolution's windows: the main window's mail view (the
// "explorer", which follows the message list's selection) and the message
// window (the "inspector", which shows one message).
#include <libemail-engine/libemail-engine.h>
#include <libedataserver/libedataserver.h>
#include <mail/e-mail-browser.h>
#include <mail/e-mail-reader.h>
#include <shell/e-shell-view.h>
#include <shell/e-shell-window.h>

#include <memory>
#include <string>

#include "core/call_messages.h"
#include "core/command_bar.h"
#include "core/phone_number_recognizer.h"
#include "module/bar_view.h"
#include "module/message_reader.h"
#include "module/module_services.h"

namespace pellwick {

namespace {

// One window's bar: the view, its logic, and what the window shows.
class WindowHandler {
 public:
  // Hands the view's click signals to bar_ and calls Init last, when every click already has its
  // receiver.
  WindowHandler(GtkWindow* window, const char* sectionKind, ModuleServices& services)
      : window_(window),
        services_(services),
        bar_(*services.app, *services.program, services.timers, view_, [&services] { services.LaunchProgram(); }) {
    view_.OnStatusClick([this] { bar_.OnStatusButtonClick(); });
    view_.OnNumberClick([this](const std::wstring& tag, const std::wstring& caption) { bar_.OnNumberClick(tag, caption); });
    view_.OnAnswerPlaceClick(
        [this](const std::wstring& tag, const std::wstring& caption) { bar_.OnAnswerPlaceClick(tag, caption); });
    // Numbers found in the message go to CallFoundNumber, not to bar_; the button's caption is not
    // needed for the call.
    view_.OnMessageNumberClick([this](const std::wstring& number, const std::wstring&) { CallFoundNumber(number); });
    bar_.Init(sectionKind);
    // The user can close the window while this object still exists, so the bar's logic is shut
    // down on "destroy" and not first in the destructor.
    destroyHandler_ = g_signal_connect(window_, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer self) {
                                         static_cast<WindowHandler*>(self)->Close();
                                       }),
                                       this);
  }
  // window_ is a plain pointer without a reference. closed_ is tested first because it is set once
  // "destroy" has run, and from then on the window is not touched again.
  ~WindowHandler() {
    if (!closed_ && g_signal_handler_is_connected(window_, destroyHandler_)) {
      g_signal_handler_disconnect(window_, destroyHandler_);
    }
    Close();
    ForgetReader();
    // The contact lookup and the text fetch hold a bare this and do not look at alive_. Cancelling
    // them here is what keeps their answers from reaching a deleted object.
    if (cancellable_) {
      g_cancellable_cancel(cancellable_);
      g_object_unref(cancellable_);
    }
  }

  // Puts the bar below the window's main toolbar (retried until the window
  // has built it).
  void Attach(GtkWidget* mainToolbar) {
    // A missing toolbar, or one whose parent is no GtkBox, leaves attached_ false, so
    // FollowActiveView tries again at its next run.
    GtkWidget* parent = mainToolbar ? gtk_widget_get_parent(mainToolbar) : nullptr;
    if (!GTK_IS_BOX(parent)) return;
    gint position = 0;
    gtk_container_child_get(GTK_CONTAINER(parent), mainToolbar, "position", &position, nullptr);
    // Packing puts the bar behind the box's other children; the reorder then moves it directly
    // under the toolbar. With the toolbar at position 1 the bar ends at 2.
    gtk_box_pack_start(GTK_BOX(parent), view_.Widget(), FALSE, FALSE, 0);
    gtk_box_reorder_child(GTK_BOX(parent), view_.Widget(), position + 1);
    attached_ = true;
  }
  bool Attached() const { return attached_; }

  GtkBarView& View() { return view_; }

  // Follows a reader's selection (the message list, or the message window's
  // one message).
  void FollowReader(EMailReader* reader) {
    // FollowActiveView passes the same reader each time the user comes back to the mail view.
    // Returning here spares a second signal connection and a repeated lookup.
    if (reader == reader_) return;
    ForgetReader();
    reader_ = E_MAIL_READER(g_object_ref(reader));
    changedHandler_ = g_signal_connect(reader_, "changed", G_CALLBACK(+[](EMailReader*, gpointer self) {
                                         static_cast<WindowHandler*>(self)->SelectionChanged();
                                       }),
                                       this);
    // "changed" tells only of later changes, so the message already selected is read once by hand.
    SelectionChanged();
  }

 private:
  // The signal goes before the reference: the reader may live on after this object, and its
  // "changed" would then call into freed memory.
  void ForgetReader() {
    if (reader_ == nullptr) return;
    g_signal_handler_disconnect(reader_, changedHandler_);
    g_object_unref(reader_);
    reader_ = nullptr;
  }

  // Reached from the "destroy" signal and from the destructor, in either order; closed_ makes sure
  // that bar_ is closed once.
  void Close() {
    if (closed_) return;
    closed_ = true;
    bar_.Close();
  }

  void SelectionChanged() {
    // The reader stays connected until the destructor, so "changed" can still come in after the
    // window was destroyed.
    if (closed_ || reader_ == nullptr) return;
    // Stops the requests for the message selected before. Without this a slow answer for the old
    // message could overwrite the contact or the numbers of the new one.
    if (cancellable_) {
      g_cancellable_cancel(cancellable_);
      g_object_unref(cancellable_);
    }
    cancellable_ = g_cancellable_new();
    // This is a reference of our own, given back on both ways out of the method.
    CamelFolder* folder = e_mail_reader_ref_folder(reader_);
    GPtrArray* uids = e_mail_reader_get_selected_uids(reader_);
    // A copy, since the array is released before the uid is used. With three messages selected,
    // index 2 is taken; the test of len keeps 0 - 1 from wrapping round to a huge index.
    std::string uid;
    // The last of a selection, as the message list reports them.
    if (uids && uids->len > 0) uid = static_cast<const char*>(g_ptr_array_index(uids, uids->len - 1));
    if (uids) g_ptr_array_unref(uids);
    // With no folder or no selection, both the contact and the number buttons are emptied, so
    // nothing of the last message stays in the bar.
    if (folder == nullptr || uid.empty()) {
      bar_.SetContact(std::nullopt);
      view_.SetMessageNumbers(services_.app->GetText(107), {});
      if (folder) g_object_unref(folder);
      return;
    }
    EMailBackend* backend = e_mail_reader_get_backend(reader_);
    ESourceRegistry* registry = e_mail_session_get_registry(e_mail_backend_get_session(backend));
    EShell* shell = e_shell_backend_get_shell(E_SHELL_BACKEND(backend));
    if (em_utils_folder_is_outbox(registry, folder)) {
      // Messages waiting to go out are the user's own.
      bar_.SetContact(std::nullopt);
    } else {
      // The answer can come before this call returns, for instance when the message has no sender
      // address, so bar_ must be ready for SetContact by now.
      LookupContactByEmail(shell, SenderAddress(folder, uid), cancellable_,
                           [this](const std::optional<ContactRecord>& contact) { bar_.SetContact(contact); });
    }
    // Runs for outbox messages too: only the contact lookup is left out there. A message that
    // cannot be loaded arrives as empty text and so clears the buttons.
    FetchMessageText(folder, uid, cancellable_, [this](const std::wstring& text) {
      std::vector<BarButton> buttons;
      for (const RecognizedNumber& number : RecognizeNumbers(text)) {
        buttons.push_back({NumberCallCaption(number.text, *services_.app), number.text});
      }
      view_.SetMessageNumbers(services_.app->GetText(107), buttons);
    });
    // The running fetch keeps its own reference to the folder, as asynchronous GIO-style calls do
    // with their source object.
    g_object_unref(folder);
  }

  // The outcome may arrive after the window is gone. The callback therefore holds its own share of
  // alive_ and tests it before it uses services_ or view_ through this. An outcome without a
  // message shows nothing.
  void CallFoundNumber(const std::wstring& number) {
    services_.program->PlaceCall(number, std::wstring(), [this, alive = alive_](CallOutcome outcome) {
      if (!*alive) return;
      if (const auto message = MessageForNumberCall(outcome, *services_.app)) view_.ShowMessage(*message);
    });
  }

  GtkWindow* window_;
  ModuleServices& services_;
  // bar_ is constructed with view_, so view_ has to be declared before it; members are destroyed
  // in reverse order, bar_ first.
  GtkBarView view_;
  CommandBar bar_;
  gulong destroyHandler_ = 0;
  bool attached_ = false;
  bool closed_ = false;
  EMailReader* reader_ = nullptr;
  gulong changedHandler_ = 0;
  GCancellable* cancellable_ = nullptr;
  // Shared with the callbacks of calls in progress, so the flag can still be read after this
  // object is deleted.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

 public:
  // To be called before the delete, as DropHandler does; the destructor does not clear the flag
  // itself.
  void Dead() { *alive_ = false; }
};

}  // namespace
}  // namespace pellwick

// GObject's type macros want the names at file scope.
extern "C" {

// GObject allocates this struct and runs no C++ constructors, so handler is a plain pointer, set
// to null in the init function and deleted in dispose. parent must stay the first member, because
// the casts between the types rely on it.
typedef struct {
  EExtension parent;
  pellwick::WindowHandler* handler;
} VrMailWindowExtension;
typedef struct {
  EExtensionClass parent_class;
} VrMailWindowExtensionClass;

// Same layout and same ownership as the main window's extension.
typedef struct {
  EExtension parent;
  pellwick::WindowHandler* handler;
} VrMailBrowserExtension;
typedef struct {
  EExtensionClass parent_class;
} VrMailBrowserExtensionClass;

}

// The macros define the parent_class pointers and the register_type functions used below, and
// expect class_init, class_finalize and init functions of exactly these names.
G_DEFINE_DYNAMIC_TYPE(VrMailWindowExtension, vr_mail_window_extension, E_TYPE_EXTENSION)
G_DEFINE_DYNAMIC_TYPE(VrMailBrowserExtension, vr_mail_browser_extension, E_TYPE_EXTENSION)

namespace {

using pellwick::WindowHandler;

// Takes the pointer by reference so that the extension's own field becomes null. Dispose may run
// more than once, and an idle call may still be waiting; both then find null and do nothing.
void DropHandler(WindowHandler*& handler) {
  if (handler == nullptr) return;
  handler->Dead();
  delete handler;
  handler = nullptr;
}

// The main window: the bar shows while the mail view does, and follows the
// mail view's message list.
void FollowActiveView(VrMailWindowExtension* extension) {
  // Runs once from the idle call and again at each change of the active view, so every step here
  // must bear repeating.
  EShellWindow* window = E_SHELL_WINDOW(e_extension_get_extensible(E_EXTENSION(extension)));
  WindowHandler* handler = extension->handler;
  if (handler == nullptr) return;
  if (!handler->Attached()) handler->Attach(e_shell_window_get_managed_widget(window, "/main-toolbar"));
  const char* active = e_shell_window_get_active_view(window);
  // A window without an active view yet counts as not being in the mail view.
  const bool inMail = active && g_strcmp0(active, "mail") == 0;
  handler->View().SetInMailView(inMail);
  // The reader followed so far is kept while another view is open; only the bar is told of the
  // change.
  if (!inMail) return;
  EShellView* view = e_shell_window_get_shell_view(window, "mail");
  EShellContent* content = view ? e_shell_view_get_shell_content(view) : nullptr;
  // The content is followed only if it implements the mail reader interface.
  if (content && E_IS_MAIL_READER(content)) handler->FollowReader(E_MAIL_READER(content));
}

void WindowConstructed(GObject* object) {
  // The parent class goes first. The window this extension belongs to can be asked for from here
  // on, as construction properties are set by now.
  G_OBJECT_CLASS(vr_mail_window_extension_parent_class)->constructed(object);
  auto* extension = reinterpret_cast<VrMailWindowExtension*>(object);
  pellwick::ModuleServices* services = pellwick::Services();
  // Without services handler stays null, and this window simply gets no bar.
  if (services == nullptr) return;
  EShellWindow* window = E_SHELL_WINDOW(e_extension_get_extensible(E_EXTENSION(extension)));
  extension->handler = new WindowHandler(GTK_WINDOW(window), "explorer", *services);
  // The swapped connection passes the extension as the first argument, in place of the window.
  g_signal_connect_swapped(window, "notify::active-view", G_CALLBACK(+[](VrMailWindowExtension* self) {
                             FollowActiveView(self);
                           }),
                           extension);
  // The window builds its toolbars and views after its extensions: look
  // once it is idle.
  g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, +[](gpointer data) -> gboolean {
        // The idle call holds a reference, so the extension's memory is still there when it runs.
        // If dispose came first, handler is null and FollowActiveView returns at once.
        FollowActiveView(static_cast<VrMailWindowExtension*>(data));
        return G_SOURCE_REMOVE;
      },
      g_object_ref(extension), g_object_unref);
}

void WindowDispose(GObject* object) {
  // The handler goes before the parent class takes its own part of the object down.
  DropHandler(reinterpret_cast<VrMailWindowExtension*>(object)->handler);
  G_OBJECT_CLASS(vr_mail_window_extension_parent_class)->dispose(object);
}

void BrowserConstructed(GObject* object) {
  G_OBJECT_CLASS(vr_mail_browser_extension_parent_class)->constructed(object);
  auto* extension = reinterpret_cast<VrMailBrowserExtension*>(object);
  pellwick::ModuleServices* services = pellwick::Services();
  if (services == nullptr) return;
  EMailBrowser* browser = E_MAIL_BROWSER(e_extension_get_extensible(E_EXTENSION(extension)));
  extension->handler = new WindowHandler(GTK_WINDOW(browser), "inspector", *services);
  g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, +[](gpointer data) -> gboolean {
        auto* self = static_cast<VrMailBrowserExtension*>(data);
        // The window may have been closed before the main loop became idle; then the handler, or
        // the window itself, is gone.
        if (self->handler == nullptr) return G_SOURCE_REMOVE;
        EMailBrowser* window = E_MAIL_BROWSER(e_extension_get_extensible(E_EXTENSION(self)));
        if (window == nullptr) return G_SOURCE_REMOVE;
        self->handler->Attach(gtk_ui_manager_get_widget(e_mail_browser_get_ui_manager(window), "/main-toolbar"));
        // The message window is itself the reader, so there is no active view to watch as in the
        // main window.
        self->handler->FollowReader(E_MAIL_READER(window));
        return G_SOURCE_REMOVE;
      },
      g_object_ref(extension), g_object_unref);
}

void BrowserDispose(GObject* object) {
  DropHandler(reinterpret_cast<VrMailBrowserExtension*>(object)->handler);
  G_OBJECT_CLASS(vr_mail_browser_extension_parent_class)->dispose(object);
}

}  // namespace

// extensible_type decides for which objects Evolution creates the extension: here one for each
// shell window.
static void vr_mail_window_extension_class_init(VrMailWindowExtensionClass* klass) {
  G_OBJECT_CLASS(klass)->constructed = WindowConstructed;
  G_OBJECT_CLASS(klass)->dispose = WindowDispose;
  E_EXTENSION_CLASS(klass)->extensible_type = E_TYPE_SHELL_WINDOW;
}
// The dynamic type macro needs this function even when there is nothing to release.
static void vr_mail_window_extension_class_finalize(VrMailWindowExtensionClass*) {}
static void vr_mail_window_extension_init(VrMailWindowExtension* extension) { extension->handler = nullptr; }

// Tied to the message window's type, so each message window gets an extension and a bar of its
// own.
static void vr_mail_browser_extension_class_init(VrMailBrowserExtensionClass* klass) {
  G_OBJECT_CLASS(klass)->constructed = BrowserConstructed;
  G_OBJECT_CLASS(klass)->dispose = BrowserDispose;
  E_EXTENSION_CLASS(klass)->extensible_type = E_TYPE_MAIL_BROWSER;
}
static void vr_mail_browser_extension_class_finalize(VrMailBrowserExtensionClass*) {}
static void vr_mail_browser_extension_init(VrMailBrowserExtension* extension) { extension->handler = nullptr; }

namespace pellwick {

// The type is registered with the module given, as a dynamic type has to be, and not with the
// program for good.
void RegisterMailWindowExtension(GTypeModule* module) { vr_mail_window_extension_register_type(module); }

void RegisterMailBrowserExtension(GTypeModule* module) {
  // A message window takes extensions only where Evolution made it
  // extensible.
  if (g_type_is_a(E_TYPE_MAIL_BROWSER, E_TYPE_EXTENSIBLE)) vr_mail_browser_extension_register_type(module);
}

}  // namespace pellwick
