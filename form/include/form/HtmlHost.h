#pragma once
// CHtmlHost: a panel around the web engine with the few document operations the settings form
// and the help pane use. Every call that waits for the engine gives up after a time-out.

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <wx/panel.h>

class wxWebView;
class wxWebViewEvent;

// What a host lets its page do.
struct HtmlHostOptions {
    // False: the page's own scripts and inline handlers (onclick, onerror...) never run; the
    // host's calls still work.
    bool bPageScripts = true;
    // True: every navigation the page starts itself (links, forms, refresh, frames) is refused;
    // LoadResourcePage and Navigate still work.
    bool bBlockNavigation = false;
    // True: links never navigate the host; a link the user clicks (also one with a target) is
    // opened outside, by the desktop's browser or file manager. Only http, https, mailto and
    // local folders; never a link followed without a user's click.
    bool bOpenLinksOutside = false;
    // True: the before-navigate handler runs from the event loop, after the engine's signal has
    // returned, and the navigation waits for it.
    bool bBeforeNavigateLater = false;
    // How long a synchronous call waits for the engine.
    std::chrono::milliseconds timeout{3000};
};

// An element of the page that was current when it was found; invalid once another page loads.
struct HtmlElement {
    int32_t nHandle = -1;
    uint64_t nPage = 0;
};

// A click on a bound element, as it was when the click happened.
struct HtmlClick {
    HtmlElement element;  // invalid when the engine did not answer
    bool bTrusted = false;  // the user's own click (or key on it), not one a script made
    std::map<std::string, std::string> attributes;  // the element's attributes then (code page 1251)
    int32_t nIndex = 0;
};

// The element under the mouse when a context menu is asked for; empty names when it cannot be
// identified.
struct HtmlContextTarget {
    std::string strTagName;    // upper case, e.g. "INPUT"
    std::string strInputType;  // lower case, e.g. "checkbox"; empty for non-inputs
};

// A navigation the page starts itself, and what the host does with it.
struct HtmlNavigationRequest {
    std::string strUrl;  // UTF-8
    bool bUserClick = false;  // a link the user clicked
    bool bFormSubmit = false; // an HTML form sent (or sent again)
};
enum class HtmlNavigation {
    Allow,
    Refuse,
    OpenOutside,  // refused here; opened outside when the user clicked it (the kinds bOpenLinksOutside allows)
};

// A key press seen before the engine.
struct HtmlKey {
    int nKeyCode = 0;  // wx key code: upper-case letters, digits, WXK_F1.., WXK_ESCAPE...; 0 for others
    unsigned nKeyVal = 0;  // the toolkit's own key value
    bool bCtrl = false;
    bool bShift = false;
    bool bAlt = false;
};

class CHtmlHost : public wxPanel {
public:
    // nFirstPage: the built-in page shown first (0 for none).
    CHtmlHost(wxWindow* pParent, wxWindowID id, const HtmlHostOptions& options, int nFirstPage,
              const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
              long style = wxTAB_TRAVERSAL | wxBORDER_NONE);
    ~CHtmlHost() override;

    // Replaces the page by the built-in page nId ("res://belvane/<nId>"); false for an unknown page.
    // The document-complete handler runs when it is ready.
    bool LoadResourcePage(int nId);
    // Replaces the page by a local file (.html, .mht); path in the file system's bytes.
    bool Navigate(const std::string& filePath);
    // Address of the page that completed last (UTF-8, percent-encoded); empty before any.
    const std::string& GetCurrentUrl() const { return m_strCurrentUrl; }
    bool IsPageLoaded() const { return m_bLoaded; }
    // Runs the event loop until the page in progress has completed; false on time-out.
    bool WaitForPage(std::chrono::milliseconds timeout);
    // False once a call into the page has timed out, or its web process has ended, until another
    // page loads: calls meanwhile fail at once.
    bool IsAnswering() const { return !m_bNotAnswering; }
    // Stops everything the page does: its web process ends (the next load starts another).
    void TerminatePage();
    bool ScrollToTop();

    // Raised before a new main document replaces the page: as the host's own loads start, and
    // for one the page starts itself once its answer has come (the old document is still there);
    // never for a refused one, nor for frames inside the page. Address in UTF-8. The host decides
    // navigations itself: wxEVT_WEBVIEW_NAVIGATING and wxEVT_WEBVIEW_NEWWINDOW are not sent.
    // New windows never open in the program; a link with a target that the user clicks opens
    // outside (the kinds bOpenLinksOutside allows).
    // False from a page's own navigation refuses it.
    void SetBeforeNavigateHandler(std::function<bool(const std::string& url)> handler);
    // Decides every navigation the page starts itself (its own loads are never asked); in force
    // instead of bBlockNavigation while set.
    void SetNavigationPolicy(std::function<HtmlNavigation(const HtmlNavigationRequest&)> policy);
    // Raised when a new main document has replaced the page (also one the page itself asked for),
    // before its scripts run.
    void SetLoadCommittedHandler(std::function<void(const std::string& url)> handler);
    // Raised when the main page's document is ready; the host's current address is updated first.
    void SetDocumentCompleteHandler(std::function<void(const std::string& url)> handler);

    // The one element whose id or name attribute equals name (code page 1251); none when no
    // element or several match, and when the engine does not answer.
    std::optional<HtmlElement> FindElement(std::string_view name);
    std::optional<std::string> GetTagName(const HtmlElement& element);    // upper case
    std::optional<std::string> GetInputType(const HtmlElement& element);  // lower case; "" if none
    // value of INPUT, SELECT (the selected option's) and TEXTAREA, in code page 1251; characters
    // the code page lacks come back as '?'.
    std::optional<std::string> GetValue(const HtmlElement& element);
    bool SetValue(const HtmlElement& element, std::string_view value);
    // The same in UTF-8, nothing lost either way.
    std::optional<std::string> GetValueUtf8(const HtmlElement& element);
    bool SetValueUtf8(const HtmlElement& element, std::string_view utf8);
    std::optional<bool> GetChecked(const HtmlElement& element);
    bool SetChecked(const HtmlElement& element, bool bChecked);
    // A string attribute in code page 1251; "" when absent; none when the engine does not answer.
    std::optional<std::string> GetAttribute(const HtmlElement& element, std::string_view name);
    // Replaces the inner HTML of the element with that id (code page 1251 markup).
    bool SetElementHtml(std::string_view id, std::string_view html);

    // The handler runs when the element with that id, or anything inside it, is clicked; for
    // nested bound elements only the innermost one's handler runs. An empty handler unbinds.
    void BindClick(std::string_view id, std::function<void(const HtmlClick&)> handler);
    // Decides whether the engine's own context menu is shown (true) or none (false). Without
    // a hook the engine's menu is shown; with navigation blocked it keeps no navigating items.
    void SetContextMenuHook(std::function<bool(const HtmlContextTarget&)> hook);
    // Sees every key press before the engine; true swallows it.
    void SetKeyFilter(std::function<bool(const HtmlKey&)> filter);
    // Runs when the user changes a value in the page (a trusted input or change event of the
    // page's top document), with the ids and names (UTF-8) of the elements changed; never for a
    // change a script makes.
    void SetUserInputHandler(std::function<void(const std::vector<std::string>& names)> handler);
    // Whether some host is waiting for its engine now: work started meanwhile runs inside that wait.
    static bool IsWaiting() { return s_nWaiting > 0; }
    // Whether a call into this host's page is waiting for its answer now.
    bool IsCalling() const { return m_nCalling > 0; }
    // How many calls into this host's page have timed out.
    uint64_t GetTimeoutCount() const { return m_nTimeouts; }
    // Where links opened outside go; the desktop by default.
    void SetLinkOpener(std::function<void(const std::string& url)> opener);

    const HtmlHostOptions& GetOptions() const { return m_options; }
    void SetTimeout(std::chrono::milliseconds timeout) { m_options.timeout = timeout; }
    wxWebView* GetWebView() const { return m_pWebView; }

    // Runs a script in the host's own script world (apart from the page's scripts, sharing its
    // document) and gives its result as a string (UTF-8); none on a script error or time-out.
    std::optional<std::string> RunScript(const std::string& script);

private:
    struct Native;
    friend struct Native;

    bool LoadPage(const std::string& url, const std::function<void()>& load);
    bool EnsureHelper();
    std::optional<std::string> CallHelper(const std::string& call);
    std::optional<std::string> CallOnElement(const HtmlElement& element, const std::string& call);
    void OnLoaded(wxWebViewEvent& event);
    void OpenOutside(const std::string& url);

    HtmlHostOptions m_options;
    wxWebView* m_pWebView = nullptr;
    Native* m_pNative = nullptr;
    std::string m_strCurrentUrl;
    std::string m_strPendingUrl;
    bool m_bLoaded = false;
    uint64_t m_nPage = 0;
    uint64_t m_nHelperPage = 0;
    std::function<bool(const std::string&)> m_onBeforeNavigate;
    std::function<void(const std::string&)> m_onDocumentComplete;
    std::function<void(const std::string&)> m_onLoadCommitted;
    std::function<HtmlNavigation(const HtmlNavigationRequest&)> m_navigationPolicy;
    std::function<bool(const HtmlContextTarget&)> m_contextMenuHook;
    std::function<bool(const HtmlKey&)> m_keyFilter;
    std::function<void(const std::string&)> m_linkOpener;
    std::function<void(const std::vector<std::string>&)> m_onUserInput;
    uint64_t m_nTimeouts = 0;
    bool m_bNotAnswering = false;
    int m_nCalling = 0;
    static inline int s_nWaiting = 0;
    std::vector<std::pair<std::string, std::function<void(const HtmlClick&)>>> m_clickHandlers;
};
