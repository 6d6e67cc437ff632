#include "form/ApplyForm.h"

#include "form/ForbiddenChars.h"
#include "form/FormEditorDialog.h"
#include "form/FormPrompts.h"

FormApplyResult ApplyFormValues(CFormEditorDialog& form, IFormCodeEditor* pEditor)
{
    IFormDocument* pDoc = form.GetDocument();
    if (!pDoc) {
        return FORM_NOT_WRITTEN;
    }
    // A prompt or a slow page lets the event loop run: an apply asked for meanwhile writes nothing.
    static bool s_bApplying = false;
    if (s_bApplying) {
        return FORM_BUSY;
    }
    s_bApplying = true;
    struct Done {
        ~Done() { s_bApplying = false; }
    } done;

    // A filled page that has stopped answering holds the user's values where nothing can read them.
    const auto lost = [&] { return form.IsFormFilled() && !form.IsAnswering(); };
    if (lost()) {
        return FORM_NOT_ANSWERING;
    }
    const std::string oldText = pDoc->GetFormText();
    std::vector<char32_t> removed;
    const bool bClean = form.CollectForm(false, &removed);
    if (lost()) {
        pDoc->GetFormText() = oldText;
        return FORM_NOT_ANSWERING;
    }
    if (!bClean) {
        if (FormPrompts().MessageBox(ForbiddenCharsPrompt(removed), FORM_PROMPT_YES_NO) != FORM_ANSWER_YES) {
            return FORM_DECLINED;
        }
        form.CollectForm(true);
        if (lost()) {
            pDoc->GetFormText() = oldText;
            return FORM_NOT_ANSWERING;
        }
    }
    if (!pEditor) {
        pDoc->GetFormText() = oldText;
        return FORM_NOT_WRITTEN;
    }
    if (!pEditor->SetText(pDoc->GetFormText())) {
        // The editor keeps its text: so does the document, and the form keeps what the user typed.
        pDoc->GetFormText() = oldText;
        FormPrompts().MessageBox("Значения формы не записаны: текст профиля стал бы длиннее, "
                                 "чем вмещает редактор.",
                                 FORM_PROMPT_OK);
        return FORM_NOT_WRITTEN;
    }
    // The editor drops what it never holds; its text is the one the tags are made from.
    pDoc->GetFormText() = pEditor->GetText();
    pEditor->CheckProfile();
    form.FillForm();
    return FORM_APPLIED;
}
