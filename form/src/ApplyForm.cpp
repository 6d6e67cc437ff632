#include "form/ApplyForm.h"

#include "form/ForbiddenChars.h"
#include "form/FormEditorDialog.h"
#include "form/FormPrompts.h"

bool ApplyFormValues(CFormEditorDialog& form, IFormCodeEditor* pEditor)
{
    IFormDocument* pDoc = form.GetDocument();
    if (!pDoc) {
        return false;
    }
    // A prompt or a slow page lets the event loop run: an apply asked for meanwhile writes nothing.
    static bool s_bApplying = false;
    if (s_bApplying) {
        return false;
    }
    s_bApplying = true;
    struct Done {
        ~Done() { s_bApplying = false; }
    } done;

    const std::string oldText = pDoc->GetFormText();
    std::vector<char32_t> removed;
    if (!form.CollectForm(false, &removed)) {
        if (FormPrompts().MessageBox(ForbiddenCharsPrompt(removed), FORM_PROMPT_YES_NO) != FORM_ANSWER_YES) {
            return false;
        }
        form.CollectForm(true);
    }
    if (!pEditor) {
        pDoc->GetFormText() = oldText;
        return false;
    }
    if (!pEditor->SetText(pDoc->GetFormText())) {
        // The editor keeps its text: so does the document, and the form keeps what the user typed.
        pDoc->GetFormText() = oldText;
        FormPrompts().MessageBox("Значения формы не записаны: текст профиля стал бы длиннее, "
                                 "чем вмещает редактор.",
                                 FORM_PROMPT_OK);
        return false;
    }
    // The editor drops what it never holds; its text is the one the tags are made from.
    pDoc->GetFormText() = pEditor->GetText();
    pEditor->CheckProfile();
    form.FillForm();
    return true;
}
