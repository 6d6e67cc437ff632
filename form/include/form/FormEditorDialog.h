#pragma once
// CFormEditorDialog: a profile's settings form, an HTML page whose elements are bound by name
// to the profile's macro definitions.

#include <cstdint>
#include <memory>
#include <set>
#include <optional>
#include <string>
#include <vector>

#include "compiler/Tags.h"
#include "form/ApplyForm.h"
#include "form/FormBinding.h"
#include "form/HtmlHost.h"

#include <wx/timer.h>

// The profile document as the form sees it. Not owned by the form.
class IFormDocument {
public:
    virtual std::string& GetFormText() = 0;          // the profile text (code page 1251, LF line ends)
    virtual const TagList& GetFormTags() const = 0;  // tags of that text
    virtual std::string GetFormFilePath() const = 0; // full path of the profile; empty when never saved

protected:
    ~IFormDocument() = default;
};

// What the form asks of the window that owns it.
class IFormOwner {
public:
    // Writes the form's values into the document and the code editor.
    virtual FormApplyResult ApplyForm() = 0;
    // Starts the programmer on a file of the profile's folder (the form's ct_programming_ex).
    virtual void ProgramFile(const std::string& path) = 0;
    // What GetTextToWrite answers may have changed.
    virtual void FormTextChanged() {}

protected:
    ~IFormOwner() = default;
};

// Built-in pages of the form.
enum FormPageId {
    FORM_PAGE_BLANK = 105,
    FORM_PAGE_NOT_FOUND = 149,
    FORM_PAGE_LOADING = 150,
    FORM_PAGE_ERRORS = 152,
    FORM_PAGE_NOT_LOADED = 153,  // the form page did not finish loading and was stopped
};

// How long a form page may take to load before it is stopped.
inline constexpr int FORM_LOAD_BOUND_MS = 5000;

// The form page beside a saved profile: its .mht page when that is a file, else its .html
// page when that is one, else empty. Empty for a profile without a full path.
std::string FindFormPage(const std::string& profilePath);

class CFormEditorDialog : public CHtmlHost {
public:
    CFormEditorDialog(wxWindow* pParent, IFormDocument* pDoc, IFormOwner* pOwner, wxWindowID id = wxID_ANY);
    ~CFormEditorDialog() override;

    // Shows a built-in page, or the profile's form page (the window stays disabled until it has
    // loaded); m_bPageLoaded is cleared first.
    void ShowResourcePage(int nId);
    void ShowFormFile(const std::string& pagePath);
    // The profile's form page, or page 152 when the profile has errors, or page 149 when it has
    // no form page (always for a never-saved profile).
    void ShowProfileForm(bool bProfileHasErrors);

    // Shows every macro value in its bound element; nothing while a page is loading (its
    // completion fills it).
    void FillForm();
    // Rebuilds the document's text from the elements; false (text unchanged) when a value holds
    // a forbidden character and correct is false. pRemoved: as CFormBinding::CollectForm.
    bool CollectForm(bool bCorrect, std::vector<char32_t>* pRemoved = nullptr);
    // One element; name and value in code page 1251.
    // The text the form would write now (collected without writing), as known without calling
    // into the page: the document's text until the user changes a value, then the text collected
    // a moment after the last change. None while that is not known yet, and when a value holds
    // a forbidden character: both count as a change.
    std::optional<std::string> GetTextToWrite() const;
    bool SetElementValue(const std::string& name, const std::string& value);
    bool GetElementValue(const std::string& name, std::string& value);
    static bool IsSameFile(const std::string& a, const std::string& b);

    bool IsPageLoaded() const { return m_bPageLoaded; }
    // Whether the page shown is the profile's own form page (not a built-in one).
    bool IsProfilePageShown() const;
    bool IsFormFilled() const { return m_binding.IsPageFilled(); }
    void SetPageLoaded(bool bLoaded) { m_bPageLoaded = bLoaded; }
    const std::string& GetLastUrl() const { return m_strLastUrl; }
    IFormDocument* GetDocument() const { return m_pDoc; }

    // The user's clicks on the control elements of the form page; clicks a script makes do nothing.
    // The file is the ct_file of the element clicked, as it was when it was clicked.
    void OnProgramming(const HtmlClick& click);
    void OnProgrammingEx(const HtmlClick& click);
    void OnSaveClicked(const HtmlClick& click);

private:
    class CPageElements;

    bool OnBeforeNavigate(const std::string& url);
    void OnLoadCommitted();
    void OnDocumentComplete(const std::string& url);
    void OnUserInput(const std::vector<std::string>& names);
    void OnEditTimer(wxTimerEvent& event);
    void OnLoadBound(wxTimerEvent& event);
    void StartLoadBound();
    void ForgetUserEdits();
    HtmlNavigation DecideNavigation(const HtmlNavigationRequest& request) const;
    bool OnKey(const HtmlKey& key);
    void SendCommand(int nId);
    std::string ProfileFolder() const;

    IFormDocument* m_pDoc;
    IFormOwner* m_pOwner;
    bool m_bPageLoaded = false;
    std::string m_strLastUrl;

    CFormBinding m_binding;
    // Counts page loads started and completed: work posted for one load is dropped after another.
    uint64_t m_nLoad = 0;
    bool m_bLoading = false;  // from the start of a page load until it has been filled
    std::unique_ptr<CPageElements> m_pElements;
    // Whether the user changed a value since the fill, and what the form would then write.
    bool m_bUserEdited = false;
    std::set<std::string> m_userSet;  // ids and names (UTF-8) of the elements the user changed since the fill
    std::optional<std::string> m_strTextToWrite;
    wxTimer m_editTimer;
    // A page load that has not completed in time is stopped.
    wxTimer m_loadBound;
    uint64_t m_nCompleted = 0;  // document completions handled
    uint64_t m_nBoundFrom = 0;  // completions when the bound started
    // A completion that came while other work ran waits for it.
    wxTimer m_completeLater;
    std::optional<std::string> m_strCompleteLater;
};
