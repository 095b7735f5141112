/* The module Evolution loads: its entry points, and the extensions that put
 * a call bar into Evolution's main window (its mail view, which follows the
 * message list's selection) and into message windows. Evolution's headers
 * are C only, so this side is C; the bar itself is window_bridge.cpp. */
#include <camel/camel.h>
#include <libebook-contacts/libebook-contacts.h>
#include <libedataserver/libedataserver.h>
#include <libemail-engine/libemail-engine.h>
#include <e-util/e-util.h>
#include <mail/e-mail-browser.h>
#include <mail/e-mail-display-popup-extension.h>
#include <mail/e-mail-display.h>
#include <mail/e-mail-reader.h>
#include <shell/e-shell-view.h>
#include <shell/e-shell-window.h>
#include <shell/e-shell.h>
#ifdef VOZERUDIV_HAVE_LIBEBOOK
#include <libebook/libebook.h>
#endif

#include "window_bridge.h"

/* One window's state on this side. */
typedef struct {
  /* Owned by the glue: made by vr_window_new, freed in glue_free. Both constructed handlers drop
     the glue at once when no bar comes back, so a glue in use has one. */
  VrWindow* bar;
  GtkWindow* window;
  /* Set once the bar is packed; later calls of glue_attach then return early instead of packing
     the same widget twice. */
  gboolean attached;
  /* A reference is held while this is set; changed_id has a meaning only for that time. */
  EMailReader* reader;
  gulong changed_id;
  GCancellable* cancellable; /* of the current selection's look-ups */
} VrGlue;

/* A look-up for the selection of one moment: answers only while that
 * selection is current. */
typedef struct {
  /* Borrowed, and perhaps freed by the time an answer comes. Touch it only after pending_current
     says yes: glue_free cancels before it frees, so a cancelled look-up does not reach through
     this pointer. */
  VrGlue* glue;
  /* A reference of its own, since glue_cancel drops the glue's and the next selection gets a new
     object. This one keeps telling whether the look-up's own selection has passed. */
  GCancellable* cancellable;
  /* Set for a contact look-up; a message fetch leaves it NULL, which g_free accepts. */
  gchar* query;
} VrPending;

/* Needs glue->cancellable to be set, so selection_changed makes the new one before it starts a
   look-up. Each chain of asynchronous calls gets a pending of its own, and the callback that ends
   the chain frees it. */
static VrPending* pending_new(VrGlue* glue) {
  VrPending* pending = g_new0(VrPending, 1);
  pending->glue = glue;
  pending->cancellable = g_object_ref(glue->cancellable);
  return pending;
}

static void pending_free(VrPending* pending) {
  g_object_unref(pending->cancellable);
  g_free(pending->query);
  g_free(pending);
}

/* A cancelled operation still calls back, so the callbacks ask this before they touch the glue,
   and free or pass on their pending whatever the answer. */
static gboolean pending_current(VrPending* pending) { return !g_cancellable_is_cancelled(pending->cancellable); }

/* Cancels before it drops the reference: look-ups under way hold their own and learn of it there.
   With no current selection it does nothing, so repeated calls are fine. */
static void glue_cancel(VrGlue* glue) {
  if (glue->cancellable) {
    g_cancellable_cancel(glue->cancellable);
    g_clear_object(&glue->cancellable);
  }
}

/* The handler has to go while the reference still keeps the reader alive. It carries the glue as
   its data and would otherwise run on freed memory once the glue is gone. */
static void glue_forget_reader(VrGlue* glue) {
  if (glue->reader == NULL) return;
  g_signal_handler_disconnect(glue->reader, glue->changed_id);
  g_clear_object(&glue->reader);
}

/* The order matters: cancelling first makes answers still on their way leave the glue alone, then
   the reader's signal stops, and only then goes the bar that both write to. NULL is accepted
   because the destroy handler and dispose both come here. */
static void glue_free(VrGlue* glue) {
  if (glue == NULL) return;
  glue_cancel(glue);
  glue_forget_reader(glue);
  vr_window_free(glue->bar);
  g_free(glue);
}

/* Beside the window's main toolbar, in the box that holds it. */
static void glue_attach(VrGlue* glue, GtkWidget* main_toolbar) {
  GtkWidget* parent = main_toolbar ? gtk_widget_get_parent(main_toolbar) : NULL;
  GtkWidget* bar = vr_window_bar_widget(glue->bar);
  gint position = 0;
  /* Nothing is marked as attached when the toolbar is not there yet, so a later call can try
     again. GTK_IS_BOX is false for NULL, which covers a missing toolbar and one without a parent. */
  if (glue->attached || bar == NULL || !GTK_IS_BOX(parent)) return;
  gtk_container_child_get(GTK_CONTAINER(parent), main_toolbar, "position", &position, NULL);
  gtk_box_pack_start(GTK_BOX(parent), bar, FALSE, FALSE, 0);
  /* Packing puts the bar behind the box's other children of that side, so it is moved: with the
     toolbar at position 1 the bar goes to 2, and what stood there shifts down by one. */
  gtk_box_reorder_child(GTK_BOX(parent), bar, position + 1);
  glue->attached = TRUE;
}

/* ---- the message's text ---- */

static gchar* decoded_text(CamelDataWrapper* content, const gchar* charset) {
  /* Undoes the part's transfer encoding into memory and then, where the charset calls for it,
     converts the bytes to UTF-8. A NULL charset leaves them as they come. The caller frees the
     text. */
  GOutputStream* stream = g_memory_output_stream_new_resizable();
  gchar* text;
  gsize size;
  camel_data_wrapper_decode_to_output_stream_sync(content, stream, NULL, NULL);
  g_output_stream_write(stream, "", 1, NULL, NULL);
  /* A memory stream gives up its data only once it is closed. */
  g_output_stream_close(stream, NULL, NULL);
  size = g_memory_output_stream_get_data_size(G_MEMORY_OUTPUT_STREAM(stream));
  text = g_memory_output_stream_steal_data(G_MEMORY_OUTPUT_STREAM(stream));
  g_object_unref(stream);
  /* US-ASCII is a subset of UTF-8, so neither of the two needs converting. */
  if (charset && g_ascii_strcasecmp(charset, "utf-8") != 0 && g_ascii_strcasecmp(charset, "us-ascii") != 0) {
    /* The size counts the extra byte written after the content: for 5 bytes of text it is 6, and 5
       are converted. If the conversion fails, as it does for a charset name that is not known, the
       result is NULL and the decoded bytes are returned unconverted. */
    gchar* converted = g_convert_with_fallback(text, (gssize)(size > 0 ? size - 1 : 0), "UTF-8", charset, "?", NULL,
                                               NULL, NULL);
    if (converted) {
      g_free(text);
      text = converted;
    }
  }
  return text;
}

/* What the reader sees of an HTML part: markup out, no-break spaces kept. */
static gchar* without_markup(const gchar* html) {
  GString* out = g_string_new(NULL);
  gboolean in_tag = FALSE;
  const gchar* at;
  for (at = html; *at; ++at) {
    if (*at == '<') {
      in_tag = TRUE;
      /* A space stands in for each tag, so that the text on its two sides does not run together:
         12 and 34 with a line-break tag between them come out as "12 34", not "1234". */
      g_string_append_c(out, ' ');
    } else if (*at == '>') {
      in_tag = FALSE;
    } else if (!in_tag) {
      if (g_str_has_prefix(at, "&nbsp;")) {
        g_string_append(out, "\xC2\xA0");
        /* The entity is six characters long: five are skipped here and the loop's own step takes
           the sixth. Other entities are copied as they stand. */
        at += 5;
      } else {
        g_string_append_c(out, *at);
      }
    }
  }
  return g_string_free(out, FALSE);
}

/* Searches depth first and returns the first text part of the given subtype, or NULL. In a
   multipart of a plain and an HTML version, "plain" gives index 0 and "html" index 1. The result
   is borrowed from the message and lives only as long as it does. */
static CamelMimePart* find_part(CamelMimePart* part, const gchar* subtype) {
  CamelDataWrapper* content = camel_medium_get_content(CAMEL_MEDIUM(part));
  if (content == NULL) return NULL;
  if (CAMEL_IS_MULTIPART(content)) {
    guint i, count = camel_multipart_get_number(CAMEL_MULTIPART(content));
    for (i = 0; i < count; ++i) {
      CamelMimePart* found = find_part(camel_multipart_get_part(CAMEL_MULTIPART(content), i), subtype);
      if (found) return found;
    }
    return NULL;
  }
  /* Reached for a leaf. A message without a multipart body is a leaf itself, since a
     CamelMimeMessage is also a CamelMimePart. */
  return camel_content_type_is(camel_mime_part_get_content_type(part), "text", subtype) ? part : NULL;
}

/* Plain text is preferred wherever it stands in the message; the HTML search runs only when the
   first one finds nothing. With neither the result is NULL, otherwise the caller frees it. */
static gchar* message_text(CamelMimeMessage* message) {
  CamelMimePart* part = find_part(CAMEL_MIME_PART(message), "plain");
  gboolean html = FALSE;
  gchar* text;
  if (part == NULL) {
    part = find_part(CAMEL_MIME_PART(message), "html");
    html = TRUE;
  }
  if (part == NULL) return NULL;
  text = decoded_text(camel_medium_get_content(CAMEL_MEDIUM(part)),
                      camel_content_type_param(camel_mime_part_get_content_type(part), "charset"));
  if (html) {
    gchar* plain = without_markup(text);
    g_free(text);
    text = plain;
  }
  return text;
}

/* Runs for failed and cancelled fetches too. A failure gives no message, and if the selection is
   still current the bar then gets a NULL text in place of the former message's. */
static void message_fetched(GObject* source, GAsyncResult* result, gpointer data) {
  VrPending* pending = data;
  CamelMimeMessage* message = camel_folder_get_message_finish(CAMEL_FOLDER(source), result, NULL);
  if (pending_current(pending)) {
    gchar* text = message ? message_text(message) : NULL;
    vr_window_set_message_text(pending->glue->bar, text);
    g_free(text);
  }
  g_clear_object(&message);
  pending_free(pending);
}

/* ---- the sender's contact ---- */

static gchar* sender_address(CamelFolder* folder, const gchar* uid) {
  /* Reads the folder's summary of the message, so the sender is known without waiting for the
     message itself to be fetched. */
  CamelMessageInfo* info = camel_folder_get_message_info(folder, uid);
  gchar* email = NULL;
  if (info == NULL) return NULL;
  if (camel_message_info_get_from(info)) {
    CamelInternetAddress* address = camel_internet_address_new();
    const gchar* mail = NULL;
    /* Decoding returns how many addresses it found; of several senders only the one at index 0
       counts. */
    if (camel_address_decode(CAMEL_ADDRESS(address), camel_message_info_get_from(info)) > 0 &&
        camel_internet_address_get(address, 0, NULL, &mail) && mail) {
      /* The string belongs to the address object, which is released below, so the caller gets a
         copy to free. */
      email = g_strdup(mail);
    }
    g_object_unref(address);
  }
  g_object_unref(info);
  return email;
}

#ifdef VOZERUDIV_HAVE_LIBEBOOK

/* The returned string belongs to the contact: it must not be freed, and must not be used once the
   contact is gone. */
static const gchar* field(EContact* contact, EContactField id) { return e_contact_get_const(contact, id); }

static void show_contact(VrGlue* glue, EContact* contact) {
  VrContact c = {0};
  /* Unlike the plain fields, the address comes as a copy to be freed here. It is NULL for a
     contact without a work address, and the six address fields then stay NULL from the
     initializer. */
  EContactAddress* address = e_contact_get(contact, E_CONTACT_ADDRESS_WORK);
  c.uid = field(contact, E_CONTACT_UID);
  c.full_name = field(contact, E_CONTACT_FULL_NAME);
  c.file_as = field(contact, E_CONTACT_FILE_AS);
  c.first_name = field(contact, E_CONTACT_GIVEN_NAME);
  c.last_name = field(contact, E_CONTACT_FAMILY_NAME);
  c.business_phone = field(contact, E_CONTACT_PHONE_BUSINESS);
  c.home_phone = field(contact, E_CONTACT_PHONE_HOME);
  c.mobile_phone = field(contact, E_CONTACT_PHONE_MOBILE);
  c.other_phone = field(contact, E_CONTACT_PHONE_OTHER);
  c.business_fax = field(contact, E_CONTACT_PHONE_BUSINESS_FAX);
  c.other_fax = field(contact, E_CONTACT_PHONE_OTHER_FAX);
  c.primary_phone = field(contact, E_CONTACT_PHONE_PRIMARY);
  c.company = field(contact, E_CONTACT_ORG);
  c.department = field(contact, E_CONTACT_ORG_UNIT);
  c.title = field(contact, E_CONTACT_TITLE);
  c.email1 = field(contact, E_CONTACT_EMAIL_1);
  c.email2 = field(contact, E_CONTACT_EMAIL_2);
  c.email3 = field(contact, E_CONTACT_EMAIL_3);
  if (address) {
    c.street = address->street;
    c.region = address->region;
    c.city = address->locality;
    c.postal_code = address->code;
    c.po_box = address->po;
    c.country = address->country;
  }
  vr_window_set_contact(glue->bar, &c);
  /* Freed only after the bar has been handed the contact, because the struct points into this
     address. */
  if (address) e_contact_address_free(address);
}

/* Last step of the contact look-up. An error and an empty result look the same here, an empty
   list, and both clear the bar's contact. Where several contacts have the sender's address, the
   first in the list is shown. */
static void contacts_found(GObject* book, GAsyncResult* result, gpointer data) {
  VrPending* pending = data;
  GSList* contacts = NULL;
  e_book_client_get_contacts_finish(E_BOOK_CLIENT(book), result, &contacts, NULL);
  if (pending_current(pending)) {
    if (contacts) {
      show_contact(pending->glue, E_CONTACT(contacts->data));
    } else {
      vr_window_set_contact(pending->glue->bar, NULL);
    }
  }
  g_slist_free_full(contacts, g_object_unref);
  pending_free(pending);
}

/* Middle step: the pending either ends here or passes on to contacts_found, which then frees it. */
static void book_opened(GObject* cache, GAsyncResult* result, gpointer data) {
  VrPending* pending = data;
  EClient* client = e_client_cache_get_client_finish(E_CLIENT_CACHE(cache), result, NULL);
  if (client == NULL || !pending_current(pending)) {
    /* Without an address book there is no contact to show, but a look-up whose selection has
       passed must not clear what a newer one may have set. */
    if (client == NULL && pending_current(pending)) vr_window_set_contact(pending->glue->bar, NULL);
    g_clear_object(&client);
    pending_free(pending);
    return;
  }
  e_book_client_get_contacts(E_BOOK_CLIENT(client), pending->query, pending->cancellable, contacts_found, pending);
  /* The running call keeps its own reference to the client until contacts_found has returned. */
  g_object_unref(client);
}

/* Starts the chain from the default address book through book_opened to contacts_found. Without a
   sender address, or without a default address book, the contact is cleared at once and no chain
   starts. */
static void look_up_sender(VrGlue* glue, EShell* shell, const gchar* email) {
  ESource* source = email ? e_source_registry_ref_default_address_book(e_shell_get_registry(shell)) : NULL;
  EBookQuery* query;
  VrPending* pending;
  if (source == NULL) {
    vr_window_set_contact(glue->bar, NULL);
    return;
  }
  query = e_book_query_field_test(E_CONTACT_EMAIL, E_BOOK_QUERY_IS, email);
  pending = pending_new(glue);
  /* Kept as text in the pending because the query can be sent only when the address book is open,
     long after this function has returned and the caller has freed the email. */
  pending->query = e_book_query_to_string(query);
  e_book_query_unref(query);
  e_client_cache_get_client(e_shell_get_client_cache(shell), source, E_SOURCE_EXTENSION_ADDRESS_BOOK, 10,
                            pending->cancellable, book_opened, pending);
  g_object_unref(source);
}

#else

/* Built without the address book library: the contact stays empty whoever the sender is, while the
   message text is still fetched. */
static void look_up_sender(VrGlue* glue, EShell* shell, const gchar* email) {
  (void)shell;
  (void)email;
  vr_window_set_contact(glue->bar, NULL);
}

#endif

/* ---- following a reader ---- */

static void selection_changed(EMailReader* reader, gpointer data) {
  /* Runs on the reader's signal and once directly from glue_follow_reader. It starts two
     independent look-ups, the sender's contact and the message text, which may answer in either
     order. */
  VrGlue* glue = data;
  CamelFolder* folder;
  GPtrArray* uids;
  gchar* uid = NULL;
  (void)reader;
  /* The old look-ups are cancelled before the new cancellable is in place, so their late answers
     cannot overwrite those for the new selection. */
  glue_cancel(glue);
  glue->cancellable = g_cancellable_new();
  folder = e_mail_reader_ref_folder(glue->reader);
  uids = e_mail_reader_get_selected_uids(glue->reader);
  /* The last of a selection. */
  if (uids && uids->len > 0) uid = g_strdup(g_ptr_array_index(uids, uids->len - 1));
  if (uids) g_ptr_array_unref(uids);
  /* Both the contact and the text are cleared here, since no look-up is started that would replace
     those of the former message. */
  if (folder == NULL || uid == NULL) {
    vr_window_set_contact(glue->bar, NULL);
    vr_window_set_message_text(glue->bar, NULL);
  } else {
    EMailBackend* backend = e_mail_reader_get_backend(glue->reader);
    ESourceRegistry* registry = e_mail_session_get_registry(e_mail_backend_get_session(backend));
    EShell* shell = e_shell_backend_get_shell(E_SHELL_BACKEND(backend));
    if (em_utils_folder_is_outbox(registry, folder)) {
      /* Messages waiting to go out are the user's own. */
      vr_window_set_contact(glue->bar, NULL);
    } else {
      /* May be NULL when the message has no readable sender; look_up_sender then clears the
         contact. */
      gchar* email = sender_address(folder, uid);
      look_up_sender(glue, shell, email);
      g_free(email);
    }
    /* Fetched for the outbox as well, where only the contact is left out. The pending is separate
       from the contact's, as each chain frees its own. */
    camel_folder_get_message(folder, uid, G_PRIORITY_DEFAULT, glue->cancellable, message_fetched, pending_new(glue));
  }
  g_free(uid);
  g_clear_object(&folder);
}

static void glue_follow_reader(VrGlue* glue, EMailReader* reader) {
  /* This is called again on every change of view. The early return keeps one handler on the reader
     and does not restart look-ups for an unchanged selection. */
  if (reader == glue->reader) return;
  /* Must come before the two fields are overwritten, or the old handler could no longer be
     disconnected. */
  glue_forget_reader(glue);
  glue->reader = g_object_ref(reader);
  glue->changed_id = g_signal_connect(reader, "changed", G_CALLBACK(selection_changed), glue);
  /* The signal tells only of later changes, so the message already selected is taken up here. */
  selection_changed(reader, glue);
}

/* ---- the main window ---- */

typedef struct {
  EExtension parent;
  /* NULL before construction, when no bar could be made, and after the window's destroy;
     follow_active_view tests for it. */
  VrGlue* glue;
} VrMailWindowExtension;
typedef struct {
  EExtensionClass parent_class;
} VrMailWindowExtensionClass;

GType vr_mail_window_extension_get_type(void);
/* A dynamic type: it exists only after e_module_load has called the register function this macro
   generates, with the type module as its owner. */
G_DEFINE_DYNAMIC_TYPE(VrMailWindowExtension, vr_mail_window_extension, E_TYPE_EXTENSION)

/* The bar shows while the mail view does, and follows its message list. */
static void follow_active_view(VrMailWindowExtension* extension) {
  EShellWindow* window = E_SHELL_WINDOW(e_extension_get_extensible(E_EXTENSION(extension)));
  const gchar* active;
  gboolean in_mail;
  if (extension->glue == NULL || window == NULL) return;
  /* Tried on each call, because the toolbar may not have been built at an earlier one; once the
     bar is in place this does nothing. */
  glue_attach(extension->glue, e_shell_window_get_managed_widget(window, "/main-toolbar"));
  active = e_shell_window_get_active_view(window);
  in_mail = g_strcmp0(active, "mail") == 0;
  vr_window_set_in_mail_view(extension->glue->bar, in_mail);
  /* On leaving the mail view the bar is only told so: the reader stays followed, and coming back
     to the same reader starts nothing anew. */
  if (in_mail) {
    EShellView* view = e_shell_window_get_shell_view(window, "mail");
    EShellContent* content = view ? e_shell_view_get_shell_content(view) : NULL;
    if (content && E_IS_MAIL_READER(content)) glue_follow_reader(extension->glue, E_MAIL_READER(content));
  }
}

/* Runs once. The reference taken when it was queued keeps the extension alive until then, and the
   source drops it on removal; the window may be gone by that time, which follow_active_view
   checks. */
static gboolean window_idle(gpointer data) {
  follow_active_view(data);
  return G_SOURCE_REMOVE;
}

static void window_destroyed(GtkWidget* widget, gpointer data) {
  VrMailWindowExtension* extension = data;
  (void)widget;
  glue_free(extension->glue);
  /* Cleared so that dispose, a queued idle call or a late view notification finds nothing left to
     use. */
  extension->glue = NULL;
}

static void vr_mail_window_extension_constructed(GObject* object) {
  VrMailWindowExtension* extension = (VrMailWindowExtension*)object;
  EShellWindow* window;
  /* The parent class comes first, as GObject's chain of constructed handlers expects; the window
     is read after that. */
  G_OBJECT_CLASS(vr_mail_window_extension_parent_class)->constructed(object);
  window = E_SHELL_WINDOW(e_extension_get_extensible(E_EXTENSION(extension)));
  extension->glue = g_new0(VrGlue, 1);
  extension->glue->window = GTK_WINDOW(window);
  extension->glue->bar = vr_window_new(GTK_WINDOW(window), "explorer");
  if (extension->glue->bar == NULL) {
    /* Plain g_free is enough, as there is no bar, reader or cancellable yet. Returning before the
       signals are connected leaves an extension that does nothing. */
    g_clear_pointer(&extension->glue, g_free);
    return;
  }
  /* Swapped, so that follow_active_view receives the extension as its first argument instead of
     the window. */
  g_signal_connect_swapped(window, "notify::active-view", G_CALLBACK(follow_active_view), extension);
  g_signal_connect(window, "destroy", G_CALLBACK(window_destroyed), extension);
  /* The window builds its toolbars and views after its extensions. */
  g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, window_idle, g_object_ref(extension), g_object_unref);
}

/* GObject may run dispose more than once, so the pointer is cleared after the glue is freed. */
static void vr_mail_window_extension_dispose(GObject* object) {
  VrMailWindowExtension* extension = (VrMailWindowExtension*)object;
  glue_free(extension->glue);
  extension->glue = NULL;
  G_OBJECT_CLASS(vr_mail_window_extension_parent_class)->dispose(object);
}

static void vr_mail_window_extension_class_init(VrMailWindowExtensionClass* klass) {
  G_OBJECT_CLASS(klass)->constructed = vr_mail_window_extension_constructed;
  G_OBJECT_CLASS(klass)->dispose = vr_mail_window_extension_dispose;
  /* Makes Evolution create one of these extensions for each shell window. */
  E_EXTENSION_CLASS(klass)->extensible_type = E_TYPE_SHELL_WINDOW;
}
/* Empty, but the dynamic type macro refers to it by name. */
static void vr_mail_window_extension_class_finalize(VrMailWindowExtensionClass* klass) { (void)klass; }
static void vr_mail_window_extension_init(VrMailWindowExtension* extension) { extension->glue = NULL; }

/* ---- message windows ---- */

typedef struct {
  EExtension parent;
  VrGlue* glue;
} VrMailBrowserExtension;
typedef struct {
  EExtensionClass parent_class;
} VrMailBrowserExtensionClass;

GType vr_mail_browser_extension_get_type(void);
G_DEFINE_DYNAMIC_TYPE(VrMailBrowserExtension, vr_mail_browser_extension, E_TYPE_EXTENSION)

static gboolean browser_idle(gpointer data) {
  VrMailBrowserExtension* extension = data;
  EMailBrowser* browser = E_MAIL_BROWSER(e_extension_get_extensible(E_EXTENSION(extension)));
  /* The window can be closed before the idle call comes; the glue is then already NULL. */
  if (extension->glue == NULL || browser == NULL) return G_SOURCE_REMOVE;
  glue_attach(extension->glue, gtk_ui_manager_get_widget(e_mail_browser_get_ui_manager(browser), "/main-toolbar"));
  /* A message window is its own reader, so it is followed once and for good, with no change of
     view to watch. */
  glue_follow_reader(extension->glue, E_MAIL_READER(browser));
  return G_SOURCE_REMOVE;
}

static void browser_destroyed(GtkWidget* widget, gpointer data) {
  VrMailBrowserExtension* extension = data;
  (void)widget;
  /* Must happen on destroy and not wait for dispose: the glue holds a reference to the browser as
     its reader, and the browser holds this extension, so neither would be released until the glue
     lets go. */
  glue_free(extension->glue);
  extension->glue = NULL;
}

static void vr_mail_browser_extension_constructed(GObject* object) {
  VrMailBrowserExtension* extension = (VrMailBrowserExtension*)object;
  EMailBrowser* browser;
  G_OBJECT_CLASS(vr_mail_browser_extension_parent_class)->constructed(object);
  browser = E_MAIL_BROWSER(e_extension_get_extensible(E_EXTENSION(extension)));
  extension->glue = g_new0(VrGlue, 1);
  extension->glue->window = GTK_WINDOW(browser);
  extension->glue->bar = vr_window_new(GTK_WINDOW(browser), "inspector");
  if (extension->glue->bar == NULL) {
    g_clear_pointer(&extension->glue, g_free);
    return;
  }
  g_signal_connect(browser, "destroy", G_CALLBACK(browser_destroyed), extension);
  g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, browser_idle, g_object_ref(extension), g_object_unref);
}

static void vr_mail_browser_extension_dispose(GObject* object) {
  VrMailBrowserExtension* extension = (VrMailBrowserExtension*)object;
  glue_free(extension->glue);
  extension->glue = NULL;
  G_OBJECT_CLASS(vr_mail_browser_extension_parent_class)->dispose(object);
}

static void vr_mail_browser_extension_class_init(VrMailBrowserExtensionClass* klass) {
  G_OBJECT_CLASS(klass)->constructed = vr_mail_browser_extension_constructed;
  G_OBJECT_CLASS(klass)->dispose = vr_mail_browser_extension_dispose;
  E_EXTENSION_CLASS(klass)->extensible_type = E_TYPE_MAIL_BROWSER;
}
static void vr_mail_browser_extension_class_finalize(VrMailBrowserExtensionClass* klass) { (void)klass; }
static void vr_mail_browser_extension_init(VrMailBrowserExtension* extension) { extension->glue = NULL; }

/* ---- mail views: numbers marked in the message, "Call" on a selection ---- */

typedef struct {
  EExtension parent;
  /* Stays NULL too when no VrDisplay could be made. */
  EWebView* view; /* while it is there: cleared when it is destroyed */
  /* NULL means that the extension is idle: construction failed or the view is gone. */
  VrDisplay* numbers;
  /* Holds the one "Call" action. The group is kept until dispose, longer than the view, because
     display_forget still looks the action up in it. */
  GtkActionGroup* actions;
  GCancellable* selection;
  /* Not a reference but a weak pointer: GObject sets it to NULL if the UI manager goes first. */
  GtkUIManager* window_menu; /* the window's, while the item is in it */
  /* The id under which the item was merged, needed to take out just that piece of the menu. */
  guint window_merge;
} VrMailDisplayExtension;
typedef struct {
  EExtensionClass parent_class;
} VrMailDisplayExtensionClass;

/* One name with several uses: the action, its menu item's widget name and accessible id, and the
   key that marks a window's UI manager as already having the item. */
#define VR_CALL_SELECTION "vozerudiv-call-selection"

GType vr_mail_display_extension_get_type(void);
static void vr_mail_display_popup_init(EMailDisplayPopupExtensionInterface* iface);
G_DEFINE_DYNAMIC_TYPE_EXTENDED(VrMailDisplayExtension, vr_mail_display_extension, E_TYPE_EXTENSION, 0,
                               G_IMPLEMENT_INTERFACE_DYNAMIC(E_TYPE_MAIL_DISPLAY_POPUP_EXTENSION,
                                                             vr_mail_display_popup_init))

static void merge_into_window_menu(VrMailDisplayExtension* extension);
static GtkAction* call_selection_action(VrMailDisplayExtension* extension);

static void display_content_loaded(EWebView* view, const gchar* frame_id, gpointer data) {
  VrMailDisplayExtension* extension = data;
  (void)view;
  /* Done here and not at construction, because the view finds its window only once it has been
     placed in it. Later loads find the mark on the manager and change nothing. */
  merge_into_window_menu(extension);
  vr_display_content_loaded(extension->numbers, frame_id);
}

static void display_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  VrMailDisplayExtension* extension = data;
  (void)view;
  /* The other stages of a load, such as committed or finished, are ignored; display_content_loaded
     handles the arrival of content. */
  if (event == WEBKIT_LOAD_STARTED) vr_display_load_started(extension->numbers);
}

static void selection_cancel(VrMailDisplayExtension* extension) {
  if (extension->selection) {
    g_cancellable_cancel(extension->selection);
    g_clear_object(&extension->selection);
  }
}

/* Runs on the view's destroy and again from dispose, so the steps test what is still there. The
   handlers are cut off before the numbers they use are freed. */
static void display_forget(VrMailDisplayExtension* extension) {
  selection_cancel(extension);
  /* The window may outlive its view: the item leaves with the view. */
  if (extension->window_menu) {
    gtk_ui_manager_remove_ui(extension->window_menu, extension->window_merge);
    gtk_ui_manager_remove_action_group(extension->window_menu, extension->actions);
    /* With the mark gone, another view in the same window can bring the item on its next load. */
    g_object_set_data(G_OBJECT(extension->window_menu), VR_CALL_SELECTION, NULL);
    /* Without this GObject would later write NULL into the extension's memory, which may be freed
       by then. */
    g_object_remove_weak_pointer(G_OBJECT(extension->window_menu), (gpointer*)&extension->window_menu);
    extension->window_menu = NULL;
  }
  /* The test keeps call_selection_action from building a new action during the teardown; here it
     only looks up the existing one. */
  if (extension->actions) g_signal_handlers_disconnect_by_data(call_selection_action(extension), extension);
  if (extension->view) {
    g_signal_handlers_disconnect_by_data(extension->view, extension);
    extension->view = NULL;
  }
  vr_display_free(extension->numbers);
  extension->numbers = NULL;
}

static void display_destroyed(GtkWidget* widget, gpointer data) {
  (void)widget;
  display_forget(data);
}

static void call_selection_activated(GtkAction* action, gpointer data) {
  VrMailDisplayExtension* extension = data;
  (void)action;
  vr_display_call_selection(extension->numbers);
}

/* The item's menu entry gets the name a test finds it by. */
static void action_proxy_connected(GtkActionGroup* group, GtkAction* action, GtkWidget* proxy, gpointer data) {
  (void)group;
  (void)data;
  /* The signal comes for each widget made for an action of the group, so both menus' items get the
     same name. */
  if (g_strcmp0(gtk_action_get_name(action), VR_CALL_SELECTION) == 0) {
    gtk_widget_set_name(proxy, VR_CALL_SELECTION);
    atk_object_set_accessible_id(gtk_widget_get_accessible(proxy), VR_CALL_SELECTION);
  }
}

/* Builds the action on the first call and looks it up on later ones. The first call needs
   extension->view, whose UI manager takes the item. The action returned is borrowed from the
   group. */
static GtkAction* call_selection_action(VrMailDisplayExtension* extension) {
  static const gchar* ui =
      "<ui><popup name='context'>"
      "<menuitem action='" VR_CALL_SELECTION "' position='top'/>"
      "</popup></ui>";
  GtkUIManager* manager;
  GtkAction* action;
  GError* error = NULL;
  if (extension->actions) return gtk_action_group_get_action(extension->actions, VR_CALL_SELECTION);
  manager = e_web_view_get_ui_manager(extension->view);
  extension->actions = gtk_action_group_new("vozerudiv");
  /* Connected before the UI is added, so that the first menu item made for the action is named as
     well. */
  g_signal_connect(extension->actions, "connect-proxy", G_CALLBACK(action_proxy_connected), NULL);
  action = gtk_action_new(VR_CALL_SELECTION, "", NULL, NULL);
  gtk_action_set_icon_name(action, "call-start-symbolic");
  g_signal_connect(action, "activate", G_CALLBACK(call_selection_activated), extension);
  gtk_action_group_add_action(extension->actions, action);
  /* The group now holds the action, so it stays valid for the return below. */
  g_object_unref(action);
  gtk_ui_manager_insert_action_group(manager, extension->actions, 0);
  /* A merge id of 0 means failure. It is only logged, and the action is still returned, so callers
     need no check for it. */
  if (gtk_ui_manager_add_ui_from_string(manager, ui, -1, &error) == 0) {
    g_warning("vozerudiv: no \"Call\" in the message's menu: %s", error->message);
    g_clear_error(&error);
  }
  return action;
}

/* Evolution's mail window shows a menu of its own over a message's text
 * (its "preview" menu, from the window's UI manager); the view's menu only
 * over links. The item goes into both; the first view of a window brings
 * it. */
static void merge_into_window_menu(VrMailDisplayExtension* extension) {
  static const gchar* ui =
      "<ui><popup name='mail-preview-popup'>"
      "<menuitem action='" VR_CALL_SELECTION "' position='top'/>"
      "</popup></ui>";
  /* A view not yet placed in a window gives a widget of neither kind, which leaves the manager
     NULL; the next content load tries again. */
  GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(extension->view));
  GtkUIManager* manager = NULL;
  GError* error = NULL;
  if (E_IS_SHELL_WINDOW(top)) {
    manager = e_shell_window_get_ui_manager(E_SHELL_WINDOW(top));
  } else if (E_IS_MAIL_BROWSER(top)) {
    manager = e_mail_browser_get_ui_manager(E_MAIL_BROWSER(top));
  }
  if (manager == NULL || g_object_get_data(G_OBJECT(manager), VR_CALL_SELECTION) != NULL) return;
  call_selection_action(extension);
  /* The same group serves the view's manager and the window's, so one change of label or
     visibility shows in both menus. */
  gtk_ui_manager_insert_action_group(manager, extension->actions, 0);
  extension->window_merge = gtk_ui_manager_add_ui_from_string(manager, ui, -1, &error);
  if (extension->window_merge == 0) {
    g_warning("vozerudiv: no \"Call\" in the message's menu: %s", error->message);
    g_clear_error(&error);
  }
  g_object_set_data(G_OBJECT(manager), VR_CALL_SELECTION, extension->actions);
  extension->window_menu = manager;
  g_object_add_weak_pointer(G_OBJECT(manager), (gpointer*)&extension->window_menu);
}

typedef struct {
  /* Not a reference, so it may point to freed memory when the answer comes. The cancellable has to
     be tested first, since display_forget cancels it before the extension goes. */
  VrMailDisplayExtension* extension;
  GCancellable* cancellable;
} VrSelectionRead;

static void selection_read(GObject* view, GAsyncResult* result, gpointer data) {
  VrSelectionRead* read = data;
  GSList* texts = NULL;
  /* The order of the tests matters: finishing collects the result in any case, and the extension
     is touched only when the read was not cancelled. */
  if (e_web_view_jsc_get_selection_finish(WEBKIT_WEB_VIEW(view), result, &texts, NULL) &&
      !g_cancellable_is_cancelled(read->cancellable) && read->extension->numbers) {
    gchar* caption = vr_display_set_selection(read->extension->numbers, texts ? texts->data : NULL);
    GtkAction* action = call_selection_action(read->extension);
    GSList* proxy;
    /* A caption means that the selection was accepted, and it becomes the item's label. NULL hides
       the item and disables it. */
    if (caption) gtk_action_set_label(action, caption);
    gtk_action_set_sensitive(action, caption != NULL);
    gtk_action_set_visible(action, caption != NULL);
    /* The menu shows already: it takes the item's new size. */
    for (proxy = gtk_action_get_proxies(action); proxy != NULL; proxy = proxy->next) {
      GtkWidget* menu = gtk_widget_get_parent(GTK_WIDGET(proxy->data));
      /* The action may have an item in each of two menus; only the one now on screen is laid out
         again. */
      if (GTK_IS_MENU(menu) && gtk_widget_get_mapped(menu)) gtk_menu_reposition(GTK_MENU(menu));
    }
    g_free(caption);
  }
  g_slist_free_full(texts, g_free);
  g_object_unref(read->cancellable);
  g_free(read);
}

/* The menu opens now; the selection comes a moment later from the page, and
 * the item shows once it reads as one number. */
static void display_update_actions(EMailDisplayPopupExtension* popup, const gchar* iframe_src,
                                   const gchar* iframe_id) {
  /* The popup interface is implemented by the extension's own type, so the cast gives the same
     object. */
  VrMailDisplayExtension* extension = (VrMailDisplayExtension*)popup;
  VrSelectionRead* read;
  GtkAction* action;
  (void)iframe_src;
  (void)iframe_id;
  if (extension->numbers == NULL || extension->view == NULL) return;
  action = call_selection_action(extension);
  /* Forgets the number of the former selection, so that it cannot be called from this menu; the
     returned caption is not needed. */
  g_free(vr_display_set_selection(extension->numbers, NULL));
  /* A read still under way from an earlier opening must not set the item for this one. */
  selection_cancel(extension);
  /* With a selection the item shows at once, but greyed and with a neutral label, until
     selection_read decides; without one it is hidden and no read starts. */
  gtk_action_set_visible(action, e_web_view_has_selection(extension->view));
  gtk_action_set_sensitive(action, FALSE);
  gtk_action_set_label(action, "Call");
  if (!e_web_view_has_selection(extension->view)) return;
  extension->selection = g_cancellable_new();
  read = g_new0(VrSelectionRead, 1);
  read->extension = extension;
  read->cancellable = g_object_ref(extension->selection);
  e_web_view_jsc_get_selection(WEBKIT_WEB_VIEW(extension->view), E_TEXT_FORMAT_PLAIN, extension->selection,
                               selection_read, read);
}

static void vr_mail_display_popup_init(EMailDisplayPopupExtensionInterface* iface) {
  iface->update_actions = display_update_actions;
}

static void vr_mail_display_extension_constructed(GObject* object) {
  VrMailDisplayExtension* extension = (VrMailDisplayExtension*)object;
  EWebView* view;
  G_OBJECT_CLASS(vr_mail_display_extension_parent_class)->constructed(object);
  view = E_WEB_VIEW(e_extension_get_extensible(E_EXTENSION(extension)));
  extension->numbers = vr_display_new(GTK_WIDGET(view));
  /* The view stays NULL and no signal is connected, so the extension does nothing from here on. */
  if (extension->numbers == NULL) return;
  /* Set before the action is built, because call_selection_action takes the UI manager from it. */
  extension->view = view;
  /* In the menu from its first showing, hidden until a selection reads as
   * a number. */
  gtk_action_set_visible(call_selection_action(extension), FALSE);
  g_signal_connect(view, "content-loaded", G_CALLBACK(display_content_loaded), extension);
  g_signal_connect(view, "load-changed", G_CALLBACK(display_load_changed), extension);
  g_signal_connect(view, "destroy", G_CALLBACK(display_destroyed), extension);
}

static void vr_mail_display_extension_dispose(GObject* object) {
  VrMailDisplayExtension* extension = (VrMailDisplayExtension*)object;
  display_forget(extension);
  /* Released only now: display_forget above needs the group to find the action and to take it out
     of the window's menu. */
  g_clear_object(&extension->actions);
  G_OBJECT_CLASS(vr_mail_display_extension_parent_class)->dispose(object);
}

static void vr_mail_display_extension_class_init(VrMailDisplayExtensionClass* klass) {
  G_OBJECT_CLASS(klass)->constructed = vr_mail_display_extension_constructed;
  G_OBJECT_CLASS(klass)->dispose = vr_mail_display_extension_dispose;
  E_EXTENSION_CLASS(klass)->extensible_type = E_TYPE_MAIL_DISPLAY;
}
static void vr_mail_display_extension_class_finalize(VrMailDisplayExtensionClass* klass) { (void)klass; }
static void vr_mail_display_extension_init(VrMailDisplayExtension* extension) { (void)extension; }

/* ---- entry points ---- */

G_MODULE_EXPORT void e_module_load(GTypeModule* type_module);
G_MODULE_EXPORT void e_module_unload(GTypeModule* type_module);

G_MODULE_EXPORT void e_module_load(GTypeModule* type_module) {
  /* The module's own folder is passed on: a file /opt/x/m.so gives /opt/x. Without a file name the
     current directory is used. */
  const gchar* file = E_IS_MODULE(type_module) ? e_module_get_filename(E_MODULE(type_module)) : NULL;
  gchar* folder = file ? g_path_get_dirname(file) : g_strdup(".");
  const gboolean started = vr_module_start(folder);
  g_free(folder);
  /* No type is registered when the shared services did not start, so Evolution then creates none
     of these extensions. */
  if (!started) return;
  vr_mail_window_extension_register_type(type_module);
  vr_mail_display_extension_register_type(type_module);
  /* A message window takes extensions where Evolution made it extensible. */
  if (g_type_is_a(E_TYPE_MAIL_BROWSER, E_TYPE_EXTENSIBLE)) vr_mail_browser_extension_register_type(type_module);
}

G_MODULE_EXPORT void e_module_unload(GTypeModule* type_module) {
  /* The bars go with their windows; the shared services with the process. */
  (void)type_module;
}
