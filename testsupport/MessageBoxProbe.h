/*
 * Watches for a message box from a GLib timer that fires every 50 ms, so it acts only while the
 * test pumps the main loop. Tick waits for the first mapped GtkMessageDialog; Read records its
 * text, type and button labels and answers it once with a simulated click or key. Tick then keeps
 * checking until no box is shown and removes itself. A box still up 8 seconds after the answer is
 * closed with a delete-event response and marked bForced.
 */
#pragma once
// Reads the next real message box that opens (its text, icon kind and button labels) and
// answers it with a real click on one of its buttons or a real key, as a user would.

#include <gtk/gtk.h>

#include <chrono>
#include <string>
#include <vector>

#include <wx/uiaction.h>

class CMessageBoxProbe {
public:
    struct Seen {
        bool bSeen = false;
        bool bForced = false;  // the box did not go away by itself and was closed by the probe
        std::string strText;
        GtkMessageType type = GTK_MESSAGE_OTHER;
        std::vector<std::string> labels;  // of the buttons, in the box's order
    };

    // Clicks the button labelled click, or, with click empty, points at the box and presses key.
    explicit CMessageBoxProbe(std::string click, int key = 0) : m_strClick(std::move(click)), m_nKey(key)
    {
        // this is the timer's data, so the probe must stay in place while the source is alive.
        m_nSource = g_timeout_add(50, &CMessageBoxProbe::Tick, this);
    }
    ~CMessageBoxProbe()
    {
        // Tick sets m_nSource to 0 when it removes itself, so only a still-active source is
        // removed here.
        if (m_nSource != 0) {
            g_source_remove(m_nSource);
        }
    }
    CMessageBoxProbe(const CMessageBoxProbe&) = delete;
    CMessageBoxProbe& operator=(const CMessageBoxProbe&) = delete;

    const Seen& GetSeen() const { return m_seen; }

private:
    static GtkWidget* FindBox()
    {
        GtkWidget* found = nullptr;
        GList* windows = gtk_window_list_toplevels();
        for (GList* item = windows; item; item = item->next) {
            auto* widget = static_cast<GtkWidget*>(item->data);
            // When several boxes are mapped, the last one in the toplevel list wins.
            if (GTK_IS_MESSAGE_DIALOG(widget) && gtk_widget_get_mapped(widget)) {
                found = widget;
            }
        }
        g_list_free(windows);
        return found;
    }

    static void CollectButtons(GtkWidget* widget, std::vector<GtkWidget*>& buttons)
    {
        if (GTK_IS_BUTTON(widget)) {
            buttons.push_back(widget);
            // A button's own children, such as its label, are not searched.
            return;
        }
        if (GTK_IS_CONTAINER(widget)) {
            GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
            for (GList* child = children; child; child = child->next) {
                CollectButtons(static_cast<GtkWidget*>(child->data), buttons);
            }
            g_list_free(children);
        }
    }

    static wxPoint ScreenCentre(GtkWidget* widget)
    {
        GtkWidget* top = gtk_widget_get_toplevel(widget);
        int x = 0;
        int y = 0;
        gtk_widget_translate_coordinates(widget, top, 0, 0, &x, &y);
        int originX = 0;
        int originY = 0;
        // The position inside the toplevel plus the toplevel's screen origin gives screen
        // coordinates; half the allocation then moves to the centre.
        gdk_window_get_origin(gtk_widget_get_window(top), &originX, &originY);
        GtkAllocation allocation;
        gtk_widget_get_allocation(widget, &allocation);
        return {originX + x + allocation.width / 2, originY + y + allocation.height / 2};
    }

    static gboolean Tick(gpointer data)
    {
        auto* self = static_cast<CMessageBoxProbe*>(data);
        const auto now = std::chrono::steady_clock::now();
        GtkWidget* box = FindBox();
        if (!self->m_seen.bSeen) {
            if (!box) {
                return G_SOURCE_CONTINUE;
            }
            self->Read(box);
            self->m_answered = now;
            return G_SOURCE_CONTINUE;
        }
        if (!box) {
            self->m_nSource = 0;
            return G_SOURCE_REMOVE;
        }
        // A box that stays must not hold the test.
        if (now - self->m_answered > std::chrono::seconds(8)) {
            self->m_seen.bForced = true;
            gtk_dialog_response(GTK_DIALOG(box), GTK_RESPONSE_DELETE_EVENT);
        }
        return G_SOURCE_CONTINUE;
    }

    void Read(GtkWidget* box)
    {
        m_seen.bSeen = true;
        gchar* text = nullptr;
        GtkMessageType type = GTK_MESSAGE_OTHER;
        g_object_get(box, "text", &text, "message-type", &type, nullptr);
        m_seen.strText = text ? text : "";
        g_free(text);
        m_seen.type = type;
        std::vector<GtkWidget*> buttons;
        CollectButtons(box, buttons);
        GtkWidget* target = nullptr;
        for (GtkWidget* button : buttons) {
            const gchar* label = gtk_button_get_label(GTK_BUTTON(button));
            m_seen.labels.emplace_back(label ? label : "");
            // With duplicate labels the last matching button is the one clicked.
            if (!m_strClick.empty() && m_seen.labels.back() == m_strClick) {
                target = button;
            }
        }
        wxUIActionSimulator simulator;
        if (target) {
            simulator.MouseMove(ScreenCentre(target));
            simulator.MouseClick();
        } else if (m_strClick.empty()) {
            simulator.MouseMove(ScreenCentre(box));
            simulator.Char(m_nKey);
        }
    }

    std::string m_strClick;
    int m_nKey = 0;
    guint m_nSource = 0;
    Seen m_seen;
    std::chrono::steady_clock::time_point m_answered;
};
