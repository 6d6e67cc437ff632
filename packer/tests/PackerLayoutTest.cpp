// The window's layout: fields under the list and as wide, one height for all
// fields, and a scroll bar that shows when the list overflows.

#include <gtk/gtk.h>

#include <wx/stattext.h>

#include "PackerDialogFixture.h"

namespace {

class PackerLayoutTest : public PackerDialogTest {
protected:
    // Lets GTK lay the window out and draw it.
    void Settle() const
    {
        m_pDialog->Layout();
        for (int i = 0; i < 20; ++i) {
            wxTheApp->Yield(true);
            wxMilliSleep(5);
        }
    }

    GtkWidget* VerticalBar() const
    {
        return gtk_scrolled_window_get_vscrollbar(GTK_SCROLLED_WINDOW(List()->GetHandle()));
    }

    // Shown and given room of its own beside the rows, not laid over them.
    bool BarShown() const
    {
        GtkWidget* frame = List()->GetHandle();
        GtkWidget* rows = gtk_bin_get_child(GTK_BIN(frame));
        GtkWidget* bar = VerticalBar();
        return bar && rows && gtk_widget_get_visible(bar) && gtk_widget_get_mapped(bar) &&
               gtk_widget_get_allocated_width(bar) > 1 &&
               gtk_widget_get_allocated_width(rows) + gtk_widget_get_allocated_width(bar) <=
                   gtk_widget_get_allocated_width(frame);
    }
};

TEST_F(PackerLayoutTest, FieldsLineUpWithTheListAndShareOneHeight)
{
    Settle();
    const wxRect list = List()->GetRect();
    const int fields[] = {IDC_SOUND_NAME, IDC_SOUND_SIZE, IDC_SOUND_FREC, IDC_PACK_SIZE};
    const wxRect size = Control<wxTextCtrl>(IDC_SOUND_SIZE)->GetRect();
    for (int id : fields) {
        SCOPED_TRACE(id);
        const wxRect field = Control<wxTextCtrl>(id)->GetRect();
        EXPECT_EQ(field.GetRight(), list.GetRight());
        EXPECT_EQ(field.GetLeft(), size.GetLeft());
        EXPECT_GT(field.GetTop(), list.GetBottom());
        EXPECT_EQ(field.GetHeight(), size.GetHeight());
    }
    // Labels start under the list, and "Change" stands beside the name field.
    for (wxWindow* child : m_pDialog->GetChildren()) {
        if (auto* label = dynamic_cast<wxStaticText*>(child)) {
            EXPECT_EQ(label->GetRect().GetLeft(), list.GetLeft()) << label->GetLabel();
        }
    }
    const wxRect name = Control<wxTextCtrl>(IDC_SOUND_NAME)->GetRect();
    const wxRect change = m_pDialog->FindWindow(IDC_CHANGE)->GetRect();
    EXPECT_GT(change.GetLeft(), name.GetRight());
    EXPECT_LE(change.GetTop(), name.GetTop());
    EXPECT_GE(change.GetBottom(), name.GetBottom());
}

TEST_F(PackerLayoutTest, ListShowsItsScrollBarOnlyWhenItOverflows)
{
    ASSERT_TRUE(GTK_IS_SCROLLED_WINDOW(List()->GetHandle()));

    AddFiles({AddWav("a.wav", 1), AddWav("b.wav", 1)});
    Settle();
    EXPECT_FALSE(BarShown());

    std::vector<wxString> many;
    for (int i = 0; i < 60; ++i)
        many.push_back(AddWav("sound" + std::to_string(i) + ".wav", 1));
    AddFiles(many);
    Settle();
    EXPECT_TRUE(BarShown());
}

}  // namespace
