/*
 * Supplies one focus colour and three ways to show it: painted into a picture, stroked on a device
 * context, or set as CSS on GTK's own buttons. The colour is read from the current look at each
 * call, so framed pictures and the CSS keep the old colour until they are made again.
 */
#include "ui/controls/focus_look.h"

#include <memory>
#include <string>

#include <gtk/gtk.h>
#include <wx/bitmap.h>
#include <wx/brush.h>
#include <wx/dc.h>
#include <wx/image.h>
#include <wx/pen.h>
#include <wx/window.h>

#include "ui/controls/control_look.h"

namespace gui {

wxColour GetFocusFrameColour() { return ControlLook().GetStyleColour(L"listitem-focus", wxColour(255, 127, 0)); }

wxBitmap WithFocusFrame(const wxBitmap& picture) {
  if (!picture.IsOk()) return picture;
  wxImage image = picture.ConvertToImage();
  // SetAlpha in mark needs an alpha channel, and InitAlpha adds one without changing how the
  // picture looks.
  if (!image.HasAlpha()) image.InitAlpha();
  const int w = image.GetWidth();
  const int h = image.GetHeight();
  const wxColour colour = GetFocusFrameColour();
  const auto mark = [&](int x, int y) {
    image.SetRGB(x, y, colour.Red(), colour.Green(), colour.Blue());
    image.SetAlpha(x, y, wxALPHA_OPAQUE);
  };
  for (int x = 0; x < w; ++x) {
    mark(x, 0);
    mark(x, h - 1);
  }
  for (int y = 0; y < h; ++y) {
    mark(0, y);
    mark(w - 1, y);
  }
  // Keeping the scale factor keeps the drawn size: 40 by 40 pixels at scale 2 still take up 20 by
  // 20.
  wxBitmap framed(image, -1, picture.GetScaleFactor());
  return framed;
}

void DrawFocusFrame(wxWindow& window, wxDC& dc, const wxRect& area) {
  dc.SetPen(wxPen(GetFocusFrameColour(), window.FromDIP(1)));
  dc.SetBrush(*wxTRANSPARENT_BRUSH);
  dc.DrawRectangle(area);
  // Deselects the pen and brush, so later drawing on the caller's context does not inherit them.
  dc.SetPen(wxNullPen);
  dc.SetBrush(wxNullBrush);
}

void MarkNativeButtonFocus() {
  GdkScreen* screen = gdk_screen_get_default();
  if (!screen) return;  // no display: nothing is drawn
  // One for the program's life, kept by the screen's styles.
  static const std::unique_ptr<GtkCssProvider, decltype(&g_object_unref)> provider = [screen] {
    // The screen takes its own reference, and this one is released by g_object_unref at exit.
    std::unique_ptr<GtkCssProvider, decltype(&g_object_unref)> made(gtk_css_provider_new(), &g_object_unref);
    gtk_style_context_add_provider_for_screen(screen, GTK_STYLE_PROVIDER(made.get()),
                                              GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    return made;
  }();
  // Picture buttons carry the frame in their focus picture; the toolkit
  // draws the outline only while the keyboard is used.
  const std::string colour = GetFocusFrameColour().GetAsString(wxC2S_HTML_SYNTAX).ToStdString();
  // The negative offset pulls the outline inside the button's edge, where neighbours cannot cover
  // it.
  const std::string css = "button.text-button:not(.image-button):focus { outline-color: " + colour +
                          "; outline-style: solid; outline-width: 2px; outline-offset: -3px; }";
  // Loading replaces the provider's earlier rules, so repeated calls change the colour without
  // piling up styles.
  gtk_css_provider_load_from_data(provider.get(), css.c_str(), -1, nullptr);
}

}  // namespace gui
