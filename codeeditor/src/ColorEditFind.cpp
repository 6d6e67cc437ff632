// Search in the text model, with code page 1251 case folding.

#include <algorithm>
#include <vector>

#include "codeeditor/ColorEditModel.h"
#include "codeeditor/Cp1251Case.h"

// Every match offset is collected, overlapping ones too; forward takes the first after the
// selection start, backward the last before it, wrapping at either end. Matches at 5, 20 and 40
// with the selection at 20 give 40 forward and 5 backward.
bool CColorEditModel::Find(std::string_view text, bool bBackwards, bool bMatchCase, bool /*bWholeWord*/)
{
    // The search text ends at its first NUL.
    std::string wanted(text.substr(0, std::min(text.find('\0'), text.size())));
    if (wanted.empty()) {
        return false;
    }
    std::string haystack(GetText(), m_nTextLength);
    if (!bMatchCase) {
        cp1251::MakeLower(haystack);
        cp1251::MakeLower(wanted);
    }
    std::vector<int> hits;
    for (size_t pos = haystack.find(wanted); pos != std::string::npos; pos = haystack.find(wanted, pos + 1)) {
        hits.push_back(static_cast<int>(pos));
    }
    if (hits.empty()) {
        return false;
    }
    const int s = std::min(m_nAnchorPos, m_nCaretPos);
    int nHit = 0;
    if (bBackwards) {
        const auto it = std::lower_bound(hits.begin(), hits.end(), s);
        nHit = it == hits.begin() ? hits.back() : *(it - 1);
    } else {
        // upper_bound skips a match at the selection start, so repeating Find moves on.
        const auto it = std::upper_bound(hits.begin(), hits.end(), s);
        nHit = it == hits.end() ? hits.front() : *it;
    }
    m_pHost->UpdateCaret(false);
    m_nAnchorPos = nHit;
    // The match ends up selected, with the caret at its end.
    m_nCaretPos = nHit + static_cast<int>(wanted.size());
    UpdateCaretLineColumn();
    ScrollToCaret();
    UpdateScrollBars();
    m_pHost->Invalidate();
    m_pHost->UpdateCaret(true);
    return true;
}
