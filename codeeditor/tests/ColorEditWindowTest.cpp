// The colour edit as a real window under the display: painting, events, keys and the clipboard.

#include <span>

#include <gdk/gdk.h>
#include <gtk/gtk.h>
#include <pango/pangocairo.h>
#include <wx/fontutil.h>
#include <gtest/gtest.h>
#include <wx/clipbrd.h>
#include <wx/uiaction.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/settings.h>
#include <wx/wx.h>

#include "Desktop.h"
#include "codeeditor/ColorEdit.h"
#include "codeeditor/ColorEditEvents.h"
#include "compiler/Cp1251.h"
#include "codeeditor/EditCommands.h"
#include "codeeditor/TextHighlighter.h"
#include "compiler/Tags.h"

namespace {

// Plays the code editor dialog: re-tokenizes on every change and answers colour queries.
class CEditorParent final : public wxFrame {
public:
    // Runs the colour edit as a real wxWidgets window on GTK. It checks rendered pixels, mouse,
    // scroll and key events, accelerators, the clipboard, AltGr typing, fonts with ligatures and a
    // scaled text resolution. CEditorParent is the frame that owns the edit; on each change it
    // retokenizes the text and answers the edit's colour queries from those tags. CEditorWindow
    // renders the edit into a bitmap, reads cells back and sends key events straight to the edit.
    // Some tests go through the real keyboard path instead and wait with RunPendingEvents.
    explicit CEditorParent(const wxString& faceName = "Courier New")
        : wxFrame(nullptr, wxID_ANY, "colour edit", wxPoint(0, 0), wxSize(500, 400))
    {
        pEdit = new CColorEdit;
        pEdit->Create(this, 1002, wxPoint(0, 0), wxSize(400, 300), wxBORDER_NONE, 100, faceName);
        pEdit->SetAccelerators(LoadColorEditAccelerators());
        // tags are refilled from the edit's text on every change, and visibleTags is taken from
        // them right after. The colour queries therefore read the tags of the current text.
        Bind(UWM_TEXT_CHANGED, [this](wxCommandEvent&) {
            ++nTextChanged;
            cmpl_StringToTags(pEdit->GetText(), tags);
            visibleTags = TagsBeforeEnd(tags);
        });
        Bind(UWM_CARET_MOVED, [this](wxCommandEvent&) { ++nCaretMoved; });
        // Each colour query is counted and answered from the tags of the latest text.
        Bind(UWM_GET_TEXT_COLOR, [this](CTextColorEvent& event) {
            ++nQueries;
            GetTextColor(visibleTags, macros, references, event.GetQuery());
        });
        Show();
    }

    // Created as a child of this frame, so it goes away when the frame is destroyed.
    CColorEdit* pEdit = nullptr;
    TagList tags = TagList(1);
    std::span<const Tag> visibleTags;
    MacroTable macros;
    ReferenceTable references;
    int nTextChanged = 0;
    int nCaretMoved = 0;
    int nQueries = 0;
};

// A colour edit in its parent, with the helpers that render and drive it.
struct CEditorWindow {
    CEditorParent* pParent;
    CColorEdit& edit;

    explicit CEditorWindow(const wxString& faceName = "Courier New")
        : pParent(new CEditorParent(faceName)), edit(*pParent->pEdit)
    {
    }
    // wxWidgets deletes a destroyed top-level window only during idle processing, so ProcessIdle
    // carries out that deletion before the test moves on.
    ~CEditorWindow()
    {
        // Gone at once, so that no later simulated key reaches it.
        pParent->Hide();
        pParent->Destroy();
        wxTheApp->ProcessIdle();
    }
    CEditorWindow(const CEditorWindow&) = delete;
    CEditorWindow& operator=(const CEditorWindow&) = delete;

    // The memory DC's scope closes before ConvertToImage, so the bitmap is no longer selected into
    // a DC when it is converted.
    wxImage Render()
    {
        const wxSize client = edit.GetClientSize();
        wxBitmap bitmap(client);
        {
            wxMemoryDC dc(bitmap);
            edit.Paint(dc, wxRect(client));
        }
        return bitmap.ConvertToImage();
    }

    // The colour of every pixel of the cell at (column, line), when all are the same.
    wxColour UniformCellColour(const wxImage& image, int nColumn, int nLine)
    {
        const CColorEditModel& model = edit.GetModel();
        const int x0 = nColumn * model.GetCharWidth();
        const int y0 = nLine * model.GetLineHeight();
        const wxColour first(image.GetRed(x0, y0), image.GetGreen(x0, y0), image.GetBlue(x0, y0));
        for (int y = y0; y < y0 + model.GetLineHeight(); ++y) {
            for (int x = x0; x < x0 + model.GetCharWidth(); ++x) {
                if (wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y)) != first) {
                    // Any differing pixel means something was drawn there. The cell then reports
                    // an invalid colour, which callers test with IsOk().
                    return wxNullColour;
                }
            }
        }
        return first;
    }

    // Whether some pixel of the cell is near colour (glyphs are smoothed at their edges).
    bool CellHas(const wxImage& image, int nColumn, int nLine, const wxColour& colour)
    {
        constexpr int kTolerance = 80;
        const CColorEditModel& model = edit.GetModel();
        for (int y = nLine * model.GetLineHeight(); y < (nLine + 1) * model.GetLineHeight(); ++y) {
            for (int x = nColumn * model.GetCharWidth(); x < (nColumn + 1) * model.GetCharWidth(); ++x) {
                if (std::abs(image.GetRed(x, y) - colour.Red()) < kTolerance
                    && std::abs(image.GetGreen(x, y) - colour.Green()) < kTolerance
                    && std::abs(image.GetBlue(x, y) - colour.Blue()) < kTolerance) {
                    return true;
                }
            }
        }
        return false;
    }

    // Builds the key event by hand and processes it synchronously on the edit's own handler, so
    // toolkit key translation and focus play no part. nOtherModifiers takes the wxMOD_ALT and
    // wxMOD_META bits.
    void SendKey(wxEventType type, int nKeyCode, wchar_t unicode, bool bCtrl = false, bool bShift = false,
                 int nOtherModifiers = wxMOD_NONE)
    {
        wxKeyEvent event(type);
        event.m_keyCode = nKeyCode;
        event.m_uniChar = unicode;
        event.SetControlDown(bCtrl);
        event.SetShiftDown(bShift);
        event.SetAltDown((nOtherModifiers & wxMOD_ALT) != 0);
        event.SetMetaDown((nOtherModifiers & wxMOD_META) != 0);
        event.SetEventObject(&edit);
        edit.GetEventHandler()->ProcessEvent(event);
    }
};

struct WindowFixture : testing::Test, CEditorWindow {};

// Lets queued window events run for a bounded while.
void RunPendingEvents()
{
    // Twenty rounds of yielding plus a 10 ms sleep give queued events about 200 ms to arrive.
    for (int i = 0; i < 20; ++i) {
        wxYield();
        wxMilliSleep(10);
    }
}

// Sets the screen's text resolution, as the desktop's text scale does, for the life of the object.
class CTextResolution {
public:
    // The previous resolution is kept so that the destructor restores it, even when an assertion
    // ends the test early.
    explicit CTextResolution(double dResolution)
        : m_dOld(gdk_screen_get_resolution(gdk_screen_get_default()))
    {
        gdk_screen_set_resolution(gdk_screen_get_default(), dResolution);
    }
    ~CTextResolution() { gdk_screen_set_resolution(gdk_screen_get_default(), m_dOld); }
    CTextResolution(const CTextResolution&) = delete;
    CTextResolution& operator=(const CTextResolution&) = delete;

private:
    double m_dOld;
};

bool IsColour(const wxImage& image, int x, int y, const wxColour& colour)
{
    // An exact match on all three channels, unlike the tolerance used by CellHas.
    return image.GetRed(x, y) == colour.Red() && image.GetGreen(x, y) == colour.Green()
        && image.GetBlue(x, y) == colour.Blue();
}

using ColorEditWindow = WindowFixture;

TEST_F(ColorEditWindow, MouseAndScrollBarEventsReachTheModel)
{
    ASSERT_TRUE(edit.SetText("abcdef\nghijkl"));
    const CColorEditModel& model = edit.GetModel();
    const auto click = [&](int nColumn, int nLine, bool bShift) {
        for (const wxEventType type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP}) {
            wxMouseEvent event(type);
            event.m_x = nColumn * model.GetCharWidth();
            event.m_y = nLine * model.GetLineHeight() + 1;
            event.m_leftDown = type == wxEVT_LEFT_DOWN;
            event.SetShiftDown(bShift);
            event.SetEventObject(&edit);
            edit.GetEventHandler()->ProcessEvent(event);
        }
    };
    click(2, 0, false);
    EXPECT_EQ(model.GetAnchorPos(), 2);
    EXPECT_EQ(model.GetCaretPos(), 2);
    click(4, 1, true);
    EXPECT_EQ(model.GetAnchorPos(), 2) << "Shift-click extends the selection";
    EXPECT_EQ(model.GetCaretPos(), 11);
    EXPECT_FALSE(edit.HasCapture());

    // A page-down scroll event moves ten lines. Thumb tracking jumps to the event's position.
    ASSERT_TRUE(edit.SetText(std::string(100, '\n')));
    wxScrollWinEvent scroll(wxEVT_SCROLLWIN_PAGEDOWN, 0, wxVERTICAL);
    edit.GetEventHandler()->ProcessEvent(scroll);
    EXPECT_EQ(model.GetFirstLine(), 10) << "a page is ten lines";
    wxScrollWinEvent track(wxEVT_SCROLLWIN_THUMBTRACK, 42, wxVERTICAL);
    edit.GetEventHandler()->ProcessEvent(track);
    EXPECT_EQ(model.GetFirstLine(), 42);
}

TEST_F(ColorEditWindow, PaintShowsTagColoursSelectionAndTabCells)
{
    ASSERT_TRUE(edit.SetText("a@\tb\nx\ty"));
    edit.SetSelection(6, 9, false, true);  // the tab and y of the second line
    const wxImage image = Render();
    const wxColour red(255, 0, 0);
    const wxColour white(255, 255, 255);
    const wxColour highlight = wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT);
    const wxColour highlightText = wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHTTEXT);

    EXPECT_TRUE(CellHas(image, 1, 0, red)) << "@ has a red background";
    EXPECT_TRUE(CellHas(image, 1, 0, *wxBLACK)) << "and black strokes";
    EXPECT_EQ(UniformCellColour(image, 2, 0), white) << "an unselected tab cell is blank";
    EXPECT_EQ(UniformCellColour(image, 3, 0), white);
    EXPECT_TRUE(CellHas(image, 4, 0, wxColour(48, 48, 48))) << "b is a name";
    for (int nColumn = 1; nColumn < 4; ++nColumn) {
        EXPECT_EQ(UniformCellColour(image, nColumn, 1), highlight) << "selected tab cell " << nColumn;
    }
    EXPECT_TRUE(CellHas(image, 4, 1, highlight));
    EXPECT_TRUE(CellHas(image, 4, 1, highlightText));
    EXPECT_FALSE(UniformCellColour(image, 0, 1).IsOk()) << "x is drawn";
    EXPECT_TRUE(CellHas(image, 0, 1, white)) << "x, just before the selection, keeps its white background";
    EXPECT_EQ(UniformCellColour(image, 20, 0), white) << "the rest of the row";
    EXPECT_EQ(UniformCellColour(image, 0, 5), white) << "below the text";
}

TEST_F(ColorEditWindow, TypingTellsTheParentAndRecolours)
{
    // Each typed character is stored as one byte of the edit's text. After the two changes the
    // parent has tokenized the text into one name tag. Ctrl+Z and Ctrl+Y reach undo and redo
    // through the accelerators set in the parent's constructor.
    SendKey(wxEVT_CHAR, 'a', L'a');
    SendKey(wxEVT_CHAR, 0x416, L'\x416');  // Cyrillic capital Zhe
    EXPECT_EQ(std::string(edit.GetText()), "a\xC6");
    EXPECT_EQ(pParent->nTextChanged, 2);
    ASSERT_EQ(pParent->visibleTags.size(), 1u);
    EXPECT_EQ(pParent->visibleTags[0].nKind, TAG_NAME);

    SendKey(wxEVT_KEY_DOWN, WXK_LEFT, WXK_NONE);
    EXPECT_EQ(pParent->nCaretMoved, 1);
    EXPECT_EQ(edit.GetModel().GetCaretPos(), 1);

    SendKey(wxEVT_KEY_DOWN, 'Z', L'Z', true);
    EXPECT_EQ(std::string(edit.GetText()), "a") << "Ctrl+Z is the undo accelerator";
    SendKey(wxEVT_KEY_DOWN, 'Y', L'Y', true);
    EXPECT_EQ(std::string(edit.GetText()), "a\xC6");

    SendKey(wxEVT_CHAR, 2, 2, true);  // Ctrl+B has no command and types nothing
    EXPECT_EQ(std::string(edit.GetText()), "a\xC6");
}

// Ctrl+A selects both lines. Shift+Tab then removes one leading tab from each line and keeps the
// selection.
TEST_F(ColorEditWindow, ShiftTabOnALinesSelectionOutdents)
{
    ASSERT_TRUE(edit.SetText("\t\ta\n\t\tb"));
    SendKey(wxEVT_KEY_DOWN, 'A', L'A', true);
    SendKey(wxEVT_CHAR, WXK_TAB, L'\t', false, true);
    EXPECT_EQ(std::string(edit.GetText()), "\ta\n\tb");
    EXPECT_TRUE(edit.HasSelection());
}

// Copy puts Unicode text with LF on the clipboard. The pasted text has CR LF and a form feed: the
// CR LF is stored as LF and the form feed is dropped. The paste goes in front of the old text at
// offset 0.
TEST_F(ColorEditWindow, ClipboardCarriesCyrillicAsUnicodeWithLinuxLineEnds)
{
    const std::string text = Utf8ToCp1251("при\nвет");
    ASSERT_TRUE(edit.SetText(text));
    edit.SelectAll();
    edit.Copy();
    {
        wxClipboardLocker lock;
        ASSERT_TRUE(!!lock);
        wxTextDataObject data;
        ASSERT_TRUE(wxTheClipboard->GetData(data));
        EXPECT_EQ(data.GetText().utf8_string(), "при\nвет");
        wxTheClipboard->SetData(new wxTextDataObject(wxString::FromUTF8("Ёж\r\nёж\f")));
    }
    edit.SetSelection(0, 0, false, true);
    edit.Paste();
    EXPECT_EQ(std::string(edit.GetText()), Utf8ToCp1251("Ёж\nёж") + text);
}

// The cut and the two pastes must give back exactly the original bytes, including the byte the
// test names as having no character.
TEST_F(ColorEditWindow, ByteWithoutACharacterSurvivesCopyAndPaste)
{
    const std::string text = "a\x98" "b\x98";
    ASSERT_TRUE(edit.SetText(text));
    edit.SetSelection(0, 4, false, true);
    edit.Cut();
    EXPECT_EQ(std::string(edit.GetText()), "");
    edit.Paste();
    edit.Paste();
    EXPECT_EQ(std::string(edit.GetText()), text + text);
}

// Synthetic character events with Alt or Meta insert nothing. The second half repeats this through
// the real keyboard path, where a mouse click first gives the edit the focus.
TEST_F(ColorEditWindow, KeysWithAltOrMetaInsertNothing)
{
    ASSERT_TRUE(edit.SetText("profile"));
    SendKey(wxEVT_KEY_DOWN, 'A', L'A', true);
    struct Case {
        const char* name;
        int nModifiers;
    };
    for (const Case& c : {Case{"Alt", wxMOD_ALT}, Case{"Meta", wxMOD_META}}) {
        SendKey(wxEVT_CHAR, 'e', L'e', false, false, c.nModifiers);
        EXPECT_EQ(std::string(edit.GetText()), "profile") << c.name;
    }

    // The same with the keyboard: Ctrl+A, then Alt+E.
    pParent->Raise();
    wxUIActionSimulator simulator;
    simulator.MouseMove(edit.ClientToScreen(wxPoint(5, 5)));
    simulator.MouseClick();
    RunPendingEvents();
    simulator.Char('a', wxMOD_CONTROL);
    simulator.Char('e', wxMOD_ALT);
    RunPendingEvents();
    EXPECT_EQ(std::string(edit.GetText()), "profile");
    EXPECT_EQ(edit.GetSelectedText(), "profile") << "Ctrl+A reached the edit";
    // A plain key typed over the Ctrl+A selection replaces the whole text.
    simulator.Char('x');
    RunPendingEvents();
    EXPECT_EQ(std::string(edit.GetText()), "x") << "a plain key still types";
}

// A key as the keyboard sends it to the window, through the toolkit's own key handling: keyval
// with the modifier state (GDK_MOD5_MASK is AltGr).
void SendGdkKey(wxWindow& window, guint keyval, guint state)
{
    GtkWidget* const pToplevel = gtk_widget_get_toplevel(window.GetHandle());
    GdkDisplay* const pDisplay = gtk_widget_get_display(pToplevel);
    GdkDevice* const pKeyboard = gdk_seat_get_keyboard(gdk_display_get_default_seat(pDisplay));
    GdkKeymapKey* pKeys = nullptr;
    gint nKeys = 0;
    // Looks up a hardware keycode and group for the keyval in the current keymap. When the keymap
    // has no entry, both stay 0.
    gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(pDisplay), keyval, &pKeys, &nKeys);
    for (const GdkEventType type : {GDK_KEY_PRESS, GDK_KEY_RELEASE}) {
        GdkEvent* const pEvent = gdk_event_new(type);
        // The event gets its own reference to the window, because gdk_event_free releases it.
        pEvent->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(pToplevel)));
        pEvent->key.send_event = TRUE;
        pEvent->key.time = GDK_CURRENT_TIME;
        pEvent->key.state = state;
        pEvent->key.keyval = keyval;
        pEvent->key.hardware_keycode = nKeys > 0 ? static_cast<guint16>(pKeys[0].keycode) : 0;
        pEvent->key.group = nKeys > 0 ? static_cast<guint8>(pKeys[0].group) : 0;
        gdk_event_set_device(pEvent, pKeyboard);
        // Each press and release is dispatched as if it came from the display, so the toolkit's
        // and wx's own key handling both run.
        gtk_main_do_event(pEvent);
        gdk_event_free(pEvent);
    }
    // The keymap entries were allocated by GDK and are freed once both events are sent.
    g_free(pKeys);
}

// AltGr, which German, French and Polish keyboards need for { } [ ] @ \ and |, arrives as Ctrl+Alt:
// that is text; Ctrl alone and Alt alone are commands and type nothing.
TEST_F(ColorEditWindow, CharactersTypedWithAltGrAreText)
{
    struct Case {
        const char* name;
        bool bCtrl;
        int nOther;
        const char* typed;
    };
    for (const Case& c : {Case{"Ctrl+Alt (AltGr)", true, wxMOD_ALT, "{"}, Case{"Ctrl", true, wxMOD_NONE, ""},
                          Case{"Alt", false, wxMOD_ALT, ""}}) {
        ASSERT_TRUE(edit.SetText(""));
        SendKey(wxEVT_CHAR, '{', L'{', c.bCtrl, false, c.nOther);
        EXPECT_EQ(std::string(edit.GetText()), c.typed) << c.name;
    }

    // The same key as the keyboard sends it, with AltGr (Mod5) in its state.
    ASSERT_TRUE(edit.SetText(""));
    // The edit must hold the keyboard focus for events delivered to the toplevel to reach it.
    pParent->Raise();
    edit.SetFocus();
    RunPendingEvents();
    for (const guint keyval : {GDK_KEY_braceleft, GDK_KEY_bracketright, GDK_KEY_at, GDK_KEY_backslash, GDK_KEY_bar}) {
        SendGdkKey(edit, keyval, GDK_MOD5_MASK);
    }
    RunPendingEvents();
    EXPECT_EQ(std::string(edit.GetText()), "{]@\\|");
}

// A German keyboard under a window manager: xdotool types through the layout, with AltGr.
TEST_F(ColorEditWindow, AGermanKeyboardTypesBracesAndBrackets)
{
    // Needs a running window manager and the German layout; the asserts fail the test without
    // them.
    const CWindowManager windowManager;
    ASSERT_TRUE(windowManager.IsRunning());
    const CKeyboardLayout layout("de");
    ASSERT_TRUE(layout.IsSet());
    ASSERT_TRUE(edit.SetText(""));
    pParent->Raise();
    RunPendingEvents();
    wxUIActionSimulator simulator;
    simulator.MouseMove(edit.ClientToScreen(wxPoint(5, 5)));
    simulator.MouseClick();
    RunPendingEvents();
    // Types through the active layout with 20 ms between keys, so braces, brackets, @, backslash
    // and bar need AltGr.
    ASSERT_TRUE(Xdotool({"type", "--delay", "20", "A{[@\\|]}z"}));
    RunPendingEvents();
    EXPECT_EQ(std::string(edit.GetText()), "A{[@\\|]}z");
}

// The family a font resolves to on this system.
std::string ResolvedFamily(const wxFont& font)
{
    // Pango loads the font that the description resolves to. If nothing loads, the family stays
    // empty. Every Pango object taken here is released before returning.
    PangoFontMap* const pMap = pango_cairo_font_map_get_default();
    PangoContext* const pContext = pango_font_map_create_context(pMap);
    PangoFont* const pFont = pango_font_map_load_font(pMap, pContext, font.GetNativeFontInfo()->description);
    std::string family;
    if (pFont) {
        PangoFontDescription* const pDescription = pango_font_describe(pFont);
        family = pango_font_description_get_family(pDescription);
        pango_font_description_free(pDescription);
        g_object_unref(pFont);
    }
    g_object_unref(pContext);
    return family;
}

// One byte, one cell, also in fonts that join fi, fl and ff: every character of the row looks in its
// cell exactly as it looks there alone. "Nimbus Mono PS" (fonts-urw-base35) has those ligatures, and
// "Courier New" resolves to it on a desktop without other metric-compatible fonts.
TEST(ColorEditFonts, EveryCharacterStartsAtItsOwnCellInFontsWithLigatures)
{
    const std::string text = "file off flag";
    for (const char* const face : {"Nimbus Mono PS", "Courier New"}) {
        CEditorWindow row(face);
        // Only this face must resolve to itself. The other face is checked whatever it resolves
        // to, and the trace records which family that was.
        if (std::string(face) == "Nimbus Mono PS") {
            ASSERT_EQ(ResolvedFamily(row.edit.GetFont()), face) << "fonts-urw-base35 is missing";
        }
        SCOPED_TRACE(std::string(face) + " resolved to " + ResolvedFamily(row.edit.GetFont()));
        const CColorEditModel& model = row.edit.GetModel();
        ASSERT_TRUE(row.edit.SetText(text));
        const wxImage whole = row.Render();
        for (size_t i = 0; i < text.size(); ++i) {
            if (text[i] == ' ') {
                continue;
            }
            // The character alone at column i, after i spaces, is what it must look like inside
            // the row.
            ASSERT_TRUE(row.edit.SetText(std::string(i, ' ') + text[i]));
            const wxImage alone = row.Render();
            int nDiffering = 0;
            for (int y = 0; y < model.GetLineHeight(); ++y) {
                for (int x = static_cast<int>(i) * model.GetCharWidth(); x < static_cast<int>(i + 1) * model.GetCharWidth(); ++x) {
                    // Counts the pixels of the cell whose red channel differs by more than 96. At
                    // most two such pixels are tolerated.
                    nDiffering += std::abs(whole.GetRed(x, y) - alone.GetRed(x, y)) > 96;
                }
            }
            EXPECT_LE(nDiffering, 2) << "'" << text[i] << "' at column " << i;
        }
    }
}

// At the screen's own resolution and at a text scale of 1.13, every byte takes one cell: the glyphs,
// the caret and the selection stay on the cells the model computes.
TEST(ColorEditTextScale, GlyphsCaretAndSelectionShareTheCells)
{
    struct Case {
        const char* name;
        std::string text;
        int nSelected;  // the one character selected for the selection check
    };
    const std::vector<Case> cases = {
        {"letters", "MMMMMMMMMMMM", 5},
        {"bytes without a glyph of their own", "a\x7F" "b\xAD" "c\x98" "d\xA0" "e", 3},
    };
    // 96 dpi and 96 × 1.13 = 108.48 dpi. Each resolution holds for all cases and is restored
    // afterwards.
    for (const double dResolution : {96.0, 96.0 * 1.13}) {
        const CTextResolution resolution(dResolution);
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << " at " << dResolution << " dpi");
            CEditorWindow fixture;
            CColorEdit& edit = fixture.edit;
            const CColorEditModel& model = edit.GetModel();
            const int nCell = model.GetCharWidth();
            const int nCells = static_cast<int>(c.text.size());
            ASSERT_TRUE(edit.SetText(c.text));
            // The focus event comes before the caret checks, which expect a black caret line.
            wxFocusEvent focus(wxEVT_SET_FOCUS);
            edit.GetEventHandler()->ProcessEvent(focus);
            // Home then End puts the caret after the last byte, at column nCells, so every byte
            // counts as one column.
            fixture.SendKey(wxEVT_KEY_DOWN, WXK_HOME, WXK_NONE);
            fixture.SendKey(wxEVT_KEY_DOWN, WXK_END, WXK_NONE);
            ASSERT_EQ(model.GetCaretColumn(), nCells);

            const wxImage image = fixture.Render();
            for (int nColumn = 0; nColumn < nCells; ++nColumn) {
                EXPECT_FALSE(fixture.UniformCellColour(image, nColumn, 0).IsOk()) << "a mark in cell " << nColumn;
            }
            // The caret is the pixel column just right of the last cell, and it must be black on
            // every pixel row.
            const int xCaret = nCells * nCell;
            for (int y = 0; y < model.GetLineHeight(); ++y) {
                EXPECT_TRUE(IsColour(image, xCaret, y, *wxBLACK)) << "the caret right of the last cell, y " << y;
            }
            int xInk = -1;
            // From two pixels right of the caret across four cells, any pixel that is not white is
            // ink drawn past the text.
            for (int x = xCaret + 2; x < xCaret + 4 * nCell; ++x) {
                for (int y = 0; y < model.GetLineHeight(); ++y) {
                    if (!IsColour(image, x, y, *wxWHITE)) {
                        xInk = x;
                    }
                }
            }
            EXPECT_EQ(xInk, -1) << "nothing is drawn right of the caret";

            edit.SetSelection(c.nSelected, c.nSelected + 1, false, true);
            const wxImage selected = fixture.Render();
            const wxColour highlight = wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT);
            const int x0 = c.nSelected * nCell;
            const int yBottom = model.GetLineHeight() - 1;
            // The first and last pixel columns of the selected cell must be the highlight colour
            // at top and bottom. The pixels just outside it on both sides must not be. The
            // selection therefore covers exactly the model's cell.
            for (const int x : {x0, x0 + nCell - 1}) {
                EXPECT_TRUE(IsColour(selected, x, 0, highlight)) << "selected cell at x " << x;
                EXPECT_TRUE(IsColour(selected, x, yBottom, highlight)) << "selected cell at x " << x;
            }
            for (const int x : {x0 - 1, x0 + nCell}) {
                EXPECT_FALSE(IsColour(selected, x, 0, highlight)) << "neighbour cell at x " << x;
                EXPECT_FALSE(IsColour(selected, x, yBottom, highlight)) << "neighbour cell at x " << x;
            }
            EXPECT_TRUE(fixture.CellHas(selected, c.nSelected, 0,
                                        wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHTTEXT)))
                << "the selected character is drawn in its cell";
        }
    }
}

}  // namespace
