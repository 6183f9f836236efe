#include "foundation/ui/gui/gtk_dialog_screen_fit.h"

#include <wx/dialog.h>
#include <wx/display.h>

#include <algorithm>

#include "foundation/ui/gui/gtk_call.h"

namespace {

// The most of the work area's width and height such a dialog takes.
constexpr double kScreenShare = 0.9;

// GLib's flag that runs a handler after the signal's own.
constexpr int kConnectAfter = 1;

struct GtkWindowCalls {
    using GetPair = void (*)(void* window, int* first, int* second);
    using SetPair = void (*)(void* window, int first, int second);
    using Connect = unsigned long (*)(void* instance, const char* signal, void (*handler)(),
                                      void* data, void* destroyData, int flags);
    GetPair position = GtkCall<GetPair>("gtk_window_get_position");
    GetPair size = GtkCall<GetPair>("gtk_window_get_size");
    SetPair resize = GtkCall<SetPair>("gtk_window_resize");
    SetPair move = GtkCall<SetPair>("gtk_window_move");
    Connect connect = GtkCall<Connect>("g_signal_connect_data");

    bool Complete() const { return position && size && resize && move && connect; }
};

const GtkWindowCalls& Gtk() {
    static const GtkWindowCalls calls;
    return calls;
}

// `window` resized and moved as GTK has placed it, inside `area`.
wxRect FitInto(const wxRect& window, const wxRect& area) {
    const wxSize most(static_cast<int>(area.width * kScreenShare),
                      static_cast<int>(area.height * kScreenShare));
    wxRect fit(window.GetPosition(),
               wxSize(std::min(window.width, most.x), std::min(window.height, most.y)));
    fit.x = std::clamp(fit.x, area.x, area.x + area.width - fit.width);
    fit.y = std::clamp(fit.y, area.y, area.y + area.height - fit.height);
    return fit;
}

// GTK has mapped the dialog at the size and place it chose.
void OnMapped(void* window, void* data) {
    const GtkWindowCalls& gtk = Gtk();
    const auto* dialog = static_cast<const wxDialog*>(data);
    wxRect shown;
    gtk.position(window, &shown.x, &shown.y);
    gtk.size(window, &shown.width, &shown.height);
    const wxWindow* parent = dialog->GetParent();
    const wxRect area = (parent ? wxDisplay(parent) : wxDisplay()).GetClientArea();
    const wxRect fit = FitInto(shown, area);
    if (fit.GetSize() != shown.GetSize()) gtk.resize(window, fit.width, fit.height);
    if (fit.GetPosition() != shown.GetPosition()) gtk.move(window, fit.x, fit.y);
}

}  // namespace

void KeepGtkDialogOnScreen(wxDialog& dialog) {
    const GtkWindowCalls& gtk = Gtk();
    if (!gtk.Complete() || !dialog.GetHandle()) return;
    // The handler goes with the GTK window, which the dialog destroys.
    gtk.connect(dialog.GetHandle(), "map", reinterpret_cast<void (*)()>(&OnMapped), &dialog,
                nullptr, kConnectAfter);
}
