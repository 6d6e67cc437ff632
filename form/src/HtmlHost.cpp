#include "form/HtmlHost.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <memory>

#include <gdk/gdkkeysyms.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <wx/defs.h>
#include <wx/sizer.h>
#include <wx/webview.h>

#include "form/HtmlResources.h"
#include "form/HtmlText.h"

namespace {

// The host's own script world: page scripts cannot reach or replace its helper.
constexpr const char* kWorld = "belvane";
constexpr const char* kClickMessage = "belvaneClick";
constexpr const char* kLinkMessage = "belvaneLink";
constexpr const char* kInputMessage = "belvaneInput";

// Tells the host of every value the user changes; a script's changes are not trusted events.
constexpr const char* kInputScript = R"JS(
(function() {
  function told(ev) {
    if (ev.isTrusted && window.webkit && window.webkit.messageHandlers.belvaneInput)
      window.webkit.messageHandlers.belvaneInput.postMessage('');
  }
  document.addEventListener('input', told, true);
  document.addEventListener('change', told, true);
})();
)JS";

// Kept in the host's world; element handles live as long as the document.
constexpr const char* kHelperScript = R"JS(
if (!window.__bh) {
  window.__bh = {
    els: [], chain: [], ctx: ['', ''],
    keep: function(e) { this.els.push(e); return this.els.length - 1; },
    el: function(h) { var e = this.els[h]; if (!e) throw 'stale'; return e; },
    find: function(n) {
      var all = document.getElementsByTagName('*'), hit = null, count = 0;
      for (var i = 0; i < all.length; i++) {
        var e = all[i];
        if (e.id === n || e.getAttribute('name') === n) { hit = e; count++; }
      }
      return count === 1 ? this.keep(hit) : -1;
    },
    tag: function(h) { return String(this.el(h).tagName).toUpperCase(); },
    type: function(h) { var t = this.el(h).type; return typeof t === 'string' ? t.toLowerCase() : ''; },
    getValue: function(h) { var e = this.el(h); if (!('value' in e)) throw 'no value'; return String(e.value); },
    setValue: function(h, v) { var e = this.el(h); if (!('value' in e)) throw 'no value'; e.value = v; return true; },
    getChecked: function(h) { var c = this.el(h).checked; if (typeof c !== 'boolean') throw 'no checked'; return c; },
    setChecked: function(h, v) { var e = this.el(h); if (typeof e.checked !== 'boolean') throw 'no checked'; e.checked = v; return true; },
    attr: function(h, n) { var a = this.el(h).getAttribute(n); return a === null ? '' : String(a); },
    html: function(id, h) { var e = document.getElementById(id); if (!e) return false; e.innerHTML = h; return true; },
    keepClicked: function(i) { var e = this.chain[i]; if (!e) throw 'stale'; return this.keep(e); },
    context: function() { var c = this.ctx; this.ctx = ['', '']; return c[0] + '\u0001' + c[1]; }
  };
  document.addEventListener('click', function(ev) {
    var ids = [], nodes = [];
    for (var n = ev.target; n; n = n.parentNode) {
      if (n.id) { ids.push(n.id); nodes.push(n); }
    }
    __bh.chain = nodes;
    if (ids.length && window.webkit && window.webkit.messageHandlers.belvaneClick)
      window.webkit.messageHandlers.belvaneClick.postMessage(ids.join('\u0001'));
    if (window.__bhLinksOutside) {
      for (var a = ev.target; a; a = a.parentNode) {
        if (a.nodeName === 'A' && a.href) {
          ev.preventDefault();
          if (ev.isTrusted && window.webkit && window.webkit.messageHandlers.belvaneLink)
            window.webkit.messageHandlers.belvaneLink.postMessage(String(a.href));
          break;
        }
      }
    }
  }, true);
  document.addEventListener('contextmenu', function(ev) {
    var t = ev.target;
    if (t && t.nodeType !== 1) t = t.parentElement;
    __bh.ctx = t ? [String(t.tagName).toUpperCase(), t.tagName === 'INPUT' ? String(t.type).toLowerCase() : ''] : ['', ''];
  }, true);
}
true
)JS";

// One evaluation in flight; shared with its completion callback, which may come after the
// caller has given up.
struct Evaluation {
    bool bDone = false;
    bool bOk = false;
    std::string strResult;
};

void OnEvaluated(GObject* source, GAsyncResult* result, gpointer data)
{
    std::unique_ptr<std::shared_ptr<Evaluation>> holder(static_cast<std::shared_ptr<Evaluation>*>(data));
    Evaluation& evaluation = **holder;
    GError* error = nullptr;
    JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
    if (value) {
        if (!jsc_value_is_undefined(value) && !jsc_value_is_null(value)) {
            gchar* text = jsc_value_to_string(value);
            evaluation.strResult = text ? text : "";
            g_free(text);
        }
        evaluation.bOk = true;
        g_object_unref(value);
    }
    if (error) {
        g_error_free(error);
    }
    evaluation.bDone = true;
}

gboolean OnDeadline(gpointer data)
{
    *static_cast<bool*>(data) = true;
    return G_SOURCE_REMOVE;
}

// Runs the main loop until done() or the time-out; false on time-out.
template <typename Done>
bool Spin(Done done, std::chrono::milliseconds timeout)
{
    if (done()) {
        return true;
    }
    bool bExpired = false;
    const guint source = g_timeout_add(static_cast<guint>(std::max<int64_t>(0, timeout.count())), OnDeadline, &bExpired);
    while (!done() && !bExpired) {
        g_main_context_iteration(nullptr, TRUE);
    }
    if (!bExpired) {
        g_source_remove(source);
    }
    return done();
}

bool StartsWith(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

int WxKeyCode(guint keyval)
{
    if (keyval >= GDK_KEY_a && keyval <= GDK_KEY_z) {
        return static_cast<int>('A' + (keyval - GDK_KEY_a));
    }
    if ((keyval >= GDK_KEY_A && keyval <= GDK_KEY_Z) || (keyval >= GDK_KEY_0 && keyval <= GDK_KEY_9)) {
        return static_cast<int>(keyval);
    }
    if (keyval >= GDK_KEY_F1 && keyval <= GDK_KEY_F24) {
        return WXK_F1 + static_cast<int>(keyval - GDK_KEY_F1);
    }
    switch (keyval) {
    case GDK_KEY_space: return WXK_SPACE;
    case GDK_KEY_Escape: return WXK_ESCAPE;
    case GDK_KEY_Return: case GDK_KEY_KP_Enter: return WXK_RETURN;
    case GDK_KEY_Tab: case GDK_KEY_ISO_Left_Tab: return WXK_TAB;
    case GDK_KEY_BackSpace: return WXK_BACK;
    case GDK_KEY_Delete: return WXK_DELETE;
    case GDK_KEY_Insert: return WXK_INSERT;
    case GDK_KEY_Home: return WXK_HOME;
    case GDK_KEY_End: return WXK_END;
    case GDK_KEY_Page_Up: return WXK_PAGEUP;
    case GDK_KEY_Page_Down: return WXK_PAGEDOWN;
    case GDK_KEY_Left: return WXK_LEFT;
    case GDK_KEY_Right: return WXK_RIGHT;
    case GDK_KEY_Up: return WXK_UP;
    case GDK_KEY_Down: return WXK_DOWN;
    default: return 0;
    }
}

// A navigation the page starts: one of these kinds of address may be opened outside.
bool MayOpenOutside(const std::string& url)
{
    if (StartsWith(url, "http://") || StartsWith(url, "https://") || StartsWith(url, "mailto:")) {
        return true;
    }
    const std::string path = htmltext::PathFromFileUrl(url);
    std::error_code error;
    return !path.empty() && std::filesystem::is_directory(path, error);
}

}  // namespace

// The GTK and WebKit signal handlers of a host.
struct CHtmlHost::Native {
    WebKitWebView* pView = nullptr;
    WebKitUserContentManager* pContent = nullptr;
    std::string strHelper;
    std::shared_ptr<bool> pAlive = std::make_shared<bool>(true);
    // The latest key presses seen: the engine re-sends a key the page left alone, and that
    // copy passes unfiltered.
    struct SeenKey {
        guint32 nTime = 0;
        guint nKeyVal = 0;
        guint16 nKeyCode = 0;
    };
    std::array<SeenKey, 32> seenKeys{};
    // Navigations waiting for the before-navigate handler.
    std::vector<WebKitPolicyDecision*> held;
    size_t nNextSeen = 0;

    // Every navigation and new window of the page. A new window never opens in the program: a
    // link with a target that the user clicks opens outside, as does any link the user clicks
    // when links open outside.
    static gboolean DecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                 gpointer data)
    {
        if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
            return FALSE;
        }
        auto* host = static_cast<CHtmlHost*>(data);
        WebKitNavigationAction* action =
            webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        const gchar* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
        const std::string url = uri ? uri : "";
        const bool bUserClick =
            webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED &&
            webkit_navigation_action_is_user_gesture(action);
        if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
            if (bUserClick) {
                host->OpenOutside(url);
            }
            webkit_policy_decision_ignore(decision);
            return TRUE;
        }
        const bool bOwnLoad = !host->m_strPendingUrl.empty() && url == host->m_strPendingUrl &&
                              webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_OTHER;
        if (!bOwnLoad && host->m_navigationPolicy) {
            const WebKitNavigationType kind = webkit_navigation_action_get_navigation_type(action);
            HtmlNavigationRequest request;
            request.strUrl = url;
            request.bUserClick = bUserClick;
            request.bFormSubmit =
                kind == WEBKIT_NAVIGATION_TYPE_FORM_SUBMITTED || kind == WEBKIT_NAVIGATION_TYPE_FORM_RESUBMITTED;
            const HtmlNavigation answer = host->m_navigationPolicy(request);
            if (answer != HtmlNavigation::Allow) {
                if (answer == HtmlNavigation::OpenOutside && bUserClick) {
                    host->OpenOutside(url);
                }
                webkit_policy_decision_ignore(decision);
                return TRUE;
            }
        } else if (!bOwnLoad && host->m_options.bBlockNavigation) {
            if (host->m_options.bOpenLinksOutside && bUserClick) {
                host->OpenOutside(url);
            }
            webkit_policy_decision_ignore(decision);
            return TRUE;
        }
        if (host->m_onBeforeNavigate && host->m_options.bBeforeNavigateLater) {
            // The navigation waits until the handler has run from the event loop.
            host->m_pNative->held.push_back(WEBKIT_POLICY_DECISION(g_object_ref(decision)));
            host->CallAfter([host, decision, url] {
                auto& held = host->m_pNative->held;
                const auto it = std::find(held.begin(), held.end(), decision);
                if (it == held.end()) {
                    return;
                }
                held.erase(it);
                const std::shared_ptr<bool> alive = host->m_pNative->pAlive;
                if (host->m_onBeforeNavigate) {
                    host->m_onBeforeNavigate(url);
                }
                if (*alive) {
                    webkit_policy_decision_use(decision);
                }
                g_object_unref(decision);
            });
            return TRUE;
        }
        if (host->m_onBeforeNavigate) {
            host->m_onBeforeNavigate(url);
        }
        return FALSE;
    }

    static void LoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer data)
    {
        auto* host = static_cast<CHtmlHost*>(data);
        if (event == WEBKIT_LOAD_STARTED && host->m_onLoadStarted) {
            const gchar* uri = webkit_web_view_get_uri(view);
            host->m_onLoadStarted(uri ? uri : "");
        }
    }

    static void ScriptMessage(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data)
    {
        auto* host = static_cast<CHtmlHost*>(data);
        gchar* text = jsc_value_to_string(webkit_javascript_result_get_js_value(result));
        const std::string ids = htmltext::FromEngine(text ? text : "");
        g_free(text);
        // Innermost first: the first id of the chain that has a handler wins.
        size_t start = 0;
        for (int32_t index = 0; start <= ids.size(); ++index) {
            const size_t end = std::min(ids.find('\x01', start), ids.size());
            const std::string id = ids.substr(start, end - start);
            for (const auto& [boundId, handler] : host->m_clickHandlers) {
                if (boundId != id) {
                    continue;
                }
                const auto handle = host->CallHelper("__bh.keepClicked(" + std::to_string(index) + ")");
                if (handle && StartsWith(*handle, "I")) {
                    const HtmlElement element{std::stoi(handle->substr(1)), host->m_nPage};
                    const auto run = handler;
                    run(element);
                }
                return;
            }
            start = end + 1;
        }
    }

    static void InputMessage(WebKitUserContentManager*, WebKitJavascriptResult*, gpointer data)
    {
        auto* host = static_cast<CHtmlHost*>(data);
        if (host->m_onUserInput) {
            const auto run = host->m_onUserInput;
            run();
        }
    }

    static void LinkMessage(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data)
    {
        auto* host = static_cast<CHtmlHost*>(data);
        gchar* url = jsc_value_to_string(webkit_javascript_result_get_js_value(result));
        host->OpenOutside(url ? url : "");
        g_free(url);
    }

    static gboolean ContextMenu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult*,
                                gpointer data)
    {
        auto* host = static_cast<CHtmlHost*>(data);
        if (host->m_contextMenuHook) {
            const std::shared_ptr<bool> alive = host->m_pNative->pAlive;
            HtmlContextTarget target;
            const auto info = host->CallHelper("__bh.context()");
            if (!*alive) {
                return TRUE;
            }
            if (info && StartsWith(*info, "S")) {
                const std::string text = info->substr(1);
                const size_t split = text.find('\x01');
                target.strTagName = text.substr(0, split);
                target.strInputType = split == std::string::npos ? "" : text.substr(split + 1);
            }
            if (!host->m_contextMenuHook(target)) {
                return TRUE;
            }
        }
        if (host->m_options.bBlockNavigation) {
            std::vector<WebKitContextMenuItem*> remove;
            for (GList* item = webkit_context_menu_get_items(menu); item; item = item->next) {
                auto* menuItem = static_cast<WebKitContextMenuItem*>(item->data);
                switch (webkit_context_menu_item_get_stock_action(menuItem)) {
                case WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK:
                case WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK_IN_NEW_WINDOW:
                case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_LINK_TO_DISK:
                case WEBKIT_CONTEXT_MENU_ACTION_OPEN_IMAGE_IN_NEW_WINDOW:
                case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_IMAGE_TO_DISK:
                case WEBKIT_CONTEXT_MENU_ACTION_OPEN_FRAME_IN_NEW_WINDOW:
                case WEBKIT_CONTEXT_MENU_ACTION_GO_BACK:
                case WEBKIT_CONTEXT_MENU_ACTION_GO_FORWARD:
                case WEBKIT_CONTEXT_MENU_ACTION_STOP:
                case WEBKIT_CONTEXT_MENU_ACTION_RELOAD:
                case WEBKIT_CONTEXT_MENU_ACTION_OPEN_VIDEO_IN_NEW_WINDOW:
                case WEBKIT_CONTEXT_MENU_ACTION_OPEN_AUDIO_IN_NEW_WINDOW:
                case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_VIDEO_TO_DISK:
                case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_AUDIO_TO_DISK:
                case WEBKIT_CONTEXT_MENU_ACTION_INSPECT_ELEMENT:
                    remove.push_back(menuItem);
                    break;
                default:
                    break;
                }
            }
            for (WebKitContextMenuItem* item : remove) {
                webkit_context_menu_remove(menu, item);
            }
            return webkit_context_menu_get_n_items(menu) == 0 ? TRUE : FALSE;
        }
        return FALSE;
    }

    static gboolean KeyPress(GtkWidget*, GdkEventKey* event, gpointer data)
    {
        auto* host = static_cast<CHtmlHost*>(data);
        Native& native = *host->m_pNative;
        if (!host->m_keyFilter) {
            return FALSE;
        }
        for (const SeenKey& seen : native.seenKeys) {
            if (seen.nTime == event->time && seen.nKeyVal == event->keyval &&
                seen.nKeyCode == event->hardware_keycode && seen.nTime != 0) {
                return FALSE;
            }
        }
        native.seenKeys[native.nNextSeen] = SeenKey{event->time, event->keyval, event->hardware_keycode};
        native.nNextSeen = (native.nNextSeen + 1) % native.seenKeys.size();

        HtmlKey key;
        key.nKeyVal = event->keyval;
        key.nKeyCode = WxKeyCode(event->keyval);
        if (key.nKeyCode == 0) {
            // A letter of another layout: take the key's first-layout meaning, as for Ctrl+S.
            guint latin = 0;
            if (gdk_keymap_translate_keyboard_state(gdk_keymap_get_for_display(gdk_display_get_default()),
                                                    event->hardware_keycode, static_cast<GdkModifierType>(0), 0,
                                                    &latin, nullptr, nullptr, nullptr)) {
                key.nKeyCode = WxKeyCode(latin);
            }
        }
        key.bCtrl = (event->state & GDK_CONTROL_MASK) != 0;
        key.bShift = (event->state & GDK_SHIFT_MASK) != 0;
        key.bAlt = (event->state & GDK_MOD1_MASK) != 0;
        return host->m_keyFilter(key) ? TRUE : FALSE;
    }
};

CHtmlHost::CHtmlHost(wxWindow* pParent, wxWindowID id, const HtmlHostOptions& options, int nFirstPage,
                     const wxPoint& pos, const wxSize& size, long style)
    : wxPanel(pParent, id, pos, size, style), m_options(options), m_pNative(new Native)
{
    m_pWebView = wxWebView::New(this, wxID_ANY, wxWebViewDefaultURLStr, wxDefaultPosition, wxDefaultSize,
                                wxWebViewBackendDefault, wxBORDER_NONE);
    m_pWebView->EnableContextMenu(true);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_pWebView, 1, wxEXPAND);
    SetSizer(sizer);

    Native& native = *m_pNative;
    native.pView = static_cast<WebKitWebView*>(m_pWebView->GetNativeBackend());
    WebKitSettings* settings = webkit_web_view_get_settings(native.pView);
    webkit_settings_set_default_charset(settings, "windows-1251");
    webkit_settings_set_enable_javascript_markup(settings, m_options.bPageScripts ? TRUE : FALSE);
    webkit_settings_set_enable_developer_extras(settings, FALSE);

    native.pContent = webkit_web_view_get_user_content_manager(native.pView);
    webkit_user_content_manager_register_script_message_handler_in_world(native.pContent, kClickMessage, kWorld);
    // With links opened outside, the page's own link clicks never navigate: a click the user
    // made on a link is handed to the desktop.
    native.strHelper = std::string(m_options.bOpenLinksOutside ? "window.__bhLinksOutside = true;\n" : "") +
                       kHelperScript;
    WebKitUserScript* helper =
        webkit_user_script_new_for_world(native.strHelper.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                         WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kWorld, nullptr, nullptr);
    webkit_user_content_manager_add_script(native.pContent, helper);
    webkit_user_script_unref(helper);
    g_signal_connect(native.pContent, "script-message-received::belvaneClick", G_CALLBACK(Native::ScriptMessage),
                     this);
    webkit_user_content_manager_register_script_message_handler_in_world(native.pContent, kInputMessage, kWorld);
    WebKitUserScript* input = webkit_user_script_new_for_world(kInputScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kWorld,
                                                               nullptr, nullptr);
    webkit_user_content_manager_add_script(native.pContent, input);
    webkit_user_script_unref(input);
    g_signal_connect(native.pContent, "script-message-received::belvaneInput", G_CALLBACK(Native::InputMessage),
                     this);
    if (m_options.bOpenLinksOutside) {
        webkit_user_content_manager_register_script_message_handler_in_world(native.pContent, kLinkMessage, kWorld);
        g_signal_connect(native.pContent, "script-message-received::belvaneLink", G_CALLBACK(Native::LinkMessage),
                         this);
    }
    // The host decides every navigation itself, new windows included.
    g_signal_handlers_block_matched(native.pView, static_cast<GSignalMatchType>(G_SIGNAL_MATCH_ID | G_SIGNAL_MATCH_DATA),
                                    g_signal_lookup("decide-policy", WEBKIT_TYPE_WEB_VIEW), 0, nullptr, nullptr,
                                    m_pWebView);
    g_signal_connect(native.pView, "decide-policy", G_CALLBACK(Native::DecidePolicy), this);
    g_signal_connect(native.pView, "context-menu", G_CALLBACK(Native::ContextMenu), this);
    g_signal_connect(native.pView, "key-press-event", G_CALLBACK(Native::KeyPress), this);
    g_signal_connect(native.pView, "load-changed", G_CALLBACK(Native::LoadChanged), this);

    m_pWebView->Bind(wxEVT_WEBVIEW_LOADED, &CHtmlHost::OnLoaded, this);

    if (nFirstPage != 0) {
        LoadResourcePage(nFirstPage);
    }
}

CHtmlHost::~CHtmlHost()
{
    *m_pNative->pAlive = false;
    g_signal_handlers_disconnect_by_data(m_pNative->pView, this);
    g_signal_handlers_disconnect_by_data(m_pNative->pContent, this);
    webkit_user_content_manager_unregister_script_message_handler_in_world(m_pNative->pContent, kClickMessage,
                                                                           kWorld);
    webkit_user_content_manager_unregister_script_message_handler_in_world(m_pNative->pContent, kInputMessage,
                                                                           kWorld);
    if (m_options.bOpenLinksOutside) {
        webkit_user_content_manager_unregister_script_message_handler_in_world(m_pNative->pContent, kLinkMessage,
                                                                               kWorld);
    }
    m_pWebView->Unbind(wxEVT_WEBVIEW_LOADED, &CHtmlHost::OnLoaded, this);
    for (WebKitPolicyDecision* decision : m_pNative->held) {
        webkit_policy_decision_ignore(decision);
        g_object_unref(decision);
    }
    delete m_pNative;
}

bool CHtmlHost::LoadPage(const std::string& url, const std::function<void()>& load)
{
    m_strPendingUrl = url;
    m_bLoaded = false;
    load();
    return true;
}

bool CHtmlHost::LoadResourcePage(int nId)
{
    const std::string_view page = GetHtmlResource(nId);
    if (page.empty()) {
        return false;
    }
    const std::string url = "res://belvane/" + std::to_string(nId);
    return LoadPage(url, [&] {
        GBytes* bytes = g_bytes_new(page.data(), page.size());
        webkit_web_view_load_bytes(m_pNative->pView, bytes, "text/html", "windows-1251", url.c_str());
        g_bytes_unref(bytes);
    });
}

bool CHtmlHost::Navigate(const std::string& filePath)
{
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(filePath, error);
    if (filePath.empty() || error) {
        return false;
    }
    const std::string url = htmltext::FileUrl(absolute.string());
    return LoadPage(url, [&] { webkit_web_view_load_uri(m_pNative->pView, url.c_str()); });
}

bool CHtmlHost::WaitForPage(std::chrono::milliseconds timeout)
{
    const std::shared_ptr<bool> alive = m_pNative->pAlive;
    ++s_nWaiting;
    const bool bLoaded = Spin([&] { return !*alive || m_bLoaded; }, timeout);
    --s_nWaiting;
    return bLoaded && *alive;
}

void CHtmlHost::SetBeforeNavigateHandler(std::function<void(const std::string& url)> handler)
{
    m_onBeforeNavigate = std::move(handler);
}

void CHtmlHost::SetNavigationPolicy(std::function<HtmlNavigation(const HtmlNavigationRequest&)> policy)
{
    m_navigationPolicy = std::move(policy);
}

void CHtmlHost::SetLoadStartedHandler(std::function<void(const std::string& url)> handler)
{
    m_onLoadStarted = std::move(handler);
}

void CHtmlHost::SetDocumentCompleteHandler(std::function<void(const std::string& url)> handler)
{
    m_onDocumentComplete = std::move(handler);
}

void CHtmlHost::OnLoaded(wxWebViewEvent& event)
{
    const gchar* uri = webkit_web_view_get_uri(m_pNative->pView);
    const std::string url = uri ? uri : event.GetURL().utf8_string();
    // The completion of a page the host has since replaced.
    if (!m_strPendingUrl.empty() && url != m_strPendingUrl) {
        return;
    }
    m_strPendingUrl.clear();
    m_strCurrentUrl = url;
    m_bLoaded = true;
    ++m_nPage;
    if (m_onDocumentComplete) {
        m_onDocumentComplete(url);
    }
}

void CHtmlHost::OpenOutside(const std::string& url)
{
    if (!MayOpenOutside(url)) {
        return;
    }
    // Later, not inside the engine's signal.
    CallAfter([this, url] {
        if (m_linkOpener) {
            m_linkOpener(url);
            return;
        }
        GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(m_pNative->pView));
        GError* error = nullptr;
        gtk_show_uri_on_window(GTK_IS_WINDOW(top) ? GTK_WINDOW(top) : nullptr, url.c_str(), GDK_CURRENT_TIME,
                               &error);
        if (error) {
            g_error_free(error);
        }
    });
}

void CHtmlHost::SetUserInputHandler(std::function<void()> handler)
{
    m_onUserInput = std::move(handler);
}

void CHtmlHost::SetLinkOpener(std::function<void(const std::string& url)> opener)
{
    m_linkOpener = std::move(opener);
}

void CHtmlHost::BindClick(std::string_view id, std::function<void(const HtmlElement&)> handler)
{
    std::erase_if(m_clickHandlers, [&](const auto& binding) { return binding.first == id; });
    if (handler) {
        m_clickHandlers.emplace_back(std::string(id), std::move(handler));
    }
}

void CHtmlHost::SetContextMenuHook(std::function<bool(const HtmlContextTarget&)> hook)
{
    m_contextMenuHook = std::move(hook);
}

void CHtmlHost::SetKeyFilter(std::function<bool(const HtmlKey&)> filter)
{
    m_keyFilter = std::move(filter);
}

std::optional<std::string> CHtmlHost::RunScript(const std::string& script)
{
    auto evaluation = std::make_shared<Evaluation>();
    webkit_web_view_evaluate_javascript(m_pNative->pView, script.data(), static_cast<gssize>(script.size()), kWorld,
                                        nullptr, nullptr, OnEvaluated, new std::shared_ptr<Evaluation>(evaluation));
    const std::shared_ptr<bool> alive = m_pNative->pAlive;
    ++s_nWaiting;
    const bool bDone = Spin([&] { return evaluation->bDone; }, m_options.timeout);
    --s_nWaiting;
    if (!bDone && *alive) {
        ++m_nTimeouts;
    }
    if (!bDone || !*alive || !evaluation->bOk) {
        return std::nullopt;
    }
    return evaluation->strResult;
}

// The helper comes with every document as a user script; this covers a document it missed.
bool CHtmlHost::EnsureHelper()
{
    if (m_nHelperPage == m_nPage) {
        return true;
    }
    if (!RunScript(m_pNative->strHelper)) {
        return false;
    }
    m_nHelperPage = m_nPage;
    return true;
}

// Calls one helper function; the answer starts with a letter for its kind: S string, I number,
// T/F flag, N nothing.
std::optional<std::string> CHtmlHost::CallHelper(const std::string& call)
{
    if (!EnsureHelper()) {
        return std::nullopt;
    }
    const std::string script = "(function(){try{var r=" + call +
                               ";if(r===undefined||r===null)return 'N';"
                               "if(typeof r==='boolean')return r?'T':'F';"
                               "if(typeof r==='number')return 'I'+r;return 'S'+String(r);}"
                               "catch(e){return 'E';}})()";
    auto answer = RunScript(script);
    if (!answer || answer->empty() || (*answer)[0] == 'E') {
        return std::nullopt;
    }
    return answer;
}

std::optional<std::string> CHtmlHost::CallOnElement(const HtmlElement& element, const std::string& call)
{
    if (element.nPage != m_nPage || element.nHandle < 0 || !m_bLoaded) {
        return std::nullopt;
    }
    return CallHelper(call);
}

std::optional<HtmlElement> CHtmlHost::FindElement(std::string_view name)
{
    if (!m_bLoaded) {
        return std::nullopt;
    }
    const auto answer = CallHelper("__bh.find(" + htmltext::ToJsLiteral(name) + ")");
    if (!answer || !StartsWith(*answer, "I")) {
        return std::nullopt;
    }
    const int handle = std::stoi(answer->substr(1));
    if (handle < 0) {
        return std::nullopt;
    }
    return HtmlElement{handle, m_nPage};
}

namespace {

std::optional<std::string> StringAnswer(const std::optional<std::string>& answer)
{
    if (!answer || !StartsWith(*answer, "S")) {
        return std::nullopt;
    }
    return htmltext::FromEngine(std::string_view(*answer).substr(1));
}

std::optional<bool> FlagAnswer(const std::optional<std::string>& answer)
{
    if (!answer || (*answer != "T" && *answer != "F")) {
        return std::nullopt;
    }
    return *answer == "T";
}

}  // namespace

std::optional<std::string> CHtmlHost::GetTagName(const HtmlElement& element)
{
    return StringAnswer(CallOnElement(element, "__bh.tag(" + std::to_string(element.nHandle) + ")"));
}

std::optional<std::string> CHtmlHost::GetInputType(const HtmlElement& element)
{
    return StringAnswer(CallOnElement(element, "__bh.type(" + std::to_string(element.nHandle) + ")"));
}

std::optional<std::string> CHtmlHost::GetValue(const HtmlElement& element)
{
    return StringAnswer(CallOnElement(element, "__bh.getValue(" + std::to_string(element.nHandle) + ")"));
}

bool CHtmlHost::SetValue(const HtmlElement& element, std::string_view value)
{
    return FlagAnswer(CallOnElement(element, "__bh.setValue(" + std::to_string(element.nHandle) + "," +
                                                 htmltext::ToJsLiteral(value) + ")")) == true;
}

std::optional<std::string> CHtmlHost::GetValueUtf8(const HtmlElement& element)
{
    const auto answer = CallOnElement(element, "__bh.getValue(" + std::to_string(element.nHandle) + ")");
    if (!answer || !StartsWith(*answer, "S")) {
        return std::nullopt;
    }
    return answer->substr(1);
}

bool CHtmlHost::SetValueUtf8(const HtmlElement& element, std::string_view utf8)
{
    return FlagAnswer(CallOnElement(element, "__bh.setValue(" + std::to_string(element.nHandle) + "," +
                                                 htmltext::Utf8ToJsLiteral(utf8) + ")")) == true;
}

std::optional<bool> CHtmlHost::GetChecked(const HtmlElement& element)
{
    return FlagAnswer(CallOnElement(element, "__bh.getChecked(" + std::to_string(element.nHandle) + ")"));
}

bool CHtmlHost::SetChecked(const HtmlElement& element, bool bChecked)
{
    return FlagAnswer(CallOnElement(element, "__bh.setChecked(" + std::to_string(element.nHandle) + "," +
                                                 (bChecked ? "true" : "false") + ")")) == true;
}

std::optional<std::string> CHtmlHost::GetAttribute(const HtmlElement& element, std::string_view name)
{
    return StringAnswer(CallOnElement(element, "__bh.attr(" + std::to_string(element.nHandle) + "," +
                                                   htmltext::ToJsLiteral(name) + ")"));
}

bool CHtmlHost::SetElementHtml(std::string_view id, std::string_view html)
{
    if (!m_bLoaded) {
        return false;
    }
    return FlagAnswer(CallHelper("__bh.html(" + htmltext::ToJsLiteral(id) + "," + htmltext::ToJsLiteral(html) +
                                 ")")) == true;
}
