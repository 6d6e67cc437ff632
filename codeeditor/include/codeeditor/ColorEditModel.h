#pragma once
// The colour edit's text without a window: buffer, line index, selection, scrolling, keys and undo.

#include <array>
#include <string>
#include <string_view>
#include <vector>

inline constexpr int COLOREDIT_MAX_TEXT = 262144;
inline constexpr int COLOREDIT_TAB_WIDTH = 4;

// Range, page and position of one scroll bar.
struct ScrollBarInfo {
    int nMin = 0;
    int nMax = 0;
    int nPage = 0;
    int nPos = 0;
};

// One recorded change, enough to undo and redo it.
struct UndoStep {
    int nCaretPos = 0;
    int nAnchorPos = 0;
    std::string strOld;
    std::string strNew;
    // A change made on no selection of the user's (ChangeText): undo leaves the caret at the
    // change and selects nothing.
    bool bCaretOnly = false;
};

// Keys of the key table; everything else is KEY_OTHER.
enum ColorEditKey {
    KEY_OTHER,
    KEY_LEFT,
    KEY_RIGHT,
    KEY_UP,
    KEY_DOWN,
    KEY_PAGE_UP,
    KEY_PAGE_DOWN,
    KEY_HOME,
    KEY_END,
    KEY_DELETE,
    KEY_BACKSPACE,
};

// Scroll bar actions, as the window reports them.
enum ScrollCode {
    SCROLL_LINE_BACK,
    SCROLL_LINE_FORWARD,
    SCROLL_PAGE_BACK,
    SCROLL_PAGE_FORWARD,
    SCROLL_THUMB_TRACK,
    SCROLL_TOP,
    SCROLL_BOTTOM,
    SCROLL_OTHER,
};

// What the text model asks of the window that shows it. Every call may be ignored.
class IColorEditHost {
public:
    virtual void Beep() {}
    virtual void TextChanged() {}
    virtual void CaretMoved() {}
    virtual void UpdateCaret(bool /*bShow*/) {}
    virtual void ShowScrollBars(const ScrollBarInfo& /*vertical*/, const ScrollBarInfo& /*horizontal*/) {}
    virtual void Invalidate() {}
    virtual void RepaintNow() {}

protected:
    ~IColorEditHost() = default;
};

// Where a click or drag landed.
struct TextPoint {
    int nOffset = 0;
    int nColumn = 0;
    int nLine = 0;
};

// Text, selection and view state of one colour edit. Texts handed in are read up to their first NUL.
class CColorEditModel {
public:
    explicit CColorEditModel(IColorEditHost* pHost = nullptr);
    CColorEditModel(const CColorEditModel&) = delete;
    CColorEditModel& operator=(const CColorEditModel&) = delete;

    void SetHost(IColorEditHost* pHost);

    // Text and selection.
    const char* GetText() const { return m_szText.data(); }
    int GetTextLength() const { return m_nTextLength; }
    bool SetText(std::string_view text, bool bRedraw = true);
    // Makes text the whole text, as SetText does, but replaces only the run of whole words
    // that differs: one undo step, after which (and after its undo and redo) the caret sits
    // at the change with nothing selected.
    bool ChangeText(std::string_view text, bool bRedraw = true);
    bool ReplaceSelection(std::string_view text, bool bRedraw, bool bRecordUndo);
    void SetSelection(int nAnchor, int nCaret, bool bScroll, bool bRedraw);
    int GetAnchorPos() const { return m_nAnchorPos; }
    int GetCaretPos() const { return m_nCaretPos; }
    bool HasSelection() const { return m_nAnchorPos != m_nCaretPos; }
    std::string GetSelectedText() const;

    // Lines and positions.
    void RebuildLineIndex();
    void OffsetToLineColumn(int nOffset, int& nColumn, int& nLine) const;
    int LineColumnToOffset(int nLine, int nColumn) const;
    TextPoint PointToOffset(int x, int y) const;
    int GetLineCount() const { return m_nLineCount; }
    int GetLineStart(int nLine) const { return m_lineStarts[nLine]; }
    int GetLineLength(int nLine) const;
    int GetMaxLineWidth() const { return m_nMaxLineWidth; }
    int GetCaretLine() const { return m_nCaretLine; }
    int GetCaretColumn() const { return m_nCaretColumn; }
    int GetDesiredColumn() const { return m_nDesiredColumn; }

    // View geometry and scrolling.
    void SetCellSize(int nCharWidth, int nLineHeight);
    int GetCharWidth() const { return m_nCharWidth; }
    int GetLineHeight() const { return m_nLineHeight; }
    void OnSize(int cx, int cy);
    int GetVisibleColumns() const { return m_nVisibleColumns; }
    int GetVisibleLines() const { return m_nVisibleLines; }
    int GetFirstLine() const { return m_nFirstLine; }
    int GetFirstColumn() const { return m_nFirstColumn; }
    void ScrollToCaret();
    void UpdateScrollBars();
    void OnScroll(bool bVertical, ScrollCode code, int nTrackPos);
    void OnMouseWheel(int nDelta, bool bLeftDown, int x, int y);

    // Mouse and focus.
    void SetFocused(bool bFocused) { m_bFocused = bFocused; }
    bool IsFocused() const { return m_bFocused; }
    void OnLButtonDown(int x, int y, bool bShift);
    void OnMouseMove(int x, int y, bool bLeftDown);

    // Keys and typed characters; OnKeyDown is false for keys outside the key table.
    bool OnKeyDown(ColorEditKey key, bool bCtrl, bool bShift);
    void OnChar(unsigned char c, bool bShift);
    int FindWordBoundary(int nPos, bool bForward) const;

    // Edit commands. The clipboard itself belongs to the window.
    std::string GetClipboardText() const;
    void Paste(std::string_view text);
    void SelectAll();
    bool Find(std::string_view text, bool bBackwards, bool bMatchCase, bool bWholeWord);

    // Undo history.
    void RecordUndoStep(std::string_view newText);
    void ResetUndo();
    void Undo();
    void Redo();
    bool CanUndo() const { return m_nUndoPos > 0; }
    bool CanRedo() const { return m_nUndoPos < static_cast<int>(m_undoSteps.size()) - 1; }
    const std::vector<UndoStep>& GetUndoSteps() const { return m_undoSteps; }
    int GetUndoPos() const { return m_nUndoPos; }

private:
    void UpdateCaretLineColumn();
    void IndentBlock(bool bOutdent);
    void AfterUndoRedo();
    int ClampOffset(int nOffset) const;

    IColorEditHost* m_pHost = nullptr;
    std::array<char, COLOREDIT_MAX_TEXT + 1> m_szText{};
    int m_nTextLength = 0;
    int m_nMaxLineWidth = 0;
    int m_nLineCount = 0;
    int m_nFirstColumn = 0;
    int m_nFirstLine = 0;
    int m_nCaretColumn = 0;
    int m_nCaretLine = 0;
    int m_nCharWidth = 1;
    int m_nLineHeight = 1;
    int m_nAnchorPos = 0;
    int m_nCaretPos = 0;
    int m_nVisibleColumns = 0;
    int m_nVisibleLines = 0;
    int m_nDesiredColumn = 0;
    std::vector<int> m_lineStarts;
    std::vector<UndoStep> m_undoSteps;
    int m_nUndoPos = 0;
    bool m_bFocused = false;
};

// The text as the edit holds it: CR LF and a lone CR become LF, and the other control characters
// 1..31 except tab are removed.
std::string RemoveControlChars(std::string_view text);

// Whether two texts are the same once both are as the edit holds them.
bool EqualAsEditorText(std::string_view a, std::string_view b);
