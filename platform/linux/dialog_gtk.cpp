// The dialog backend on GTK 3: a fixed layout of widgets placed from the control table, with
// dialog units converted for the default font the way dialog units are defined (a horizontal unit
// is a quarter of the average character width, a vertical unit an eighth of the character height).
#include "platform/dialog.h"
#include "platform/dialog_inspection.h"
#include <gdk/gdkkeysyms.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace qm::platform {
namespace {

// Set only when GTK cannot be initialised; dialogError hands out its text.
std::string lastError;
// Called once per dialog, at idle after its first draw, with the controls as laid out; null turns
// the report off.
DialogShownHook shownHook = nullptr;

constexpr const char* ID_KEY = "qm-control-id";
// Both alphabets, 52 letters, so measureBaseUnits divides the sample's width by 26 to get twice
// the average character width.
constexpr const char* AVERAGE_WIDTH_SAMPLE = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

// Tighter padding so buttons and boxes of small dialog-unit sizes keep their sizes.
constexpr const char* DIALOG_CSS =
    "button { padding: 0px 6px; min-height: 0px; }"
    "combobox button { padding: 2px 6px; }"
    "scale { padding: 4px 6px; }"
    "scale slider { min-width: 12px; min-height: 12px; margin: -5px; }"
    "frame > border { border-radius: 2px; }";

// Tries GTK once per process and caches the outcome, so a failed start is not retried and later
// calls return the same answer.
bool openDisplay()
{
    static int state = 0;   // 0: not tried, 1: open, 2: failed
    if (state == 0) {
        state = gtk_init_check(nullptr, nullptr) ? 1 : 2;
        if (state == 1) {
            GtkCssProvider* css = gtk_css_provider_new();
            gtk_css_provider_load_from_data(css, DIALOG_CSS, -1, nullptr);
            // The style goes to the whole screen at application priority, so every dialog gets it;
            // the screen keeps its own reference, so ours is dropped.
            gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(css),
                                                      GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
            g_object_unref(css);
        } else {
            lastError = "no display could be opened";
        }
    }
    return state == 1;
}

// Wraps packed 24-bit RGB rows without copying (stride width * 3, no destroy function), so the
// picture's bytes must outlive every widget or window using the pixbuf; an empty or zero-sized
// picture gives null.
GdkPixbuf* pixbufOf(const Picture& picture)
{
    if (!picture.rgb || picture.width <= 0 || picture.height <= 0) return nullptr;
    return gdk_pixbuf_new_from_data(picture.rgb, GDK_COLORSPACE_RGB, FALSE, 8, picture.width,
                                    picture.height, picture.width * 3, nullptr, nullptr);
}

// A jump of the slider is ThumbTrack, steps are lines and pages are pages; any other kind of move
// falls to ThumbPosition.
TrackNotification notificationOf(GtkScrollType scroll)
{
    switch (scroll) {
    case GTK_SCROLL_JUMP: return TrackNotification::ThumbTrack;
    case GTK_SCROLL_PAGE_BACKWARD:
    case GTK_SCROLL_PAGE_UP:
    case GTK_SCROLL_PAGE_LEFT: return TrackNotification::PageUp;
    case GTK_SCROLL_PAGE_FORWARD:
    case GTK_SCROLL_PAGE_DOWN:
    case GTK_SCROLL_PAGE_RIGHT: return TrackNotification::PageDown;
    case GTK_SCROLL_STEP_BACKWARD:
    case GTK_SCROLL_STEP_UP:
    case GTK_SCROLL_STEP_LEFT: return TrackNotification::LineUp;
    case GTK_SCROLL_STEP_FORWARD:
    case GTK_SCROLL_STEP_DOWN:
    case GTK_SCROLL_STEP_RIGHT: return TrackNotification::LineDown;
    case GTK_SCROLL_START: return TrackNotification::Top;
    case GTK_SCROLL_END: return TrackNotification::Bottom;
    default: return TrackNotification::ThumbPosition;
    }
}

// One modal dialog: builds GTK widgets from a template, lets the procedure reach them by control
// id and runs a nested main loop until endDialog.
class DialogWindow final : public DialogControls {
public:
    DialogWindow(const DialogTemplate& dialog, DialogProcedure& procedure, GtkWindow* owner)
        : template_(dialog), procedure_(procedure), owner_(owner)
    {
    }
    ~DialogWindow() override
    {
        if (window_) gtk_widget_destroy(GTK_WIDGET(window_));
    }

    // Returns the value given to endDialog. initDialog runs under quiet_, so setting up controls
    // raises no commands, and a dialog it already ended is never shown; otherwise the call blocks
    // in its own loop until endDialog quits it.
    int run(uint32_t ownerWindow)
    {
        build();
        ++quiet_;
        procedure_.initDialog(*this);
        --quiet_;
        if (ended_) return result_;
        gtk_widget_show_all(GTK_WIDGET(window_));
        // Only a top-level dialog given an X window id is tied to that window; a nested dialog is
        // already transient for its owner.
        if (!owner_ && ownerWindow) stayAbove(ownerWindow);
        focusFirstButton();
        loop_ = g_main_loop_new(nullptr, FALSE);
        g_main_loop_run(loop_);
        g_main_loop_unref(loop_);
        loop_ = nullptr;
        return result_;
    }

    bool isTicked(int id) const override
    {
        GtkWidget* w = widget(id);
        return w && GTK_IS_TOGGLE_BUTTON(w) && gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(w));
    }
    void setTicked(int id, bool on) override
    {
        GtkWidget* w = widget(id);
        if (!w || !GTK_IS_TOGGLE_BUTTON(w)) return;
        // Setting the state emits clicked; quiet_ keeps that from reaching the procedure as a
        // command.
        ++quiet_;
        gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(w), on);
        --quiet_;
    }
    void enable(int id, bool on) override
    {
        if (GtkWidget* w = widget(id)) gtk_widget_set_sensitive(w, on);
    }
    // Covers labels, every kind of button (check and radio buttons included) and group frames;
    // other widgets ignore the call.
    void setText(int id, const char* text) override
    {
        GtkWidget* w = widget(id);
        if (!w) return;
        if (GTK_IS_LABEL(w)) gtk_label_set_text(GTK_LABEL(w), text);
        else if (GTK_IS_BUTTON(w)) gtk_button_set_label(GTK_BUTTON(w), text);
        else if (GTK_IS_FRAME(w)) gtk_frame_set_label(GTK_FRAME(w), text);
    }
    void focus(int id) override
    {
        if (GtkWidget* w = widget(id)) gtk_widget_grab_focus(w);
    }
    void addListEntry(int id, const char* text) override
    {
        if (GtkComboBoxText* list = comboBox(id)) gtk_combo_box_text_append_text(list, text);
    }
    int listEntryCount(int id) const override
    {
        GtkComboBoxText* list = comboBox(id);
        return list ? gtk_tree_model_iter_n_children(gtk_combo_box_get_model(GTK_COMBO_BOX(list)), nullptr) : 0;
    }
    void selectListEntry(int id, int index) override
    {
        GtkComboBoxText* list = comboBox(id);
        if (!list) return;
        // An index outside the list clears the selection instead: with three entries, 3 or -2 both
        // become -1.
        if (index < -1 || index >= listEntryCount(id)) index = -1;
        ++quiet_;
        gtk_combo_box_set_active(GTK_COMBO_BOX(list), index);
        --quiet_;
    }
    int selectedListEntry(int id) const override
    {
        GtkComboBoxText* list = comboBox(id);
        // -1 both for no selection and for an id that is not a drop-down list.
        return list ? gtk_combo_box_get_active(GTK_COMBO_BOX(list)) : -1;
    }
    std::string listEntryText(int id, int index) const override
    {
        GtkComboBoxText* list = comboBox(id);
        if (!list || index < 0) return {};
        GtkTreeModel* model = gtk_combo_box_get_model(GTK_COMBO_BOX(list));
        GtkTreeIter iter;
        if (!gtk_tree_model_iter_nth_child(model, &iter, nullptr, index)) return {};
        gchar* text = nullptr;
        // Column 0 of a text combo box holds the entry text; GTK hands back a copy, freed below.
        gtk_tree_model_get(model, &iter, 0, &text, -1);
        std::string result = text ? text : "";
        g_free(text);
        return result;
    }
    void setTrackRange(int id, int minimum, int maximum) override
    {
        GtkRange* range = trackBar(id);
        if (!range || maximum < minimum) return;
        ++quiet_;
        gtk_range_set_range(range, minimum, maximum);
        // A page is a fifth of the range, a line one step, as track bars have them by default.
        gtk_range_set_increments(range, 1, std::max(1, (maximum - minimum) / 5));
        --quiet_;
    }
    void setTrackPosition(int id, int position) override
    {
        GtkRange* range = trackBar(id);
        if (!range) return;
        ++quiet_;
        gtk_range_set_value(range, position);
        --quiet_;
    }
    int trackPosition(int id) const override
    {
        GtkRange* range = trackBar(id);
        // The stored value is rounded to an int; an unknown id reads as 0.
        return range ? int(std::lround(gtk_range_get_value(range))) : 0;
    }
    // May be called from initDialog before the loop exists; ended_ then makes run return at once
    // and stops command from passing events on.
    void endDialog(int result) override
    {
        result_ = result;
        ended_ = true;
        if (loop_) g_main_loop_quit(loop_);
    }
    // Runs a nested dialog transient for this one and centred on it; this call blocks until the
    // nested one ends.
    int runOwnedDialog(const DialogTemplate& dialog, DialogProcedure& procedure) override
    {
        DialogWindow owned(dialog, procedure, window_);
        return owned.run(0);
    }

private:
    void build();
    GtkWidget* makeControl(const ControlTemplate& control, GSList*& radioGroup);
    void connectSignals(GtkWidget* w, const ControlTemplate& control);
    void stayAbove(uint32_t ownerWindow);
    void focusFirstButton();
    void measureBaseUnits();
    // Dialog units to pixels: a horizontal unit is a quarter of baseX_, so 50 units at baseX_ 7
    // give 87.5, rounded to 88.
    int pixelsX(int units) const { return int(std::lround(double(units) * baseX_ / 4.0)); }
    // A vertical unit is an eighth of baseY_: 14 units at baseY_ 16 give 28 pixels.
    int pixelsY(int units) const { return int(std::lround(double(units) * baseY_ / 8.0)); }
    void report(ShownDialog& shown) const;

    GtkWidget* widget(int id) const
    {
        auto it = widgets_.find(id);
        return it == widgets_.end() ? nullptr : it->second;
    }
    GtkComboBoxText* comboBox(int id) const
    {
        GtkWidget* w = widget(id);
        return w && GTK_IS_COMBO_BOX_TEXT(w) ? GTK_COMBO_BOX_TEXT(w) : nullptr;
    }
    GtkRange* trackBar(int id) const
    {
        GtkWidget* w = widget(id);
        return w && GTK_IS_RANGE(w) ? GTK_RANGE(w) : nullptr;
    }
    static int idOf(GtkWidget* w) { return GPOINTER_TO_INT(g_object_get_data(G_OBJECT(w), ID_KEY)); }

    // The single gate for commands: nothing reaches the procedure while the code itself changes
    // controls or once the dialog has ended.
    void command(int id)
    {
        if (quiet_ || ended_) return;
        procedure_.command(*this, id);
    }

    static void onClicked(GtkButton* button, gpointer self);
    static gboolean onChangeValue(GtkRange* range, GtkScrollType scroll, gdouble value, gpointer self);
    static gboolean onTrackScroll(GtkWidget* w, GdkEvent* event, gpointer self);
    static gboolean onTrackRelease(GtkWidget* w, GdkEvent* event, gpointer self);
    static gboolean onKeyPress(GtkWidget* w, GdkEventKey* event, gpointer self);
    static gboolean onDelete(GtkWidget* w, GdkEvent* event, gpointer self);
    static gboolean onDraw(GtkWidget* w, cairo_t* cr, gpointer self);
    static gboolean onShown(gpointer self);

    // Held by reference, like procedure_ and the controls placed_ points into, so the template
    // must outlive the dialog.
    const DialogTemplate& template_;
    DialogProcedure& procedure_;
    GtkWindow* owner_;
    GtkWindow* window_ = nullptr;
    GtkWidget* fixed_ = nullptr;
    GMainLoop* loop_ = nullptr;
    // Controls by id; controls with NO_CONTROL_ID are left out, and a repeated id keeps the last
    // widget.
    std::map<int, GtkWidget*> widgets_;
    // Every control in table order, with or without an id; used for the first focus and for the
    // shown report.
    std::vector<std::pair<const ControlTemplate*, GtkWidget*>> placed_;
    // Pixel sizes of the base units, kept as they are when the font measures zero.
    double baseX_ = 6, baseY_ = 13;
    int quiet_ = 0;             // above 0 while the program itself changes controls
    bool wheel_ = false;        // a change-value comes from the mouse wheel
    bool ended_ = false;
    bool reported_ = false;
    int result_ = 0;
};

// For a sample 364 pixels wide, 364 / 26 = 14 and (14 + 1) / 2 = 7: the average width rounded half
// up in integer arithmetic; baseY_ is the line height.
void DialogWindow::measureBaseUnits()
{
    PangoLayout* layout = gtk_widget_create_pango_layout(GTK_WIDGET(window_), AVERAGE_WIDTH_SAMPLE);
    int width = 0, height = 0;
    pango_layout_get_pixel_size(layout, &width, &height);
    g_object_unref(layout);
    if (width > 0) baseX_ = (width / 26 + 1) / 2;
    if (height > 0) baseY_ = height;
}

// The base units are measured after the window exists and before any size is converted; each
// control then goes onto a fixed container at its scaled position.
void DialogWindow::build()
{
    window_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    gtk_window_set_title(window_, template_.caption);
    gtk_window_set_resizable(window_, FALSE);
    gtk_window_set_modal(window_, TRUE);
    gtk_window_set_type_hint(window_, GDK_WINDOW_TYPE_HINT_DIALOG);
    if (owner_) {
        gtk_window_set_transient_for(window_, owner_);
        gtk_window_set_position(window_, GTK_WIN_POS_CENTER_ON_PARENT);
    } else {
        gtk_window_set_position(window_, GTK_WIN_POS_CENTER);
    }
    if (template_.icon) {
        if (GdkPixbuf* icon = pixbufOf(*template_.icon)) {
            gtk_window_set_icon(window_, icon);
            g_object_unref(icon);
        }
    }
    measureBaseUnits();
    fixed_ = gtk_fixed_new();
    gtk_widget_set_size_request(fixed_, pixelsX(template_.width), pixelsY(template_.height));
    gtk_container_add(GTK_CONTAINER(window_), fixed_);

    GSList* radioGroup = nullptr;
    for (int i = 0; i < template_.controlCount; ++i) {
        const ControlTemplate& control = template_.controls[i];
        // Consecutive radio buttons share a group; any other control between them starts a new
        // one, so Radio, Radio, CheckBox, Radio gives two groups.
        if (control.kind != ControlKind::RadioButton) radioGroup = nullptr;
        GtkWidget* w = makeControl(control, radioGroup);
        // The id goes on every widget, even one without an id, so handlers can read it back.
        g_object_set_data(G_OBJECT(w), ID_KEY, GINT_TO_POINTER(control.id));
        gtk_fixed_put(GTK_FIXED(fixed_), w, pixelsX(control.x), pixelsY(control.y));
        if (control.id != NO_CONTROL_ID) widgets_[control.id] = w;
        placed_.emplace_back(&control, w);
        connectSignals(w, control);
    }
    g_signal_connect(window_, "key-press-event", G_CALLBACK(onKeyPress), this);
    g_signal_connect(window_, "delete-event", G_CALLBACK(onDelete), this);
    // Connected after the default handler, so the report waits until the window has been drawn.
    g_signal_connect_after(window_, "draw", G_CALLBACK(onDraw), this);
}

// Width and height come from the table in pixels; -1 leaves that size to GTK's natural request.
GtkWidget* DialogWindow::makeControl(const ControlTemplate& c, GSList*& radioGroup)
{
    int width = pixelsX(c.width), height = pixelsY(c.height);
    const char* text = c.text ? c.text : "";
    GtkWidget* w = nullptr;
    switch (c.kind) {
    case ControlKind::DefaultButton:
        w = gtk_button_new_with_label(text);
        gtk_widget_set_can_default(w, TRUE);
        // Each default button becomes the window default, so with several the last one in the
        // table wins.
        gtk_window_set_default(window_, w);
        break;
    case ControlKind::Button: w = gtk_button_new_with_label(text); break;
    case ControlKind::GroupBox:
        // An empty caption gives a frame with no label at all.
        w = gtk_frame_new(c.text && *c.text ? text : nullptr);
        gtk_widget_set_can_focus(w, FALSE);
        break;
    case ControlKind::DropDownList:
        w = gtk_combo_box_text_new();
        height = -1;   // the height in the table is that of the open list
        break;
    case ControlKind::CheckBox: w = gtk_check_button_new_with_label(text); break;
    case ControlKind::RadioButton:
        w = gtk_radio_button_new_with_label(radioGroup, text);
        radioGroup = gtk_radio_button_get_group(GTK_RADIO_BUTTON(w));
        break;
    case ControlKind::Picture: {
        GdkPixbuf* pixbuf = c.picture ? pixbufOf(*c.picture) : nullptr;
        w = pixbuf ? gtk_image_new_from_pixbuf(pixbuf) : gtk_image_new();
        if (pixbuf) g_object_unref(pixbuf);
        gtk_widget_set_halign(w, GTK_ALIGN_START);
        gtk_widget_set_valign(w, GTK_ALIGN_START);
        width = height = -1;   // shown at its own size
        break;
    }
    case ControlKind::Text:
    case ControlKind::CentredText:
        w = gtk_label_new(text);
        gtk_label_set_yalign(GTK_LABEL(w), 0);
        if (c.kind == ControlKind::CentredText) {
            gtk_label_set_line_wrap(GTK_LABEL(w), TRUE);
            // With wrapping on, a one-character maximum keeps the label from asking for its whole
            // text width, so the width from the table decides where lines break.
            gtk_label_set_max_width_chars(GTK_LABEL(w), 1);
            gtk_label_set_justify(GTK_LABEL(w), GTK_JUSTIFY_CENTER);
            gtk_label_set_xalign(GTK_LABEL(w), 0.5f);
        } else {
            // One line: a label a little wider than its box beats one broken over two lines.
            gtk_label_set_xalign(GTK_LABEL(w), 0);
        }
        break;
    case ControlKind::TrackBar:
        // Range 0 to 100 until setTrackRange; the value is not drawn, and round digits of 0 make
        // GTK round moves to whole numbers.
        w = gtk_scale_new_with_range(GTK_ORIENTATION_HORIZONTAL, 0, 100, 1);
        gtk_scale_set_draw_value(GTK_SCALE(w), FALSE);
        gtk_range_set_round_digits(GTK_RANGE(w), 0);
        break;
    }
    gtk_widget_set_size_request(w, width, height);
    return w;
}

void DialogWindow::connectSignals(GtkWidget* w, const ControlTemplate& c)
{
    switch (c.kind) {
    case ControlKind::DefaultButton:
    case ControlKind::Button:
    case ControlKind::CheckBox:
    // Push buttons, check boxes and radio buttons report through clicked; labels, frames, pictures
    // and lists send nothing.
    case ControlKind::RadioButton: g_signal_connect(w, "clicked", G_CALLBACK(onClicked), this); break;
    case ControlKind::TrackBar:
        // change-value carries the kind of move, scroll-event marks wheel moves, and the release
        // after a drag ends tracking.
        g_signal_connect(w, "change-value", G_CALLBACK(onChangeValue), this);
        g_signal_connect(w, "scroll-event", G_CALLBACK(onTrackScroll), this);
        g_signal_connect_after(w, "button-release-event", G_CALLBACK(onTrackRelease), this);
        break;
    default: break;
    }
}

// The dialog stays above the window that asked for it (the host's settings window, say).
void DialogWindow::stayAbove(uint32_t ownerWindow)
{
    GdkWindow* own = gtk_widget_get_window(GTK_WIDGET(window_));
    GdkDisplay* display = gdk_window_get_display(own);
    if (!GDK_IS_X11_DISPLAY(display)) return;
    // X errors from a bad owner window id are trapped and dropped.
    gdk_x11_display_error_trap_push(display);
    XSetTransientForHint(GDK_DISPLAY_XDISPLAY(display), GDK_WINDOW_XID(own), Window(ownerWindow));
    gdk_x11_display_error_trap_pop_ignored(display);
}

// The first push button of the table takes the focus, as in a dialog that leaves focus to the system.
void DialogWindow::focusFirstButton()
{
    for (auto& [control, w] : placed_) {
        if (control->kind == ControlKind::DefaultButton || control->kind == ControlKind::Button) {
            gtk_widget_grab_focus(w);
            return;
        }
    }
}

void DialogWindow::onClicked(GtkButton* button, gpointer self)
{
    auto* dialog = static_cast<DialogWindow*>(self);
    // A radio button that was switched off by another one of its group says nothing.
    if (GTK_IS_RADIO_BUTTON(button) && !gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(button))) return;
    dialog->command(idOf(GTK_WIDGET(button)));
}

// Takes over every user move: the value is clamped, rounded and set, then the procedure is told;
// returning TRUE keeps GTK from setting its unrounded value. For 0..100, 42.6 becomes 43.
gboolean DialogWindow::onChangeValue(GtkRange* range, GtkScrollType scroll, gdouble value, gpointer self)
{
    auto* dialog = static_cast<DialogWindow*>(self);
    // Program changes and moves after the end are left to GTK's own handler.
    if (dialog->quiet_ || dialog->ended_) return FALSE;
    GtkAdjustment* adjustment = gtk_range_get_adjustment(range);
    double lower = gtk_adjustment_get_lower(adjustment), upper = gtk_adjustment_get_upper(adjustment);
    double before = gtk_range_get_value(range);
    int position = int(std::lround(std::clamp(value, lower, upper)));
    ++dialog->quiet_;
    gtk_range_set_value(range, position);
    --dialog->quiet_;
    TrackNotification notification = notificationOf(scroll);
    // The wheel moves a track bar by lines.
    if (dialog->wheel_) notification = position < before ? TrackNotification::LineUp : TrackNotification::LineDown;
    dialog->procedure_.trackBarMoved(*dialog, idOf(GTK_WIDGET(range)), notification);
    return TRUE;
}

gboolean DialogWindow::onTrackScroll(GtkWidget* w, GdkEvent* event, gpointer self)
{
    auto* dialog = static_cast<DialogWindow*>(self);
    dialog->wheel_ = true;
    // Runs GTK's own scroll handling directly, so each change-value it emits sees wheel_ set;
    // returning TRUE stops it running a second time.
    GTK_WIDGET_GET_CLASS(w)->scroll_event(w, &event->scroll);
    dialog->wheel_ = false;
    return TRUE;
}

// Connected after the default handler, so EndTrack follows the last change-value of a drag;
// returning FALSE lets others see the release.
gboolean DialogWindow::onTrackRelease(GtkWidget* w, GdkEvent*, gpointer self)
{
    auto* dialog = static_cast<DialogWindow*>(self);
    if (!dialog->quiet_ && !dialog->ended_)
        dialog->procedure_.trackBarMoved(*dialog, idOf(w), TrackNotification::EndTrack);
    return FALSE;
}

// Return goes to a focused push button, else to the default button (1); Escape is Cancel (2).
gboolean DialogWindow::onKeyPress(GtkWidget*, GdkEventKey* event, gpointer self)
{
    auto* dialog = static_cast<DialogWindow*>(self);
    switch (event->keyval) {
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
    case GDK_KEY_ISO_Enter: {
        GtkWidget* focus = gtk_window_get_focus(dialog->window_);
        bool pushButton = focus && GTK_IS_BUTTON(focus) && !GTK_IS_TOGGLE_BUTTON(focus) &&
                          gtk_widget_is_sensitive(focus);
        // A toggle or disabled button falls back to id 1, so Return on a check box still gives the
        // default action.
        dialog->command(pushButton ? idOf(focus) : 1);
        return TRUE;
    }
    case GDK_KEY_Escape: dialog->command(2); return TRUE;
    default: return FALSE;
    }
}

gboolean DialogWindow::onDelete(GtkWidget*, GdkEvent*, gpointer self)
{
    // The window is not closed here: the close goes to the procedure as Cancel, and returning TRUE
    // keeps GTK from destroying it.
    static_cast<DialogWindow*>(self)->command(2);
    return TRUE;
}

gboolean DialogWindow::onDraw(GtkWidget*, cairo_t*, gpointer self)
{
    auto* dialog = static_cast<DialogWindow*>(self);
    // The hook is checked at the first draw and again at idle; one set later sees no report for
    // this dialog.
    if (!dialog->reported_ && shownHook) {
        dialog->reported_ = true;
        g_idle_add(onShown, dialog);
    }
    return FALSE;
}

gboolean DialogWindow::onShown(gpointer self)
{
    auto* dialog = static_cast<DialogWindow*>(self);
    // A dialog ended between the draw and the idle call is not reported.
    if (shownHook && !dialog->ended_) {
        ShownDialog shown;
        dialog->report(shown);
        shownHook(shown, *dialog);
    }
    return G_SOURCE_REMOVE;
}

// Base units are truncated to ints; positions are relative to the fixed area; text comes from
// labels, frames and buttons; pictures add their pixbuf size.
void DialogWindow::report(ShownDialog& shown) const
{
    shown.caption = template_.caption;
    shown.baseUnitX = int(baseX_);
    shown.baseUnitY = int(baseY_);
    GtkAllocation area;
    gtk_widget_get_allocation(fixed_, &area);
    shown.width = area.width;
    shown.height = area.height;
    GdkWindow* own = gtk_widget_get_window(GTK_WIDGET(window_));
    if (own && GDK_IS_X11_WINDOW(own)) shown.window = GDK_WINDOW_XID(own);
    for (auto& [control, w] : placed_) {
        ShownControl c;
        c.id = control->id;
        c.kind = control->kind;
        if (GTK_IS_LABEL(w)) c.text = gtk_label_get_text(GTK_LABEL(w));
        else if (GTK_IS_FRAME(w)) c.text = gtk_frame_get_label(GTK_FRAME(w)) ? gtk_frame_get_label(GTK_FRAME(w)) : "";
        else if (GTK_IS_BUTTON(w) && gtk_button_get_label(GTK_BUTTON(w))) c.text = gtk_button_get_label(GTK_BUTTON(w));
        gtk_widget_translate_coordinates(w, fixed_, 0, 0, &c.x, &c.y);
        GtkAllocation a;
        gtk_widget_get_allocation(w, &a);
        c.width = a.width;
        c.height = a.height;
        c.visible = gtk_widget_get_mapped(w);
        c.enabled = gtk_widget_is_sensitive(w);
        if (GTK_IS_IMAGE(w)) {
            GdkPixbuf* pixbuf = gtk_image_get_pixbuf(GTK_IMAGE(w));
            c.pictureWidth = pixbuf ? gdk_pixbuf_get_width(pixbuf) : 0;
            c.pictureHeight = pixbuf ? gdk_pixbuf_get_height(pixbuf) : 0;
        }
        shown.controls.push_back(c);
    }
}

} // namespace

// A top-level dialog has no GTK owner; a nonzero ownerWindow is an X window it stays above.
int runDialog(const DialogTemplate& dialog, DialogProcedure& procedure, uint32_t ownerWindow)
{
    // Without a display no dialog is built; dialogError then gives the reason.
    if (!openDisplay()) return DIALOG_NO_DISPLAY;
    DialogWindow window(dialog, procedure, nullptr);
    return window.run(ownerWindow);
}

const char* dialogError()
{
    return lastError.c_str();
}

void setDialogShownHook(DialogShownHook hook)
{
    shownHook = hook;
}

} // namespace qm::platform
