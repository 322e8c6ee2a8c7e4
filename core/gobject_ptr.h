/*
 * Gives GLib references, strings, errors and byte buffers std::unique_ptr owners, so each is
 * released with its matching GLib call at the end of its scope.
 */
#pragma once

#include <glib-object.h>

#include <memory>
#include <utility>

namespace tessel {

// Owning references to GLib objects and strings.
struct GObjectUnref {
    void operator()(gpointer object) const {
        if (object) g_object_unref(object);
    }
};
template <class T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

struct GFreeDeleter {
    void operator()(gpointer memory) const { g_free(memory); }
};
using GCharPtr = std::unique_ptr<gchar, GFreeDeleter>;

struct GErrorDeleter {
    void operator()(GError* error) const {
        if (error) g_error_free(error);
    }
};
using GErrorPtr = std::unique_ptr<GError, GErrorDeleter>;

struct GBytesUnref {
    void operator()(GBytes* bytes) const {
        if (bytes) g_bytes_unref(bytes);
    }
};
using GBytesPtr = std::unique_ptr<GBytes, GBytesUnref>;

// Fills a GError out-parameter and takes ownership of it.
class GErrorSlot {
  public:
    // GLib expects the error pointer to be null on entry, which holds for a fresh slot and again
    // after take().
    GError** out() { return &error_; }
    // Nulls the slot as it hands the error over, so the destructor does not free it a second time.
    GErrorPtr take() { return GErrorPtr(std::exchange(error_, nullptr)); }
    ~GErrorSlot() {
        if (error_) g_error_free(error_);
    }

  private:
    GError* error_ = nullptr;
};

}  // namespace tessel
