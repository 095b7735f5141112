#pragma once
// Owning pointers for the GLib and GIO objects the Linux layer handles.

#include <memory>

#include <glib-object.h>
#include <glib.h>

namespace glib {

struct ObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
struct ErrorFree {
  void operator()(GError* error) const { g_error_free(error); }
};
struct VariantUnref {
  void operator()(GVariant* variant) const { g_variant_unref(variant); }
};
struct CharsFree {
  void operator()(gchar* text) const { g_free(text); }
};
struct ContextUnref {
  void operator()(GMainContext* context) const { g_main_context_unref(context); }
};

template <typename T>
using ObjectPtr = std::unique_ptr<T, ObjectUnref>;
using ErrorPtr = std::unique_ptr<GError, ErrorFree>;
using VariantPtr = std::unique_ptr<GVariant, VariantUnref>;
using CharsPtr = std::unique_ptr<gchar, CharsFree>;
using ContextPtr = std::unique_ptr<GMainContext, ContextUnref>;

}  // namespace glib
