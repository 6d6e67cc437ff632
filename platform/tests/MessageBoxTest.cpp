// Message boxes with the program's own button labels, answered by real clicks and keys.

#include <algorithm>

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/uiaction.h>

#include "MessageBoxProbe.h"
#include "platform/MessageBox.h"

namespace {

// Each case arms a probe that answers the box by clicking the button with the given label, or by
// pressing the key when that label is empty, and records what the box showed. The test then checks
// the text, the button labels, the GTK icon type and the answer that ShowMessageBox returned.
TEST(MessageBox, ButtonsSpeakTheGivenLanguageWithTheIconThatFits)
{
    struct Case {
        const char* name;
        MessageBoxButtons buttons;
        MessageBoxIcon icon;
        std::string click;  // empty: the key below
        int key;
        std::vector<std::string> labels;
        GtkMessageType type;
        MessageBoxAnswer answer;
    };
    const std::vector<Case> cases = {
        {"save prompt, No clicked", MESSAGE_BOX_YES_NO_CANCEL, MESSAGE_BOX_QUESTION, "Нет", 0,
         {"Да", "Нет", "Отмена"}, GTK_MESSAGE_QUESTION, MESSAGE_BOX_ANSWER_NO},
        {"correction prompt, Yes clicked", MESSAGE_BOX_YES_NO, MESSAGE_BOX_WARNING, "Да", 0, {"Да", "Нет"},
         GTK_MESSAGE_WARNING, MESSAGE_BOX_ANSWER_YES},
        {"error, OK clicked", MESSAGE_BOX_OK, MESSAGE_BOX_ERROR, "ОК", 0, {"ОК"}, GTK_MESSAGE_ERROR,
         MESSAGE_BOX_ANSWER_OK},
        {"Escape on a box with Cancel", MESSAGE_BOX_YES_NO_CANCEL, MESSAGE_BOX_QUESTION, "", WXK_ESCAPE,
         {"Да", "Нет", "Отмена"}, GTK_MESSAGE_QUESTION, MESSAGE_BOX_ANSWER_CANCEL},
        {"Escape on a box without Cancel", MESSAGE_BOX_YES_NO, MESSAGE_BOX_WARNING, "", WXK_ESCAPE, {"Да", "Нет"},
         GTK_MESSAGE_WARNING, MESSAGE_BOX_ANSWER_NO},
    };
    // The boxes get a shown owner window. One frame serves every case and is destroyed after the
    // last one.
    auto* pFrame = new wxFrame(nullptr, wxID_ANY, "owner");
    pFrame->Show();
    for (const Case& c : cases) {
        // The probe is set up before ShowMessageBox is called, because the answer comes back only
        // once the box has been answered.
        CMessageBoxProbe probe(c.click, c.key);
        const MessageBoxAnswer answer =
            ShowMessageBox(pFrame, "Файл был изменён.\r\n\r\nСохранить изменения?", "Belvane", c.buttons, c.icon,
                           RussianButtonLabels());
        const CMessageBoxProbe::Seen& seen = probe.GetSeen();
        ASSERT_TRUE(seen.bSeen) << c.name;
        EXPECT_FALSE(seen.bForced) << c.name << ": the click or key did not reach the box";
        // The message is passed with "\r\n" line breaks, and the box is expected to show each pair
        // as a plain "\n".
        EXPECT_EQ(seen.strText, "Файл был изменён.\n\nСохранить изменения?") << c.name;
        std::vector<std::string> labels = seen.labels;
        // Both lists are sorted before they are compared, so the order in which the buttons are
        // laid out does not matter, only which labels appear.
        std::sort(labels.begin(), labels.end());
        std::vector<std::string> expected = c.labels;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(labels, expected) << c.name;
        EXPECT_EQ(seen.type, c.type) << c.name;
        // For the two Escape cases: with a Cancel button Escape gives Cancel, and on a Yes/No box
        // it is expected to give No.
        EXPECT_EQ(answer, c.answer) << c.name;
    }
    pFrame->Destroy();
}

}  // namespace
