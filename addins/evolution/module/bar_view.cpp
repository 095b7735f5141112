/*
 * Builds the call bar from GTK widgets: a status button and three menu buttons on one toolbar. The
 * setters push captions, menu items and visibility into the widgets, and Fill rebuilds a whole
 * menu each time its list changes. Clicks go the other way: the widgets' signals reach the stored
 * callbacks, and a menu item brings its tag and caption along. Whether the toolbar shows depends
 * on two flags kept apart, the wish for the bar and the mail view being open. Messages appear in
 * dialogs that do not block the caller.
 */
#include "module/bar_view.h"

#include "core/call_messages.h"
#include "core/text.h"

namespace pellwick {

namespace {

// The name a test finds the widget by, also for the accessibility tools
// (their "accessible id"), which is how a run of the mail client drives it.
void Name(GtkWidget* widget, const char* name) {
  gtk_widget_set_name(widget, name);
  atk_object_set_accessible_id(gtk_widget_get_accessible(widget), name);
}

// What a menu item hands back when it is activated.
struct ItemData {
  // Points at the view's member and is no copy, so a callback set after the menu was filled is
  // still the one called; the item must not outlive the view.
  GtkBarView::Click* click;
  std::wstring tag;
  std::wstring caption;
};

void ActivateItem(GtkMenuItem*, gpointer data) {
  const auto* item = static_cast<ItemData*>(data);
  if (*item->click) (*item->click)(item->tag, item->caption);
}

// Runs when the signal connection ends, at the latest with the menu item, and frees what Fill
// allocated.
void FreeItem(gpointer data, GClosure*) { delete static_cast<ItemData*>(data); }

}  // namespace

GtkBarView::GtkBarView() : toolbar_(gtk_toolbar_new()) {
  // Turns the floating reference into the view's own, so the toolbar survives being taken out of a
  // container; the destructor gives it back.
  g_object_ref_sink(toolbar_);
  Name(toolbar_, "vozerudiv-bar");
  gtk_toolbar_set_style(GTK_TOOLBAR(toolbar_), GTK_TOOLBAR_BOTH_HORIZ);

  status_ = gtk_tool_button_new(gtk_image_new_from_icon_name("user-offline", GTK_ICON_SIZE_LARGE_TOOLBAR), nullptr);
  Name(GTK_WIDGET(status_), "vozerudiv-status");
  g_signal_connect(status_, "clicked", G_CALLBACK(+[](GtkToolButton*, gpointer self) {
                     auto* view = static_cast<GtkBarView*>(self);
                     if (view->statusClick_) view->statusClick_();
                   }),
                   this);
  gtk_toolbar_insert(GTK_TOOLBAR(toolbar_), status_, -1);
  numbers_ = AddMenuButton("vozerudiv-numbers");
  answerPlaces_ = AddMenuButton("vozerudiv-answer-places");
  messageNumbers_ = AddMenuButton("vozerudiv-message-numbers");
  // This must come before the two no-show-all calls, which would make it skip those items and
  // leave their buttons hidden. Afterwards the flag keeps a show_all on the whole window from
  // revealing items that were hidden on purpose.
  gtk_widget_show_all(toolbar_);
  gtk_widget_set_no_show_all(GTK_WIDGET(answerPlaces_.item), TRUE);
  gtk_widget_set_no_show_all(GTK_WIDGET(messageNumbers_.item), TRUE);
  gtk_widget_hide(GTK_WIDGET(messageNumbers_.item));
}

GtkBarView::~GtkBarView() {
  // Destroying takes the toolbar out of its window and ends its children with their signals, which
  // hold a bare pointer to this view; only then is the own reference dropped.
  gtk_widget_destroy(toolbar_);
  g_object_unref(toolbar_);
}

// The toolbar accepts only tool items, hence the wrapper around the button. The returned pointers
// are borrowed and hold as long as the toolbar does.
GtkBarView::MenuButton GtkBarView::AddMenuButton(const char* name) {
  MenuButton menu;
  menu.item = gtk_tool_item_new();
  menu.button = gtk_menu_button_new();
  menu.menu = gtk_menu_new();
  Name(menu.button, name);
  gtk_button_set_label(GTK_BUTTON(menu.button), "");
  gtk_button_set_relief(GTK_BUTTON(menu.button), GTK_RELIEF_NONE);
  gtk_menu_button_set_popup(GTK_MENU_BUTTON(menu.button), menu.menu);
  gtk_container_add(GTK_CONTAINER(menu.item), menu.button);
  gtk_toolbar_insert(GTK_TOOLBAR(toolbar_), menu.item, -1);
  return menu;
}

// Replaces all items of the menu. An item's name ends in its tag or in its place counted from 1:
// the second button gives "vozerudiv-answer-place-2" whatever its tag.
void GtkBarView::Fill(MenuButton& menu, const std::vector<BarButton>& buttons, const std::string& itemPrefix,
                      Click* click, bool tagInName) {
  GList* children = gtk_container_get_children(GTK_CONTAINER(menu.menu));
  // The list is a copy of the container's own, so destroying the children does not disturb the
  // walk; g_list_free then frees the list alone.
  for (GList* child = children; child != nullptr; child = child->next) gtk_widget_destroy(GTK_WIDGET(child->data));
  g_list_free(children);
  std::size_t n = 0;
  for (const BarButton& button : buttons) {
    ++n;
    GtkWidget* item = gtk_menu_item_new_with_label(ToUtf8(button.caption).c_str());
    const std::string name = itemPrefix + (tagInName ? ToUtf8(button.tag) : std::to_string(n));
    Name(item, name.c_str());
    g_signal_connect_data(item, "activate", G_CALLBACK(ActivateItem), new ItemData{click, button.tag, button.caption},
                          FreeItem, GConnectFlags(0));
    gtk_menu_shell_append(GTK_MENU_SHELL(menu.menu), item);
    // The constructor's show_all ran before this item existed, so it is shown here.
    gtk_widget_show(item);
  }
}

void GtkBarView::SetMessageNumbers(const std::wstring& caption, const std::vector<BarButton>& buttons) {
  gtk_button_set_label(GTK_BUTTON(messageNumbers_.button), ToUtf8(caption).c_str());
  Fill(messageNumbers_, buttons, "vozerudiv-message-number-", &messageNumberClick_, false);
  gtk_widget_set_visible(GTK_WIDGET(messageNumbers_.item), !buttons.empty());
}

void GtkBarView::SetInMailView(bool inMail) {
  inMail_ = inMail;
  ApplyVisible();
}

void GtkBarView::SetStatusPicture(bool signedIn) {
  gtk_tool_button_set_icon_widget(
      GTK_TOOL_BUTTON(status_),
      gtk_image_new_from_icon_name(signedIn ? "user-available" : "user-offline", GTK_ICON_SIZE_LARGE_TOOLBAR));
  // A new image widget starts hidden and would leave the button without a picture.
  gtk_widget_show_all(GTK_WIDGET(status_));
}

void GtkBarView::SetStatusTooltip(const std::wstring& text) {
  gtk_tool_item_set_tooltip_text(status_, ToUtf8(text).c_str());
}

void GtkBarView::SetNumbersCaption(const std::wstring& text) {
  gtk_button_set_label(GTK_BUTTON(numbers_.button), ToUtf8(text).c_str());
}

void GtkBarView::SetNumberButtons(const std::vector<BarButton>& buttons) {
  Fill(numbers_, buttons, "vozerudiv-number-", &numberClick_, true);
}

void GtkBarView::SetNumbersEnabled(bool enabled) { gtk_widget_set_sensitive(numbers_.button, enabled); }

void GtkBarView::SetAnswerPlaceButtons(const std::vector<BarButton>& buttons) {
  Fill(answerPlaces_, buttons, "vozerudiv-answer-place-", &answerPlaceClick_, false);
}

void GtkBarView::SetAnswerPlacesCaption(const std::wstring& text) {
  gtk_button_set_label(GTK_BUTTON(answerPlaces_.button), ToUtf8(text).c_str());
}

void GtkBarView::SetAnswerPlacesVisible(bool visible) {
  gtk_widget_set_visible(GTK_WIDGET(answerPlaces_.item), visible);
  if (visible) gtk_widget_show(answerPlaces_.button);
}

void GtkBarView::SetAnswerPlacesEnabled(bool enabled) { gtk_widget_set_sensitive(answerPlaces_.button, enabled); }

void GtkBarView::SetBarVisible(bool visible) {
  // Only the wish is stored, and IsBarVisible() returns it: leaving the mail view hides a wanted
  // bar but still reports true, and coming back shows it again.
  wanted_ = visible;
  ApplyVisible();
}

void GtkBarView::ApplyVisible() { gtk_widget_set_visible(toolbar_, wanted_ && inMail_); }

void ShowUserMessage(GtkWidget* near, const UserMessage& message) {
  // A widget outside any window yields its topmost ancestor, which need not be a window; the check
  // below then leaves the dialog without a parent.
  GtkWidget* top = near ? gtk_widget_get_toplevel(near) : nullptr;
  // The text goes in through "%s", so a percent sign in it is not read as a format.
  GtkWidget* dialog = gtk_message_dialog_new(GTK_IS_WINDOW(top) ? GTK_WINDOW(top) : nullptr,
                                             GTK_DIALOG_DESTROY_WITH_PARENT, GTK_MESSAGE_OTHER, GTK_BUTTONS_OK, "%s",
                                             ToUtf8(message.text).c_str());
  Name(dialog, "vozerudiv-message");
  gtk_window_set_title(GTK_WINDOW(dialog), ToUtf8(message.caption).c_str());
  // Nobody waits for the answer, so the dialog destroys itself on any response.
  g_signal_connect(dialog, "response", G_CALLBACK(gtk_widget_destroy), nullptr);
  gtk_widget_show(dialog);
}

void GtkBarView::ShowMessage(const UserMessage& message) { ShowUserMessage(toolbar_, message); }

}  // namespace pellwick
