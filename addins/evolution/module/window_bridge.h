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

#ifdef __cplusplus
}
#endif
