/*
 * Listens to the draw signal of a window's top-level widget and copies the window's rectangle out
 * of the cairo target into a wxImage for the callback. GTK holds a raw pointer to the heap-held
 * Hook, so the destructor disconnects the handler before the Hook is freed. The top-level widget
 * must therefore outlive the reader.
 */
#include "gui/paint_reader.h"

#include <utility>

#include <gtk/gtk.h>

namespace testsupport::gui {

struct PaintReader::Hook {
  wxWindow* window = nullptr;
  GtkWidget* top = nullptr;
  gulong handler = 0;
  int count = 0;
  std::function<void(const wxImage&)> each;

  // After the top-level window and all within it drew into the frame's
  // buffer, which `cr` draws on.
  static gboolean AfterDraw(GtkWidget*, cairo_t* cr, Hook* hook) {
    hook->Read(cr);
    // FALSE lets the signal go on to other handlers.
    return FALSE;
  }

  void Read(cairo_t* cr) {
    GtkWidget* widget = window->GetHandle();
    int x = 0;
    int y = 0;
    if (widget == nullptr || !gtk_widget_is_drawable(widget) ||
        !gtk_widget_translate_coordinates(widget, top, 0, 0, &x, &y)) {
      return;
    }
    GtkAllocation area;
    gtk_widget_get_allocation(widget, &area);
    if (area.width <= 0 || area.height <= 0) return;
    // Only what the paint drew is in the buffer: the rest of the screen
    // keeps the frame before.
    bool whole = false;
    // The rectangles are in user space, as x and y are. One of them must cover the window alone:
    // at (10, 20) and 100 by 50, it must reach 110 and 70. Several that cover it only together do
    // not count.
    cairo_rectangle_list_t* clip = cairo_copy_clip_rectangle_list(cr);
    if (clip->status == CAIRO_STATUS_SUCCESS) {
      for (int i = 0; i < clip->num_rectangles && !whole; ++i) {
        const cairo_rectangle_t& r = clip->rectangles[i];
        whole = r.x <= x && r.y <= y && r.x + r.width >= x + area.width && r.y + r.height >= y + area.height;
      }
    }
    cairo_rectangle_list_destroy(clip);
    if (!whole) return;
    double left = x;
    double top_ = y;
    cairo_user_to_device(cr, &left, &top_);
    cairo_surface_t* target = cairo_get_target(cr);
    cairo_surface_flush(target);
    cairo_surface_t* copy = cairo_image_surface_create(CAIRO_FORMAT_RGB24, area.width, area.height);
    cairo_t* into = cairo_create(copy);
    // Shifts the source so that the window's corner lands at 0, 0: with left at 10, the target's
    // column 10 becomes column 0.
    cairo_set_source_surface(into, target, -left, -top_);
    cairo_set_operator(into, CAIRO_OPERATOR_SOURCE);
    cairo_paint(into);
    cairo_destroy(into);
    cairo_surface_flush(copy);
    wxImage picture(area.width, area.height, false);
    const unsigned char* data = cairo_image_surface_get_data(copy);
    const int stride = cairo_image_surface_get_stride(copy);
    for (int row = 0; row < area.height; ++row) {
      for (int column = 0; column < area.width; ++column) {
        // Rows are stepped by the stride, which cairo may pad beyond four bytes a pixel.
        const auto pixel = *reinterpret_cast<const guint32*>(data + row * stride + column * 4);
        picture.SetRGB(column, row, (pixel >> 16) & 0xff, (pixel >> 8) & 0xff, pixel & 0xff);
      }
    }
    cairo_surface_destroy(copy);
    // Counted before the callback, so Count() called from it includes this picture.
    ++count;
    if (each) each(picture);
  }
};

PaintReader::PaintReader(wxWindow& window, std::function<void(const wxImage&)> each) : hook_(std::make_unique<Hook>()) {
  hook_->window = &window;
  hook_->each = std::move(each);
  hook_->top = wxGetTopLevelParent(&window)->GetHandle();
  hook_->handler = g_signal_connect_after(hook_->top, "draw", G_CALLBACK(&Hook::AfterDraw), hook_.get());
}

PaintReader::~PaintReader() { g_signal_handler_disconnect(hook_->top, hook_->handler); }

int PaintReader::Count() const { return hook_->count; }

}  // namespace testsupport::gui
