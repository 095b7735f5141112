/* What the module's C side (Evolution's headers are C only) asks of its
 * C++ side: the shared services, and one call bar per window. Mail-client
 * thread only. */
#pragma once

#include <gtk/gtk.h>

#ifdef __cplusplus
extern "C" {
#endif

/* One address-book contact as the bar offers it; NULL fields are empty. */
typedef struct {
  const char* uid;
  const char* full_name;
  const char* file_as;
  const char* first_name;
  const char* last_name;
  const char* business_phone;
  const char* home_phone;
  const char* mobile_phone;
  const char* other_phone;
  const char* business_fax;
  const char* other_fax;
  const char* primary_phone;
  const char* im_address;
  const char* company;
  const char* department;
  const char* title;
  const char* street;
  const char* region;
  const char* city;
  const char* postal_code;
  const char* po_box;
  const char* country;
  const char* email1;
  const char* email2;
  const char* email3;
} VrContact;

/* Starts the services the windows share: the branding beside the module,
 * the user's settings, the session bus. FALSE (with a warning logged) when
 * the module cannot work; then no window gets a bar. */
gboolean vr_module_start(const char* module_folder);

typedef struct VrWindow VrWindow;

/* The bar of a window of that kind ("explorer": the main window's mail
 * view; "inspector": a message window). */
VrWindow* vr_window_new(GtkWindow* window, const char* kind);
/* Ends the bar (stores its choices) when its window goes. */
void vr_window_free(VrWindow* window);
GtkWidget* vr_window_bar_widget(VrWindow* window);
void vr_window_set_in_mail_view(VrWindow* window, gboolean in_mail);
/* The contact whose numbers the bar offers; NULL for none. */
void vr_window_set_contact(VrWindow* window, const VrContact* contact);
/* The shown message's text (UTF-8), whose numbers the bar offers; NULL or
 * "" for none. */
void vr_window_set_message_text(VrWindow* window, const char* text);

/* The numbers of one mail view (a message's WebKit view, an EWebView):
 * marked as links after each of its documents loaded, and dialled when
 * clicked or when the selection's "Call" is chosen. NULL when the module did
 * not start. */
typedef struct VrDisplay VrDisplay;

VrDisplay* vr_display_new(GtkWidget* web_view);
void vr_display_free(VrDisplay* display);
/* A new message starts loading. */
void vr_display_load_started(VrDisplay* display);
/* One of its documents loaded ("" the view's own, else a frame's id). */
void vr_display_content_loaded(VrDisplay* display, const char* frame_id);
/* The context menu opens on this selection: the caption of its "Call"
 * item, "Call <number>" (g_free it), when the selection is one number,
 * else NULL. */
char* vr_display_set_selection(VrDisplay* display, const char* text);
/* The "Call" item of the selection was chosen. */
void vr_display_call_selection(VrDisplay* display);

#ifdef __cplusplus
}
#endif
