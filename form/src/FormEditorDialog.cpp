#include "form/FormEditorDialog.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>

#include <wx/utils.h>

#include "compiler/Cp1251.h"
#include "form/FormCommands.h"
#include "form/FormPaths.h"
#include "form/FormPrompts.h"
#include "form/HtmlText.h"
#include "form/WorkGuard.h"

namespace fs = std::filesystem;

namespace {

// What the form would write is collected this long after the user's last change, not on every key.
constexpr int kCollectAfterEditMs = 250;

HtmlHostOptions FormHostOptions()
{
    HtmlHostOptions options;
    options.bPageScripts = true;  // a form page may use scripts
    options.bBeforeNavigateLater = true;
    return options;
}

bool HasPageExtension(const fs::path& path)
{
    std::string extension = path.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
    return extension == ".html" || extension == ".htm" || extension == ".mht" || extension == ".mhtml";
}

// The path with "..", "." and links resolved; empty when that fails.
fs::path Resolved(const fs::path& path)
{
    std::error_code error;
    fs::path resolved = fs::weakly_canonical(path, error);
    return error ? fs::path() : resolved;
}

bool IsInside(const fs::path& path, const fs::path& folder)
{
    if (path.empty() || folder.empty()) {
        return false;
    }
    const auto [end, ignored] = std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
    return end == folder.end() && path != folder;
}

bool IsRegularFile(const fs::path& path)
{
    std::error_code error;
    return fs::is_regular_file(path, error);
}

}  // namespace

std::string FindFormPage(const std::string& profilePath)
{
    if (profilePath.empty() || !fs::path(profilePath).is_absolute()) {
        return {};
    }
    for (const std::string& page : {GetFormMhtPath(profilePath), GetFormHtmlPath(profilePath)}) {
        if (!page.empty() && IsRegularFile(page)) {
            return page;
        }
    }
    return {};
}

// The page's elements as the binding reaches them. An element found once is used while it is still
// in the page's document; one the page has taken out (a rebuilt part of the page) is looked up
// again by its name, so that what the user sees is what is read and written.
class CFormEditorDialog::CPageElements final : public IFormElements {
public:
    explicit CPageElements(CFormEditorDialog& dialog) : m_dialog(dialog) {}

    bool FindElement(const std::string& name, std::string& tagName, std::string& inputType) override
    {
        // The kind found first; an element since replaced is checked for its kind when it is used.
        const Cached* cached = Element(name, false);
        if (!cached) {
            return false;
        }
        tagName = cached->strTag;
        inputType = cached->strType;
        return true;
    }
    bool GetValue(const std::string& name, std::string& value) override
    {
        const auto answer = Call(name, [&](const HtmlElement& element) { return m_dialog.GetValueUtf8(element); });
        if (!answer) {
            return false;
        }
        value = *answer;
        return true;
    }
    bool SetValue(const std::string& name, const std::string& value) override
    {
        return Call(name, [&](const HtmlElement& element) {
                   return m_dialog.SetValueUtf8(element, value) ? std::optional<bool>(true) : std::nullopt;
               }).has_value();
    }
    bool GetChecked(const std::string& name, bool& checked) override
    {
        const auto answer = Call(name, [&](const HtmlElement& element) { return m_dialog.CHtmlHost::GetChecked(element); });
        if (!answer) {
            return false;
        }
        checked = *answer;
        return true;
    }
    bool SetChecked(const std::string& name, bool checked) override
    {
        return Call(name, [&](const HtmlElement& element) {
                   return m_dialog.CHtmlHost::SetChecked(element, checked) ? std::optional<bool>(true) : std::nullopt;
               }).has_value();
    }
    bool WasSetByUser(const std::string& name) override { return m_dialog.m_userSet.contains(name); }

private:
    struct Cached {
        HtmlElement element;
        std::string strTag;
        std::string strType;
    };

    // One call on the element of that name; when it fails, once more on the element looked up
    // anew (of the same kind: a call is made for the kind found).
    template <typename Do>
    auto Call(const std::string& name, Do call) -> decltype(call(HtmlElement{}))
    {
        const Cached* cached = Element(name, false);
        if (!cached) {
            return std::nullopt;
        }
        if (auto answer = call(cached->element)) {
            return answer;
        }
        const Cached before = *cached;
        cached = Element(name, true);
        if (!cached || cached->strTag != before.strTag || cached->strType != before.strType) {
            return std::nullopt;
        }
        return call(cached->element);
    }

    const Cached* Element(const std::string& name, bool bAgain)
    {
        if (m_nLoad != m_dialog.m_nLoad) {
            m_elements.clear();
            m_nLoad = m_dialog.m_nLoad;
        }
        auto it = m_elements.find(name);
        if (bAgain && it != m_elements.end()) {
            // Nothing is looked up in a page that does not answer.
            if (!m_dialog.IsAnswering()) {
                return nullptr;
            }
            m_elements.erase(it);
            it = m_elements.end();
        }
        if (it == m_elements.end()) {
            std::optional<Cached> found;
            if (const auto element = m_dialog.CHtmlHost::FindElement(Utf8ToCp1251(name))) {
                const auto tag = m_dialog.GetTagName(*element);
                const auto type = m_dialog.GetInputType(*element);
                if (tag && type) {
                    found = Cached{*element, *tag, *type};
                }
            }
            it = m_elements.emplace(name, found).first;
        }
        return it->second ? &*it->second : nullptr;
    }

    CFormEditorDialog& m_dialog;
    uint64_t m_nLoad = 0;
    std::map<std::string, std::optional<Cached>> m_elements;
};

CFormEditorDialog::CFormEditorDialog(wxWindow* pParent, IFormDocument* pDoc, IFormOwner* pOwner, wxWindowID id)
    : CHtmlHost(pParent, id, FormHostOptions(), FORM_PAGE_BLANK),
      m_pDoc(pDoc),
      m_pOwner(pOwner),
      m_pElements(std::make_unique<CPageElements>(*this)),
      m_editTimer(this, wxWindow::NewControlId()),
      m_loadBound(this, wxWindow::NewControlId()),
      m_completeLater(this, wxWindow::NewControlId())
{
    Bind(wxEVT_TIMER, &CFormEditorDialog::OnEditTimer, this, m_editTimer.GetId());
    Bind(wxEVT_TIMER, &CFormEditorDialog::OnLoadBound, this, m_loadBound.GetId());
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
        if (m_strCompleteLater) {
            const std::string url = *m_strCompleteLater;
            m_strCompleteLater.reset();
            OnDocumentComplete(url);
        }
    }, m_completeLater.GetId());
    SetUserInputHandler([this](const std::vector<std::string>& names) { OnUserInput(names); });
    // The engine's signals only take note or post: applying, filling, boxes and commands run
    // from the event loop.
    SetNavigationPolicy([this](const HtmlNavigationRequest& request) { return DecideNavigation(request); });
    SetBeforeNavigateHandler([this](const std::string& url) { return OnBeforeNavigate(url); });
    SetLoadCommittedHandler([this](const std::string&) { OnLoadCommitted(); });
    SetDocumentCompleteHandler([this](const std::string& url) {
        const uint64_t nLoad = ++m_nLoad;
        CallAfter([this, nLoad, url] {
            if (nLoad == m_nLoad) {
                OnDocumentComplete(url);
            }
        });
    });
    SetKeyFilter([this](const HtmlKey& key) { return OnKey(key); });
    SetContextMenuHook([](const HtmlContextTarget& target) {
        return target.strTagName == "INPUT" || target.strTagName == "TEXTAREA";
    });
    BindClick("ct_programming", [this](const HtmlClick& click) { CallAfter([this, click] { OnProgramming(click); }); });
    BindClick("ct_programming_ex", [this](const HtmlClick& click) {
        CallAfter([this, click] { OnProgrammingEx(click); });
    });
    BindClick("ct_save", [this](const HtmlClick& click) { CallAfter([this, click] { OnSaveClicked(click); }); });
}

CFormEditorDialog::~CFormEditorDialog()
{
    for (wxTimer* timer : {&m_editTimer, &m_loadBound, &m_completeLater}) {
        timer->Stop();
        wxWindow::UnreserveControlId(timer->GetId());
    }
}

void CFormEditorDialog::ShowResourcePage(int nId)
{
    // A completion of the page before, still queued, must not mark this one loaded.
    ++m_nLoad;
    m_bPageLoaded = false;
    m_loadBound.Stop();
    m_strCompleteLater.reset();
    ForgetUserEdits();
    LoadResourcePage(nId);
}

void CFormEditorDialog::ShowFormFile(const std::string& pagePath)
{
    ++m_nLoad;
    m_bPageLoaded = false;
    m_strCompleteLater.reset();
    ForgetUserEdits();
    Disable();
    Navigate(pagePath);
    StartLoadBound();
}

void CFormEditorDialog::StartLoadBound()
{
    m_nBoundFrom = m_nCompleted;
    m_loadBound.StartOnce(FORM_LOAD_BOUND_MS);
}

void CFormEditorDialog::OnLoadBound(wxTimerEvent&)
{
    if (m_nCompleted != m_nBoundFrom) {
        return;
    }
    // Not inside other work or a call into this page: a moment later.
    if (CWorkGuard::IsBusy() || IsCalling()) {
        m_loadBound.StartOnce(200);
        return;
    }
    // A page that never finishes loading (a script that runs for ever) would keep the pane blank
    // and disabled and a processor busy: it is stopped, and the pane says so.
    TerminatePage();
    m_bLoading = false;
    m_binding.PageLoadStarted();
    ShowResourcePage(FORM_PAGE_NOT_LOADED);
    Enable();
}

void CFormEditorDialog::ShowProfileForm(bool bProfileHasErrors)
{
    if (bProfileHasErrors) {
        ShowResourcePage(FORM_PAGE_ERRORS);
        return;
    }
    const std::string page = m_pDoc ? FindFormPage(m_pDoc->GetFormFilePath()) : std::string();
    if (page.empty()) {
        ShowResourcePage(FORM_PAGE_NOT_FOUND);
    } else {
        ShowFormFile(page);
    }
}

void CFormEditorDialog::FillForm()
{
    // A page still loading is filled when it completes, not half-built.
    if (m_pDoc && !m_bLoading) {
        m_binding.FillForm(m_pDoc->GetFormText(), m_pDoc->GetFormTags(), *m_pElements);
        ForgetUserEdits();
    }
}

void CFormEditorDialog::ForgetUserEdits()
{
    m_editTimer.Stop();
    m_userSet.clear();
    m_strTextToWrite.reset();
    if (m_bUserEdited) {
        m_bUserEdited = false;
        if (m_pOwner) {
            m_pOwner->FormTextChanged();
        }
    }
}

std::optional<std::string> CFormEditorDialog::GetTextToWrite() const
{
    if (!m_pDoc) {
        return std::nullopt;
    }
    if (!m_bUserEdited) {
        return m_pDoc->GetFormText();
    }
    return m_strTextToWrite;
}

void CFormEditorDialog::OnUserInput(const std::vector<std::string>& names)
{
    if (!m_binding.IsPageFilled()) {
        return;
    }
    m_userSet.insert(names.begin(), names.end());
    // Counts as a change at once, so that Save is never off for an edit; the exact answer follows.
    const bool bWasKnown = !m_bUserEdited || m_strTextToWrite;
    m_bUserEdited = true;
    m_strTextToWrite.reset();
    m_editTimer.StartOnce(kCollectAfterEditMs);
    if (bWasKnown && m_pOwner) {
        m_pOwner->FormTextChanged();
    }
}

void CFormEditorDialog::OnEditTimer(wxTimerEvent&)
{
    // Not inside another call's wait for an engine, nor inside other work: try again a moment later.
    if (CHtmlHost::IsWaiting() || CWorkGuard::IsBusy()) {
        m_editTimer.StartOnce(kCollectAfterEditMs);
        return;
    }
    if (!m_pDoc || !m_bUserEdited || !m_binding.IsPageFilled()) {
        return;
    }
    // A page that did not answer leaves the answer unknown: the user's edit may be in it.
    const uint64_t nTimeouts = GetTimeoutCount();
    std::string text;
    if (m_binding.CollectForm(m_pDoc->GetFormText(), m_pDoc->GetFormTags(), *m_pElements, false, text) &&
        GetTimeoutCount() == nTimeouts) {
        m_strTextToWrite = std::move(text);
    }
    if (m_pOwner) {
        m_pOwner->FormTextChanged();
    }
}

bool CFormEditorDialog::CollectForm(bool bCorrect, std::vector<char32_t>* pRemoved)
{
    if (!m_pDoc) {
        return true;
    }
    std::string result;
    if (!m_binding.CollectForm(m_pDoc->GetFormText(), m_pDoc->GetFormTags(), *m_pElements, bCorrect, result,
                               pRemoved)) {
        return false;
    }
    m_pDoc->GetFormText() = std::move(result);
    return true;
}

bool CFormEditorDialog::SetElementValue(const std::string& name, const std::string& value)
{
    return CFormBinding::SetElementValue(*m_pElements, name, value);
}

bool CFormEditorDialog::GetElementValue(const std::string& name, std::string& value)
{
    std::string utf8;
    if (!CFormBinding::GetElementValue(*m_pElements, name, utf8)) {
        return false;
    }
    value = Utf8ToCp1251(utf8);
    return true;
}

bool CFormEditorDialog::IsSameFile(const std::string& a, const std::string& b)
{
    return ::IsSameFile(a, b);
}

std::string CFormEditorDialog::ProfileFolder() const
{
    const std::string profile = m_pDoc ? m_pDoc->GetFormFilePath() : std::string();
    if (profile.empty() || !fs::path(profile).is_absolute()) {
        return {};
    }
    return Resolved(fs::path(profile).parent_path()).string();
}

HtmlNavigation CFormEditorDialog::DecideNavigation(const HtmlNavigationRequest& request) const
{
    // Sending an HTML form would reload the page and lose what the user typed.
    if (request.bFormSubmit) {
        return HtmlNavigation::Refuse;
    }
    if (request.strUrl == "about:blank" || request.strUrl == "about:srcdoc") {
        return HtmlNavigation::Allow;
    }
    const std::string path = htmltext::PathFromFileUrl(request.strUrl);
    if (!path.empty()) {
        const fs::path page = Resolved(path);
        if (HasPageExtension(page) && IsRegularFile(page) && IsInside(page, ProfileFolder())) {
            return HtmlNavigation::Allow;
        }
    }
    return HtmlNavigation::OpenOutside;
}

bool CFormEditorDialog::IsProfilePageShown() const
{
    const std::string profile = m_pDoc ? m_pDoc->GetFormFilePath() : std::string();
    const std::string shown = htmltext::PathFromFileUrl(GetCurrentUrl());
    if (profile.empty() || shown.empty() || !CHtmlHost::IsPageLoaded()) {
        return false;
    }
    const fs::path page = Resolved(shown);
    return !page.empty() &&
           (page == Resolved(GetFormMhtPath(profile)) || page == Resolved(GetFormHtmlPath(profile)));
}

bool CFormEditorDialog::OnBeforeNavigate(const std::string& url)
{
    if (m_bPageLoaded && !IsSameFile(m_strLastUrl, url) && m_pOwner) {
        // Not inside other work (a save that asks, say): the page stays as it is.
        CWorkGuard work;
        if (!work.IsFree()) {
            return false;
        }
        m_pOwner->ApplyForm();
    }
    Refresh();
    Update();
    return true;
}

void CFormEditorDialog::OnLoadCommitted()
{
    // The new document has replaced the page: its elements are unbound until it is filled.
    ++m_nLoad;
    m_bLoading = true;
    m_strCompleteLater.reset();
    m_binding.PageLoadStarted();
    ForgetUserEdits();
    if (!m_loadBound.IsRunning()) {
        StartLoadBound();
    }
}

void CFormEditorDialog::OnDocumentComplete(const std::string& url)
{
    ++m_nCompleted;
    m_loadBound.Stop();
    // Filled once the work in progress (a save that asks, say) is over.
    if (CWorkGuard::IsBusy() || CHtmlHost::IsWaiting()) {
        m_strCompleteLater = url;
        m_completeLater.StartOnce(50);
        return;
    }
    // Every completed load is filled, also one of the page shown before (a reload).
    m_bLoading = false;
    FillForm();
    m_bPageLoaded = true;
    Enable();
    m_strLastUrl = GetCurrentUrl();
}

bool CFormEditorDialog::OnKey(const HtmlKey& key)
{
    if (key.nKeyCode == WXK_F5) {
        return true;
    }
    if (!key.bCtrl) {
        return false;
    }
    int nCommand = 0;
    switch (key.nKeyCode) {
    case 'D': nCommand = ID_TOOLS_PROGRAMMING; break;
    case 'M': nCommand = ID_VIEW_TOGGLE_FORM; break;
    case 'N': nCommand = ID_FILE_NEW; break;
    case 'O': nCommand = ID_FILE_OPEN; break;
    case 'S': nCommand = ID_FILE_SAVE; break;
    case WXK_F4: nCommand = ID_FILE_CLOSE; break;
    case WXK_F6: nCommand = ID_NEXT_PANE; break;
    default: return false;
    }
    SendCommand(nCommand);
    return true;
}

void CFormEditorDialog::SendCommand(int nId)
{
    // Queued: the handlers may apply the form, ask the user or close the view.
    auto* pEvent = new wxCommandEvent(wxEVT_MENU, nId);
    pEvent->SetEventObject(this);
    GetEventHandler()->QueueEvent(pEvent);
}

void CFormEditorDialog::OnProgramming(const HtmlClick& click)
{
    if (click.bTrusted && IsProfilePageShown()) {
        SendCommand(ID_TOOLS_PROGRAMMING);
    }
}

void CFormEditorDialog::OnSaveClicked(const HtmlClick& click)
{
    if (click.bTrusted && IsProfilePageShown()) {
        SendCommand(ID_FILE_SAVE);
    }
}

void CFormEditorDialog::OnProgrammingEx(const HtmlClick& click)
{
    if (!click.bTrusted || !IsProfilePageShown()) {
        return;
    }
    CWorkGuard work;
    if (!work.IsFree()) {
        return;
    }
    wxBusyCursor wait;
    const auto file = click.attributes.find("ct_file");
    const std::string name = Cp1251ToUtf8(file == click.attributes.end() ? std::string() : file->second);
    const std::string folder = ProfileFolder();
    const fs::path path = folder.empty() || name.empty() ? fs::path() : Resolved(fs::path(folder) / name);
    if (path.empty() || !IsRegularFile(path) || !IsInside(path, folder)) {
        FormPrompts().MessageBox("Файл для программирования \"" + name +
                                     "\" не найден в папке профиля.\n\n"
                                     "Программировать можно только существующий файл из папки профиля.",
                                 FORM_PROMPT_OK);
        return;
    }
    if (m_pOwner) {
        m_pOwner->ProgramFile(path.string());
    }
    Refresh();
    Update();
}
