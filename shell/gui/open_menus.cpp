#include "shell/gui/open_menus.h"

#include <cstddef>

#include "foundation/ui/gui/gtk_call.h"

namespace {

struct GList {
    void* data;
    GList* next;
    GList* prev;
};

struct GtkCalls {
    GList* (*listToplevels)() = GtkCall<GList* (*)()>("gtk_window_list_toplevels");
    void (*freeList)(GList*) = GtkCall<void (*)(GList*)>("g_list_free");
    void* (*binChild)(void*) = GtkCall<void* (*)(void*)>("gtk_bin_get_child");
    size_t (*menuType)() = GtkCall<size_t (*)()>("gtk_menu_get_type");
    int (*isA)(void*, size_t) = GtkCall<int (*)(void*, size_t)>("g_type_check_instance_is_a");
    int (*visible)(void*) = GtkCall<int (*)(void*)>("gtk_widget_get_visible");
    void (*cancel)(void*) = GtkCall<void (*)(void*)>("gtk_menu_shell_cancel");

    bool Complete() const {
        return listToplevels && freeList && binChild && menuType && isA && visible && cancel;
    }
};

}  // namespace

bool CancelOpenMenu() {
    static const GtkCalls gtk;
    if (!gtk.Complete()) return false;
    // A shown menu sits in a popup window of its own; the list runs from the
    // oldest window to the newest.
    GList* windows = gtk.listToplevels();
    void* newest = nullptr;
    for (GList* w = windows; w; w = w->next) {
        void* child = gtk.binChild(w->data);
        if (child && gtk.isA(child, gtk.menuType()) && gtk.visible(child)) newest = child;
    }
    gtk.freeList(windows);
    // Cancelling runs handlers that may destroy windows: one menu per call.
    if (newest) gtk.cancel(newest);
    return newest != nullptr;
}
