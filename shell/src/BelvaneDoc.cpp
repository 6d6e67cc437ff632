/*
 * Keeps one profile's text, the last saved text and its full path, and moves text between the
 * document and its first view, which it reaches as an IProfileView. Before any save or close,
 * FetchTextFromView brings the view's current text in, according to the view's mode. Save and
 * SaveAs go through DoSave, then OnSaveDocument, then the framework's save, which ends in
 * DoSaveDocument writing CR LF text atomically. Closing goes through OnSaveModified and
 * SaveModified, which ask the user and may save. A CWorkGuard keeps a save or close from starting
 * inside other work.
 */
#include "shell/BelvaneDoc.h"

#include <unistd.h>

#include <filesystem>

#include "codeeditor/ColorEditModel.h"
#include "form/WorkGuard.h"
#include "shell/ProfileFile.h"
#include "shell/ShellPrompts.h"

wxIMPLEMENT_DYNAMIC_CLASS(CBelvaneDoc, wxDocument);

namespace {

const char* const kFormRefusesSave =
    "Файл не может быть сохранён, так как форма содержит недопустимые символы.";
// The close prompts name the profile they ask about: %s is its name, and its folder as well when
// another open profile has the same name.
const char* const kFormRefusesClose =
    "Файл %s не может быть сохранён, так как форма содержит недопустимые символы.\r\n\r\n"
    "Закрыть файл без сохранения изменений?";
const char* const kFormNotAnsweringClose =
    "Страница формы файла %s не отвечает, и её значения не записаны.\r\n\r\n"
    "Закрыть файл без сохранения изменений?\r\n\r\n"
    "(Сохранить профиль можно из его кода: Ctrl+M.)";
const char* const kFormNotWrittenClose =
    "Значения формы файла %s не записаны.\r\n\r\nЗакрыть файл без сохранения изменений?";
const char* const kFormNotAnsweringSave =
    "Файл не сохранён: страница формы не отвечает, и её значения не записаны.\r\n\r\n"
    "Перейдите к коду профиля (Ctrl+M) и сохраните его оттуда.";
const char* const kFormNotAnsweringStatus = "Файл не сохранён: страница формы не отвечает";
const char* const kFileChanged = "Файл %s был изменён.\r\n\r\nСохранить изменения?";
const char* const kFileSaved = "Файл сохранён";
const char* const kFileNotSaved = "Файл не сохранён";
const char* const kFormRefusedSave = "Файл не сохранён: форма содержит недопустимые символы";

// Makes the path absolute and lexically normal, so "dir/../x.ev" under /home/u becomes
// "/home/u/x.ev"; if the current folder cannot be read, the path comes back unchanged.
std::string FullPath(const std::string& path)
{
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    return error ? path : absolute.lexically_normal().string();
}

// Any fit other than PROFILE_HOLDS_NUL is reported as the length limit, using COLOREDIT_MAX_TEXT;
// the path is shown in quotes after a blank line.
std::string OpenRefusal(ProfileFit fit, const std::string& path)
{
    const std::string reason = fit == PROFILE_HOLDS_NUL
        ? "профиль содержит нулевой байт."
        : "профиль длиннее " + std::to_string(COLOREDIT_MAX_TEXT) + " символов.";
    return "Файл не может быть открыт: " + reason + "\r\n\r\nИмя файла: \"" + path + "\"";
}

// Replaces only the first "%s". Every text passed here holds exactly one, as find must not come
// back empty-handed.
std::string WithName(const char* text, const std::string& name)
{
    std::string result = text;
    result.replace(result.find("%s"), 2, name);
    return result;
}

}  // namespace

CBelvaneDoc::CBelvaneDoc()
{
    m_tags.emplace_back();
}

// Null when there is no view yet or the first view does not implement IProfileView; every caller
// treats null as having no view.
IProfileView* CBelvaneDoc::GetProfileView() const
{
    return dynamic_cast<IProfileView*>(GetFirstView());
}

// The folder comes from the full path kept on open, so it normally exists. A failed chdir is
// ignored and leaves the current folder where it was.
void CBelvaneDoc::SetCurrentFolder() const
{
    const std::filesystem::path folder = std::filesystem::path(m_strFilePath).parent_path();
    if (!folder.empty()) {
        [[maybe_unused]] const int ignored = ::chdir(folder.c_str());
    }
}

// In code mode the editor's text replaces m_strText. In form mode the view writes the form's
// values into the document's text itself and its answer is passed on. With no view, or before an
// editor is chosen, m_strText stays as loaded and the answer is APPLY_DONE.
ApplyAnswer CBelvaneDoc::FetchTextFromView()
{
    IProfileView* const pView = GetProfileView();
    switch (pView ? pView->GetMode() : MODE_NONE) {
    case MODE_CODE:
        m_strText = pView->GetCodeEditorText();
        return APPLY_DONE;
    case MODE_FORM:
        return pView->ApplyForm();
    case MODE_NONE:
        return APPLY_DONE;
    }
    return APPLY_DONE;
}

// An unsaved profile is named by the framework's readable name. A saved one is named by its file
// name alone, unless another open profile has the same file name: with /a/x.ev and /b/x.ev open,
// the first is named by "x.ev" plus its folder "/a".
std::string CBelvaneDoc::GetPromptName() const
{
    if (m_strFilePath.empty()) {
        return "\"" + GetUserReadableName().utf8_string() + "\"";
    }
    const std::filesystem::path path(m_strFilePath);
    const std::string name = "\"" + path.filename().string() + "\"";
    const wxDocManager* const pManager = GetDocumentManager();
    if (!pManager) {
        return name;
    }
    for (const wxDocument* const pOther : pManager->GetDocumentsVector()) {
        const auto* const pProfile = dynamic_cast<const CBelvaneDoc*>(pOther);
        if (pProfile && pProfile != this && !pProfile->m_strFilePath.empty() &&
            std::filesystem::path(pProfile->m_strFilePath).filename() == path.filename()) {
            return name + " в папке \"" + path.parent_path().string() + "\"";
        }
    }
    return name;
}

// True means the profile may close. A refused apply asks only whether to close without saving. An
// unchanged text closes at once. A changed text asks Yes/No/Cancel, and Cancel or any other answer
// keeps the profile open.
bool CBelvaneDoc::SaveModified()
{
    IProfileView* const pView = GetProfileView();
    if (!pView) {
        return false;
    }
    // Not inside other work (a save under way, say): the profile stays open.
    CWorkGuard work;
    if (!work.IsFree()) {
        return false;
    }
    // Applying the form may ask about its values: the user sees the form it asks about.
    if (pView->GetMode() == MODE_FORM) {
        pView->BringToFront();
    }
    const char* refusal = nullptr;
    switch (FetchTextFromView()) {
    case APPLY_DONE:
        break;
    case APPLY_DECLINED:
        refusal = kFormRefusesClose;
        break;
    case APPLY_NOT_ANSWERING:
        refusal = kFormNotAnsweringClose;
        break;
    case APPLY_FAILED:
        refusal = kFormNotWrittenClose;
        break;
    case APPLY_BUSY:
        // Other work is running: the profile stays open without asking.
        return false;
    }
    if (refusal) {
        pView->BringToFront();
        return ShellPrompts().MessageBox(WithName(refusal, GetPromptName()), PROMPT_YES_NO, PROMPT_ICON_WARNING) ==
               ANSWER_YES;
    }
    // m_strText was just fetched, so this compares the view's current text.
    if (!DiffersFromSaved(m_strText)) {
        return true;
    }
    pView->BringToFront();
    switch (ShellPrompts().MessageBox(WithName(kFileChanged, GetPromptName()), PROMPT_YES_NO_CANCEL,
                                      PROMPT_ICON_QUESTION)) {
    case ANSWER_NO:
        return true;
    case ANSWER_YES: {
        // The text was fetched above already, so the flag makes OnSaveDocument skip a second
        // fetch, which would apply the form again and could ask again.
        m_bSavingOnClose = true;
        const bool bSaved = DoSave(m_strFilePath);
        m_bSavingOnClose = false;
        return bSaved;
    }
    default:
        return false;
    }
}

bool CBelvaneDoc::DiffersFromSaved(std::string_view text) const
{
    // Before a view has taken the text over it still holds the file's CRs and control characters.
    return !EqualAsEditorText(text, m_strSavedText);
}

// Nothing is fetched or applied here, so asking this has no effect on the form; it only compares
// the text each mode already knows.
bool CBelvaneDoc::IsModified() const
{
    IProfileView* const pView = GetProfileView();
    switch (pView ? pView->GetMode() : MODE_NONE) {
    case MODE_CODE:
        return DiffersFromSaved(pView->GetCodeEditorText());
    case MODE_FORM: {
        // What the form would write, as the form knows it without asking the page (which may be
        // slow): unknown counts as changed.
        const std::optional<std::string> text = pView->GetFormTextToWrite();
        return !text || DiffersFromSaved(*text);
    }
    case MODE_NONE:
        break;
    }
    return DiffersFromSaved(m_strText);
}

void CBelvaneDoc::UpdateModifiedMark()
{
    // The framework shows the mark from IsModified() when its own flag changes.
    Modify(IsModified());
}

bool CBelvaneDoc::OnSaveModified()
{
    // After the last view has gone the prompt has been answered already; Exit asks every profile
    // before it closes any.
    return !GetFirstView() || m_bCloseAnswered || SaveModified();
}

bool CBelvaneDoc::Save()
{
    // Not inside other work (another save, a close): nothing starts.
    CWorkGuard work;
    // A save that finds other work running does nothing and returns false, with no status text.
    return work.IsFree() && DoSave(m_strFilePath);
}

bool CBelvaneDoc::SaveAs()
{
    CWorkGuard work;
    // An empty path makes DoSave ask for one, even when the profile has a path already.
    return work.IsFree() && DoSave({});
}

// After a successful save m_strFilePath is the full path DoSaveDocument stored, so the title
// becomes only its file name, for example "x.ev" for "/a/x.ev".
bool CBelvaneDoc::DoSave(std::string path)
{
    if (path.empty()) {
        path = ShellPrompts().AskSavePath(m_strFilePath);
        if (path.empty()) {
            ShellPrompts().SetStatusText(kFileNotSaved);
            return false;
        }
    }
    if (!OnSaveDocument(wxString::FromUTF8(path))) {
        return false;
    }
    SetTitle(wxString::FromUTF8(std::filesystem::path(m_strFilePath).filename().string()));
    SetFilename(wxString::FromUTF8(m_strFilePath), true);
    return true;
}

// Every outcome sets the status line, so a failure never leaves the previous "saved" text showing.
bool CBelvaneDoc::OnSaveDocument(const wxString& path)
{
    if (!m_bSavingOnClose) {
        if (!GetProfileView()) {
            return false;
        }
        // The line must not go on saying that the last save succeeded.
        switch (FetchTextFromView()) {
        case APPLY_DONE:
            break;
        case APPLY_DECLINED:
            ShellPrompts().SetStatusText(kFormRefusedSave);
            ShellPrompts().MessageBox(kFormRefusesSave, PROMPT_OK, PROMPT_ICON_WARNING);
            return false;
        case APPLY_NOT_ANSWERING:
            ShellPrompts().SetStatusText(kFormNotAnsweringStatus);
            ShellPrompts().MessageBox(kFormNotAnsweringSave, PROMPT_OK, PROMPT_ICON_WARNING);
            return false;
        case APPLY_FAILED:
        // APPLY_FAILED has already been told to the user, and APPLY_BUSY wrote nothing, so only
        // the status line changes.
        case APPLY_BUSY:
            ShellPrompts().SetStatusText(kFileNotSaved);
            return false;
        }
    }
    // The framework's save ends in DoSaveDocument below.
    if (!wxDocument::OnSaveDocument(path)) {
        ShellPrompts().SetStatusText(kFileNotSaved);
        return false;
    }
    ShellPrompts().SetStatusText(kFileSaved);
    return true;
}

bool CBelvaneDoc::DoOpenDocument(const wxString& path)
{
    const std::string fullPath = FullPath(path.utf8_string());
    std::string bytes;
    FileError error;
    // bTooLong picks the length refusal; any other read failure shows the system's reason after
    // the path.
    if (!ReadProfileFile(fullPath, bytes, error)) {
        ShellPrompts().MessageBox(error.bTooLong
                                      ? OpenRefusal(PROFILE_TOO_LONG, fullPath)
                                      : "Failed to open document.\r\n\r\n" + fullPath + ": " + error.strDetail,
                                  PROMPT_OK, PROMPT_ICON_ERROR);
        return false;
    }
    // Shown cut or empty, the profile could later be saved over the file.
    const ProfileFit fit = CheckProfileFits(bytes);
    if (fit != PROFILE_FITS) {
        ShellPrompts().MessageBox(OpenRefusal(fit, fullPath), PROMPT_OK, PROMPT_ICON_ERROR);
        return false;
    }
    // The document's state changes only after both checks pass, so a refused file leaves it
    // untouched.
    m_strFilePath = fullPath;
    m_strText = std::move(bytes);
    SetCurrentFolder();
    // The saved text is the bytes as read, CRs included, which is why DiffersFromSaved compares
    // them as editor text.
    m_strSavedText = m_strText;
    return true;
}

bool CBelvaneDoc::DoSaveDocument(const wxString& path)
{
    const std::string fullPath = FullPath(path.utf8_string());
    // Each LF not already after a CR becomes CR LF, so "a\nb" is written as "a\r\nb". The saved
    // text keeps that disk form.
    const std::string disk = ToDiskText(m_strText);
    FileError error;
    if (!WriteFileAtomically(fullPath, disk, error)) {
        const std::string text = error.bReadOnly
            ? "Unable to write to " + fullPath + ", it is read-only or opened by someone else."
            : "Failed to save document.\r\n\r\n" + fullPath + ": " + error.strDetail;
        ShellPrompts().MessageBox(text, PROMPT_OK, PROMPT_ICON_ERROR);
        return false;
    }
    m_strFilePath = fullPath;
    m_strSavedText = disk;
    return true;
}
