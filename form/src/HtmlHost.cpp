/*
 * Hosts a WebKitGTK web view in a wxWidgets panel and gives the program a waiting, step-by-step
 * view of an engine that answers asynchronously. Two user scripts run in the host's own script
 * world: one reports the user's input, and the other reports clicks and keeps a table of element
 * handles that CallHelper addresses by number. Each engine call is a script evaluation that
 * RunScript waits for by spinning the main loop, with the user's input held back by CInputHold. A
 * time-out marks the page as not answering, and calls then fail at once until LoadPage starts
 * another page. m_nPage counts completed loads, and each HtmlElement carries the count of its
 * page, so a handle from an earlier page is refused.
 */
#include "form/HtmlHost.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <memory>

#include <gdk/gdkkeysyms.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <wx/app.h>
#include <wx/defs.h>
#include <wx/sizer.h>
#include <wx/webview.h>

#include "form/HtmlResources.h"
#include "form/HtmlText.h"

namespace {

// The host's own script world: page scripts cannot reach or replace its helper.
constexpr const char* kWorld = "belvane";
// Names of the script message channels, registered in kWorld; the scripts post to
// window.webkit.messageHandlers under these names, and the host connects to
// script-message-received::<name>.
constexpr const char* kClickMessage = "belvaneClick";
constexpr const char* kLinkMessage = "belvaneLink";
constexpr const char* kInputMessage = "belvaneInput";

// Tells the host of every value the user changes, naming the element (its id and name; for a
// radio button, those of its whole group, which it clears); a script's changes are not trusted
// events.
constexpr const char* kInputScript = R"JS(
(function() {
  function told(ev) {
    if (!ev.isTrusted || !window.webkit || !window.webkit.messageHandlers.belvaneInput) return;
    var names = [], t = ev.target;
    function add(e) {
      if (!e || e.nodeType !== 1) return;
      var id = e.getAttribute('id'), name = e.getAttribute('name');
      if (id) names.push(id);
      if (name) names.push(name);
    }
    add(t);
    if (t && t.nodeType === 1 && String(t.type).toLowerCase() === 'radio' && t.getAttribute('name')) {
      var group = document.getElementsByName(t.getAttribute('name'));
      for (var i = 0; i < group.length; i++) if (group[i] !== t) add(group[i]);
    }
    window.webkit.messageHandlers.belvaneInput.postMessage(names.join('\u0001'));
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
    // An element the page has since taken out of its document is not the one the user sees.
    el: function(h) { var e = this.els[h]; if (!e || !e.isConnected) throw 'stale'; return e; },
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
  // Each element of the chain with its attributes as they are now, and whether the user clicked.
  document.addEventListener('click', function(ev) {
    var chain = [], nodes = [];
    for (var n = ev.target; n; n = n.parentNode) {
      var id = n.nodeType === 1 ? n.getAttribute('id') : null;
      if (id) {
        var attrs = {};
        for (var i = 0; i < n.attributes.length; i++) attrs[n.attributes[i].name] = String(n.attributes[i].value);
        chain.push({id: String(id), attrs: attrs});
        nodes.push(n);
      }
    }
    __bh.chain = nodes;
    if (chain.length && window.webkit && window.webkit.messageHandlers.belvaneClick)
      window.webkit.messageHandlers.belvaneClick.postMessage({trusted: ev.isTrusted === true, chain: chain});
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
    // Set by OnEvaluated whether the script succeeded or not; RunScript's spin waits on it.
    bool bDone = false;
    // True only when the engine returned a value, not an error or an exception.
    bool bOk = false;
    // The result as text.
    std::string strResult;
};

// Completion of webkit_web_view_evaluate_javascript. data is a heap-allocated shared_ptr made by
// RunScript, and the unique_ptr frees it here, so the Evaluation lives while either side holds it,
// even after RunScript has timed out and returned.
void OnEvaluated(GObject* source, GAsyncResult* result, gpointer data)
{
    std::unique_ptr<std::shared_ptr<Evaluation>> holder(static_cast<std::shared_ptr<Evaluation>*>(data));
    Evaluation& evaluation = **holder;
    GError* error = nullptr;
    JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
    if (value) {
        // undefined and null still count as success, with an empty result.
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
    // Set on errors too, so the wait ends; bOk tells the caller whether there is a result.
    evaluation.bDone = true;
}

// Deadline timer for Spin: it sets the bool that Spin passed and removes its own source, so it
// fires only once.
gboolean OnDeadline(gpointer data)
{
    *static_cast<bool*>(data) = true;
    return G_SOURCE_REMOVE;
}

// While any host waits for its engine, the user's keys, clicks and window closes are held back:
// they would start work (a save, a close) inside the wait, under the feet of the work that waits.
// They are delivered in their order once the outermost wait is over. Queued work (posted events,
// CallAfter) waits as well; the engine's replies and timers run.
class CInputHold {
public:
    // Only the outermost hold installs the filter and suspends wx's pending events; nested holds
    // only count.
    CInputHold()
    {
        if (s_nDepth++ == 0) {
            gdk_event_handler_set(Filter, nullptr, nullptr);
            if (wxTheApp) {
                wxTheApp->SuspendProcessingOfPendingEvents();
            }
        }
    }
    ~CInputHold()
    {
        // An inner hold ends without releasing anything; the outermost one releases everything.
        if (s_nDepth > 1) {
            --s_nDepth;
            return;
        }
        // What has already arrived goes behind what was held, in order.
        for (int i = 0; i < 64 && gdk_events_pending(); ++i) {
            g_main_context_iteration(nullptr, FALSE);
        }
        --s_nDepth;
        // Normal dispatch is restored before the replay, so the events put back are not held
        // again.
        gdk_event_handler_set(Dispatch, nullptr, nullptr);
        if (wxTheApp) {
            wxTheApp->ResumeProcessingOfPendingEvents();
        }
        // The list is emptied before the replay, so a later hold starts with none.
        std::vector<GdkEvent*> held;
        held.swap(s_held);
        for (GdkEvent* event : held) {
            // A held event without a window goes to the default display; gdk_display_put_event
            // queues its own copy, so the held copy is freed here.
            GdkDisplay* display = event->any.window ? gdk_window_get_display(event->any.window) : gdk_display_get_default();
            gdk_display_put_event(display, event);
            gdk_event_free(event);
        }
        if (wxTheApp) {
            // Wakes wx's idle processing so that the resumed pending events run without waiting
            // for new input.
            wxTheApp->WakeUpIdle();
        }
    }
    CInputHold(const CInputHold&) = delete;
    CInputHold& operator=(const CInputHold&) = delete;

private:
    // Events that come from the user: keys, pointer buttons, scrolling, touch, and a window close
    // request (GDK_DELETE). Motion, drawing and other events pass, so the engine can still draw
    // and reply.
    static bool IsUserInput(const GdkEvent* event)
    {
        switch (event->type) {
        case GDK_KEY_PRESS:
        case GDK_KEY_RELEASE:
        case GDK_BUTTON_PRESS:
        case GDK_2BUTTON_PRESS:
        case GDK_3BUTTON_PRESS:
        case GDK_BUTTON_RELEASE:
        case GDK_SCROLL:
        case GDK_TOUCH_BEGIN:
        case GDK_TOUCH_UPDATE:
        case GDK_TOUCH_END:
        case GDK_TOUCH_CANCEL:
        case GDK_DELETE:
            return true;
        default:
            return false;
        }
    }
    static void Dispatch(GdkEvent* event, gpointer) { gtk_main_do_event(event); }
    // Installed as GDK's event handler while a hold lasts; a held event is copied because GDK
    // frees the original once the handler returns.
    static void Filter(GdkEvent* event, gpointer)
    {
        if (IsUserInput(event)) {
            // A modal box opened inside the wait still takes its answer (a menu does not).
            GtkWidget* grab = gtk_grab_get_current();
            GtkWidget* box = grab ? gtk_widget_get_toplevel(grab) : nullptr;
            GtkWidget* target = gtk_get_event_widget(event);
            // Input counts as going into the box only when the current grab's toplevel is a modal
            // window and the event's widget is inside that same toplevel.
            const bool bIntoBox = box && GTK_IS_WINDOW(box) && gtk_window_get_modal(GTK_WINDOW(box)) && target &&
                                  gtk_widget_get_toplevel(target) == box;
            if (!bIntoBox) {
                s_held.push_back(gdk_event_copy(event));
                return;
            }
        }
        gtk_main_do_event(event);
    }

    // Nesting count of the holds of all hosts together.
    static inline int s_nDepth = 0;
    // Copies of the held user events in arrival order, owned here until the outermost hold ends.
    static inline std::vector<GdkEvent*> s_held;
};

// Runs the main loop until done() or the time-out, with the user's input held; false on time-out.
template <typename Done>
bool Spin(Done done, std::chrono::milliseconds timeout)
{
    // When the work is already done, there is no hold and no timer, and the loop does not run.
    if (done()) {
        return true;
    }
    CInputHold hold;
    bool bExpired = false;
    // A negative time-out becomes 0; bExpired outlives the source because the source is removed
    // below or has removed itself.
    const guint source = g_timeout_add(static_cast<guint>(std::max<int64_t>(0, timeout.count())), OnDeadline, &bExpired);
    while (!done() && !bExpired) {
        // A blocking iteration: each pass waits for some source, the deadline included, so the
        // loop wakes at the latest when the time is up.
        g_main_context_iteration(nullptr, TRUE);
    }
    // A deadline that fired has already removed its source.
    if (!bExpired) {
        g_source_remove(source);
    }
    // done() is asked again, so a result that arrived in the last iteration wins over the
    // time-out.
    return done();
}

bool StartsWith(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

// Maps a GDK key value to a wx key code. Lower-case letters become 'A'..'Z', so Ctrl+s and Ctrl+S
// match the same case; for example GDK_KEY_s gives 'A' + 18 = 'S'. Upper-case letters and digits
// keep their ASCII values.
int WxKeyCode(guint keyval)
{
    if (keyval >= GDK_KEY_a && keyval <= GDK_KEY_z) {
        return static_cast<int>('A' + (keyval - GDK_KEY_a));
    }
    if ((keyval >= GDK_KEY_A && keyval <= GDK_KEY_Z) || (keyval >= GDK_KEY_0 && keyval <= GDK_KEY_9)) {
        return static_cast<int>(keyval);
    }
    // F1 to F24 are consecutive in both, so GDK_KEY_F5 = GDK_KEY_F1 + 4 maps to WXK_F1 + 4.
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
    // 0 makes KeyPress try the key's meaning in the first layout.
    default: return 0;
    }
}

// A navigation the page starts: one of these kinds of address may be opened outside.
bool MayOpenOutside(const std::string& url)
{
    // Web and mail addresses may go to the desktop.
    if (StartsWith(url, "http://") || StartsWith(url, "https://") || StartsWith(url, "mailto:")) {
        return true;
    }
    // A file URL may go only when it names an existing folder; files, missing paths and every
    // other scheme stay closed.
    const std::string path = htmltext::PathFromFileUrl(url);
    std::error_code error;
    return !path.empty() && std::filesystem::is_directory(path, error);
}

}  // namespace

// The GTK and WebKit signal handlers of a host.
struct CHtmlHost::Native {
    // The engine view behind m_pWebView, which owns it.
    WebKitWebView* pView = nullptr;
    // The view's content manager, where the scripts and message handlers are registered.
    WebKitUserContentManager* pContent = nullptr;
    // The helper script with its optional links-outside line, kept so that EnsureHelper can run it
    // again.
    std::string strHelper;
    // Set false by the host's destructor. Handlers that may run the main loop copy it first and
    // check it afterwards, because the host may have been destroyed in the meantime.
    std::shared_ptr<bool> pAlive = std::make_shared<bool>(true);
    // The latest key presses seen: the engine re-sends a key the page left alone, and that
    // copy passes unfiltered.
    struct SeenKey {
        guint32 nTime = 0;
        guint nKeyVal = 0;
        guint16 nKeyCode = 0;
    };
    // A ring of the last 32 presses; nNextSeen is the slot written next.
    std::array<SeenKey, 32> seenKeys{};
    // Navigations waiting for the before-navigate handler.
    std::vector<WebKitPolicyDecision*> held;
    size_t nNextSeen = 0;
    // Web processes the host ended itself, whose end is no news.
    int nOwnTerminations = 0;

    // Every navigation and new window of the page. A new window never opens in the program: a
    // link with a target that the user clicks opens outside, as does any link the user clicks
    // when links open outside.
    static gboolean DecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                 gpointer data)
    {
        auto* host = static_cast<CHtmlHost*>(data);
        // Response decisions go to DecideResponse; navigation and new-window decisions carry a
        // navigation action.
        if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
            return DecideResponse(host, WEBKIT_RESPONSE_POLICY_DECISION(decision));
        }
        WebKitNavigationAction* action =
            webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        const gchar* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
        const std::string url = uri ? uri : "";
        // Only a link click that came from a user gesture counts; a script's change of location
        // does not.
        const bool bUserClick =
            webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED &&
            webkit_navigation_action_is_user_gesture(action);
        if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
            if (bUserClick) {
                host->OpenOutside(url);
            }
            // The new window is refused whether or not it was opened outside.
            webkit_policy_decision_ignore(decision);
            return TRUE;
        }
        // The host's own load passes without asking the policy. It is matched by the URL that
        // LoadPage stored and by the OTHER type only, so a link click to the same address still
        // asks.
        const bool bOwnLoad = !host->m_strPendingUrl.empty() && url == host->m_strPendingUrl &&
                              webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_OTHER;
        // With a policy set, the policy decides; without one, bBlockNavigation refuses every
        // navigation except the host's own.
        if (!bOwnLoad && host->m_navigationPolicy) {
            const WebKitNavigationType kind = webkit_navigation_action_get_navigation_type(action);
            HtmlNavigationRequest request;
            request.strUrl = url;
            request.bUserClick = bUserClick;
            request.bFormSubmit =
                kind == WEBKIT_NAVIGATION_TYPE_FORM_SUBMITTED || kind == WEBKIT_NAVIGATION_TYPE_FORM_RESUBMITTED;
            const HtmlNavigation answer = host->m_navigationPolicy(request);
            if (answer != HtmlNavigation::Allow) {
                // Only the user's own click is opened outside; Refuse, or OpenOutside for a
                // navigation a script started, is simply ignored.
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
        // FALSE leaves the decision to the engine's default handling.
        return FALSE;
    }

    // The response of a new main document: the page it replaces is still shown and reachable, so
    // the before-navigate handler runs now. Frames inside the page never raise it, nor do the
    // host's own loads (raised as they start).
    static gboolean DecideResponse(CHtmlHost* host, WebKitResponsePolicyDecision* decision)
    {
        WebKitURIRequest* request = webkit_response_policy_decision_get_request(decision);
        const gchar* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
        const std::string url = uri ? uri : "";
        // The host's own load is matched here by URL alone.
        const bool bOwnLoad = !host->m_strPendingUrl.empty() && url == host->m_strPendingUrl;
        if (!webkit_response_policy_decision_is_main_frame_main_resource(decision) || bOwnLoad ||
            !host->m_onBeforeNavigate) {
            return FALSE;
        }
        // The handler runs at once, and its false refuses the new document.
        if (!host->m_options.bBeforeNavigateLater) {
            if (host->m_onBeforeNavigate(url)) {
                return FALSE;
            }
            webkit_policy_decision_ignore(WEBKIT_POLICY_DECISION(decision));
            return TRUE;
        }
        // The new document waits until the handler has run from the event loop.
        WebKitPolicyDecision* held = WEBKIT_POLICY_DECISION(g_object_ref(decision));
        host->m_pNative->held.push_back(held);
        host->CallAfter([host, held, url] {
            auto& list = host->m_pNative->held;
            // Taken out of the list before the handler runs, because the handler may run the loop
            // and the destructor answers every decision still listed.
            const auto it = std::find(list.begin(), list.end(), held);
            if (it == list.end()) {
                return;
            }
            list.erase(it);
            const std::shared_ptr<bool> alive = host->m_pNative->pAlive;
            const bool bGo = !host->m_onBeforeNavigate || host->m_onBeforeNavigate(url);
            // A host destroyed inside the handler leaves the decision unanswered; only the
            // reference is dropped.
            if (*alive) {
                // Used only for a content type the engine can show; anything else, a download for
                // instance, is ignored.
                if (bGo && webkit_response_policy_decision_is_mime_type_supported(WEBKIT_RESPONSE_POLICY_DECISION(held))) {
                    webkit_policy_decision_use(held);
                } else {
                    webkit_policy_decision_ignore(held);
                }
            }
            g_object_unref(held);
        });
        // TRUE: the deferred call answers the decision later.
        return TRUE;
    }

    static void LoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer data)
    {
        auto* host = static_cast<CHtmlHost*>(data);
        // Only the commit matters, the moment the new document replaces the old one.
        if (event != WEBKIT_LOAD_COMMITTED) {
            return;
        }
        // A new document: it answers until it does not.
        host->m_bNotAnswering = false;
        if (host->m_onLoadCommitted) {
            const gchar* uri = webkit_web_view_get_uri(view);
            host->m_onLoadCommitted(uri ? uri : "");
        }
    }

    // Script dialogs never show and never hold the page: alert goes unseen, confirm is answered
    // no, a prompt gets nothing, and "leave this page?" is answered yes (the form has been
    // applied before the page goes).
    static gboolean ScriptDialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer)
    {
        switch (webkit_script_dialog_get_dialog_type(dialog)) {
        case WEBKIT_SCRIPT_DIALOG_CONFIRM:
            webkit_script_dialog_confirm_set_confirmed(dialog, FALSE);
            break;
        case WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM:
            webkit_script_dialog_confirm_set_confirmed(dialog, TRUE);
            break;
        default:
            break;
        }
        // TRUE means handled, so the engine shows no dialog of its own.
        return TRUE;
    }

    // A page never prints or opens the print dialog.
    static gboolean Print(WebKitWebView*, WebKitPrintOperation*, gpointer) { return TRUE; }

    static void WebProcessTerminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer data)
    {
        auto* host = static_cast<CHtmlHost*>(data);
        // An end the host asked for in TerminatePage is taken from the count and changes nothing
        // else.
        if (host->m_pNative->nOwnTerminations > 0) {
            --host->m_pNative->nOwnTerminations;
            return;
        }
        // The page and what the user typed into it are gone.
        host->m_bNotAnswering = true;
    }

    // A property as text; empty when it is missing or is not a string.
    static std::string StringProperty(JSCValue* object, const char* name)
    {
        JSCValue* value = jsc_value_object_get_property(object, name);
        std::string text;
        if (value && jsc_value_is_string(value)) {
            gchar* chars = jsc_value_to_string(value);
            text = chars ? chars : "";
            g_free(chars);
        }
        if (value) {
            g_object_unref(value);
        }
        return text;
    }

    // Handles the helper's click message {trusted, chain}, where chain lists each clicked element
    // or ancestor that has an id, innermost first, with its attributes.
    static void ScriptMessage(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data)
    {
        auto* host = static_cast<CHtmlHost*>(data);
        JSCValue* message = webkit_javascript_result_get_js_value(result);
        if (!jsc_value_is_object(message)) {
            return;
        }
        JSCValue* trusted = jsc_value_object_get_property(message, "trusted");
        // Only a real boolean true counts; a missing field or a field of another type is
        // untrusted.
        const bool bTrusted = trusted && jsc_value_is_boolean(trusted) && jsc_value_to_boolean(trusted);
        if (trusted) {
            g_object_unref(trusted);
        }
        JSCValue* chain = jsc_value_object_get_property(message, "chain");
        if (!chain || !jsc_value_is_array(chain)) {
            if (chain) {
                g_object_unref(chain);
            }
            return;
        }
        JSCValue* length = jsc_value_object_get_property(chain, "length");
        // A missing length gives 0, so nothing matches.
        const int32_t nLength = length ? jsc_value_to_int32(length) : 0;
        if (length) {
            g_object_unref(length);
        }
        // Innermost first: the first id of the chain that has a handler wins.
        std::optional<HtmlClick> click;
        std::function<void(const HtmlClick&)> run;
        // Stops at the first node whose id has a handler; BindClick keeps at most one handler per
        // id.
        for (int32_t index = 0; index < nLength && !click; ++index) {
            JSCValue* node = jsc_value_object_get_property_at_index(chain, static_cast<guint>(index));
            if (!node) {
                continue;
            }
            // Ids arrive from the engine as UTF-8 and are compared after conversion to code page
            // 1251.
            const std::string id = htmltext::FromEngine(StringProperty(node, "id"));
            for (const auto& [boundId, handler] : host->m_clickHandlers) {
                if (boundId != id) {
                    continue;
                }
                click.emplace();
                click->bTrusted = bTrusted;
                if (JSCValue* attrs = jsc_value_object_get_property(node, "attrs")) {
                    gchar** names = jsc_value_is_object(attrs) ? jsc_value_object_enumerate_properties(attrs) : nullptr;
                    for (gchar** name = names; name && *name; ++name) {
                        // Every attribute the helper copied at the time of the click, converted to
                        // code page 1251.
                        click->attributes[*name] = htmltext::FromEngine(StringProperty(attrs, *name));
                    }
                    g_strfreev(names);
                    g_object_unref(attrs);
                }
                // nIndex is the node's place in the helper's __bh.chain, used below to keep that
                // very element.
                click->nIndex = index;
                run = handler;
                break;
            }
            g_object_unref(node);
        }
        g_object_unref(chain);
        if (!click) {
            return;
        }
        // Copied before the helper call, which waits on the main loop.
        const std::shared_ptr<bool> alive = host->m_pNative->pAlive;
        // keepClicked takes the element from the latest click's chain and stores it in the
        // helper's handle table.
        const auto handle = host->CallHelper("__bh.keepClicked(" + std::to_string(click->nIndex) + ")");
        if (!*alive) {
            return;
        }
        // Without a handle the click still runs, with its element left unset.
        if (handle && StartsWith(*handle, "I")) {
            // The handle is tied to the current m_nPage, so it is refused once another page has
            // loaded.
            click->element = HtmlElement{std::stoi(handle->substr(1)), host->m_nPage};
        }
        // run is a copy, so a handler that rebinds its own id does not destroy the function being
        // called.
        run(*click);
    }

    static void InputMessage(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data)
    {
        auto* host = static_cast<CHtmlHost*>(data);
        if (!host->m_onUserInput) {
            return;
        }
        gchar* text = jsc_value_to_string(webkit_javascript_result_get_js_value(result));
        const std::string joined = text ? text : "";
        g_free(text);
        // Names stay in the engine's UTF-8 and are not converted as click ids are.
        std::vector<std::string> names;
        // Splits on the byte 0x01 and drops empty pieces; for example "a\x01\x01b" gives a and b.
        for (size_t start = 0; start < joined.size();) {
            const size_t end = std::min(joined.find('\x01', start), joined.size());
            if (end > start) {
                names.push_back(joined.substr(start, end - start));
            }
            start = end + 1;
        }
        // Copied before the call, so a handler that replaces m_onUserInput keeps running on its
        // own copy.
        const auto run = host->m_onUserInput;
        run(names);
    }

    static void LinkMessage(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data)
    {
        auto* host = static_cast<CHtmlHost*>(data);
        gchar* url = jsc_value_to_string(webkit_javascript_result_get_js_value(result));
        // OpenOutside checks the kind of address and defers the opening.
        host->OpenOutside(url ? url : "");
        g_free(url);
    }

    static gboolean ContextMenu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult*,
                                gpointer data)
    {
        auto* host = static_cast<CHtmlHost*>(data);
        // With a hook, the helper's record of the right-clicked element decides whether any menu
        // shows at all.
        if (host->m_contextMenuHook) {
            const std::shared_ptr<bool> alive = host->m_pNative->pAlive;
            HtmlContextTarget target;
            // __bh.context() returns what the helper's contextmenu listener recorded, as
            // "TAG\x01type", and clears it.
            const auto info = host->CallHelper("__bh.context()");
            if (!*alive) {
                return TRUE;
            }
            if (info && StartsWith(*info, "S")) {
                const std::string text = info->substr(1);
                const size_t split = text.find('\x01');
                target.strTagName = text.substr(0, split);
                // Without the separator the whole text is the tag and the type is empty.
                target.strInputType = split == std::string::npos ? "" : text.substr(split + 1);
            }
            // TRUE tells the engine that the menu is handled, so nothing shows.
            if (!host->m_contextMenuHook(target)) {
                return TRUE;
            }
        }
        // Under bBlockNavigation, every item that would navigate, reload, download, open a window
        // or open the inspector is removed.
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
            // A menu emptied this way is not shown.
            return webkit_context_menu_get_n_items(menu) == 0 ? TRUE : FALSE;
        }
        return FALSE;
    }

    static gboolean KeyPress(GtkWidget*, GdkEventKey* event, gpointer data)
    {
        auto* host = static_cast<CHtmlHost*>(data);
        Native& native = *host->m_pNative;
        // Without a filter every key goes to the engine.
        if (!host->m_keyFilter) {
            return FALSE;
        }
        // A press that matches one already seen in time, key value and hardware code, with a time
        // other than 0, is the engine's re-sent copy and goes on unfiltered, so the filter acts
        // only once for each press.
        for (const SeenKey& seen : native.seenKeys) {
            if (seen.nTime == event->time && seen.nKeyVal == event->keyval &&
                seen.nKeyCode == event->hardware_keycode && seen.nTime != 0) {
                return FALSE;
            }
        }
        native.seenKeys[native.nNextSeen] = SeenKey{event->time, event->keyval, event->hardware_keycode};
        // The oldest slot is overwritten, so a key's record is gone 32 presses later.
        native.nNextSeen = (native.nNextSeen + 1) % native.seenKeys.size();

        HtmlKey key;
        key.nKeyVal = event->keyval;
        key.nKeyCode = WxKeyCode(event->keyval);
        if (key.nKeyCode == 0) {
            // A letter of another layout: take the key's first-layout meaning, as for Ctrl+S.
            guint latin = 0;
            // Looks up the hardware key in group 0 without modifiers; for example, a letter of
            // another layout on the key that is S in the first layout gives GDK_KEY_s and so 'S'.
            if (gdk_keymap_translate_keyboard_state(gdk_keymap_get_for_display(gdk_display_get_default()),
                                                    event->hardware_keycode, static_cast<GdkModifierType>(0), 0,
                                                    &latin, nullptr, nullptr, nullptr)) {
                key.nKeyCode = WxKeyCode(latin);
            }
        }
        key.bCtrl = (event->state & GDK_CONTROL_MASK) != 0;
        key.bShift = (event->state & GDK_SHIFT_MASK) != 0;
        // MOD1 is the modifier that GDK usually gives to Alt.
        key.bAlt = (event->state & GDK_MOD1_MASK) != 0;
        // TRUE stops the key, so the engine never sees it.
        return host->m_keyFilter(key) ? TRUE : FALSE;
    }
};

// Builds the wx web view and reaches its WebKit view to set up the scripts, the message channels
// and the signal handlers; a first page of 0 loads nothing.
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
    // Pages that declare no charset are read as code page 1251.
    webkit_settings_set_default_charset(settings, "windows-1251");
    webkit_settings_set_enable_javascript_markup(settings, m_options.bPageScripts ? TRUE : FALSE);
    webkit_settings_set_enable_developer_extras(settings, FALSE);

    native.pContent = webkit_web_view_get_user_content_manager(native.pView);
    // The click channel is registered in kWorld only, so only scripts of that world can post to
    // it.
    webkit_user_content_manager_register_script_message_handler_in_world(native.pContent, kClickMessage, kWorld);
    // With links opened outside, the page's own link clicks never navigate: a click the user
    // made on a link is handed to the desktop.
    native.strHelper = std::string(m_options.bOpenLinksOutside ? "window.__bhLinksOutside = true;\n" : "") +
                       kHelperScript;
    // Injected at document start in the top frame only, so frames inside the page get neither
    // script.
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
    // The link channel exists only when the helper has been told to use it.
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
    // Script dialogs and printing are treated the same way: wx's handlers are blocked before the
    // host's are connected.
    for (const char* name : {"script-dialog", "print"}) {
        g_signal_handlers_block_matched(native.pView,
                                        static_cast<GSignalMatchType>(G_SIGNAL_MATCH_ID | G_SIGNAL_MATCH_DATA),
                                        g_signal_lookup(name, WEBKIT_TYPE_WEB_VIEW), 0, nullptr, nullptr, m_pWebView);
    }
    g_signal_connect(native.pView, "script-dialog", G_CALLBACK(Native::ScriptDialog), this);
    g_signal_connect(native.pView, "print", G_CALLBACK(Native::Print), this);
    g_signal_connect(native.pView, "web-process-terminated", G_CALLBACK(Native::WebProcessTerminated), this);

    // Page completion still comes through wx's loaded event and is handled in OnLoaded.
    m_pWebView->Bind(wxEVT_WEBVIEW_LOADED, &CHtmlHost::OnLoaded, this);

    if (nFirstPage != 0) {
        LoadResourcePage(nFirstPage);
    }
}

CHtmlHost::~CHtmlHost()
{
    // A page that does not answer would outlive its view, busy.
    if (m_bNotAnswering) {
        TerminatePage();
    }
    *m_pNative->pAlive = false;
    // From here on no signal reaches the host; handlers still inside a wait see pAlive false and
    // return.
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
    // Decisions still waiting for the deferred before-navigate call are refused and released.
    for (WebKitPolicyDecision* decision : m_pNative->held) {
        webkit_policy_decision_ignore(decision);
        g_object_unref(decision);
    }
    // pAlive's bool lives on in the copies that waiting callers hold.
    delete m_pNative;
}

bool CHtmlHost::LoadPage(const std::string& url, const std::function<void()>& load)
{
    // A page that does not answer would not let go of its web process: the next one starts anew.
    if (m_bNotAnswering) {
        TerminatePage();
    }
    m_bNotAnswering = false;
    // Marks the load as the host's own. DecidePolicy and DecideResponse let it through, and
    // OnLoaded ignores completions of other URLs until this one arrives.
    m_strPendingUrl = url;
    m_bLoaded = false;
    // The handler is told of the host's own load at its start, and its answer is ignored, because
    // such a load always goes on.
    if (m_onBeforeNavigate) {
        m_onBeforeNavigate(url);
    }
    load();
    // True once the load has started; the outcome comes later through OnLoaded.
    return true;
}

void CHtmlHost::TerminatePage()
{
    // Counted first, so WebProcessTerminated does not take this end for a failure of the page.
    ++m_pNative->nOwnTerminations;
    webkit_web_view_terminate_web_process(m_pNative->pView);
}

bool CHtmlHost::ScrollToTop()
{
    // Fails only when the page does not answer or the script fails.
    return RunScript("window.scrollTo(0, 0); true").has_value();
}

bool CHtmlHost::LoadResourcePage(int nId)
{
    // An unknown id loads nothing and reports false.
    const std::string_view page = GetHtmlResource(nId);
    if (page.empty()) {
        return false;
    }
    // The resource gets a URL of its own, which OnLoaded compares with m_strPendingUrl.
    const std::string url = "res://belvane/" + std::to_string(nId);
    // The lambda captures by reference, and LoadPage calls it before returning, while page and url
    // still exist.
    return LoadPage(url, [&] {
        GBytes* bytes = g_bytes_new(page.data(), page.size());
        webkit_web_view_load_bytes(m_pNative->pView, bytes, "text/html", "windows-1251", url.c_str());
        g_bytes_unref(bytes);
    });
}

bool CHtmlHost::Navigate(const std::string& filePath)
{
    std::error_code error;
    // A relative path resolves against the working directory; the file need not exist.
    const std::filesystem::path absolute = std::filesystem::absolute(filePath, error);
    if (filePath.empty() || error) {
        return false;
    }
    const std::string url = htmltext::FileUrl(absolute.string());
    return LoadPage(url, [&] { webkit_web_view_load_uri(m_pNative->pView, url.c_str()); });
}

// Spins until OnLoaded marks the page loaded, the host is destroyed, or the time-out passes;
// s_nWaiting counts the waits of all hosts.
bool CHtmlHost::WaitForPage(std::chrono::milliseconds timeout)
{
    const std::shared_ptr<bool> alive = m_pNative->pAlive;
    ++s_nWaiting;
    const bool bLoaded = Spin([&] { return !*alive || m_bLoaded; }, timeout);
    --s_nWaiting;
    // A destroyed host reports false even when its page had loaded.
    return bLoaded && *alive;
}

// Called for every new main document's response and, from LoadPage, at the start of each of the
// host's own loads; true lets the page go on.
void CHtmlHost::SetBeforeNavigateHandler(std::function<bool(const std::string& url)> handler)
{
    m_onBeforeNavigate = std::move(handler);
}

void CHtmlHost::SetNavigationPolicy(std::function<HtmlNavigation(const HtmlNavigationRequest&)> policy)
{
    m_navigationPolicy = std::move(policy);
}

void CHtmlHost::SetLoadCommittedHandler(std::function<void(const std::string& url)> handler)
{
    m_onLoadCommitted = std::move(handler);
}

// Called from OnLoaded after m_nPage has been advanced.
void CHtmlHost::SetDocumentCompleteHandler(std::function<void(const std::string& url)> handler)
{
    m_onDocumentComplete = std::move(handler);
}

void CHtmlHost::OnLoaded(wxWebViewEvent& event)
{
    // The view's own URI is preferred to the event's.
    const gchar* uri = webkit_web_view_get_uri(m_pNative->pView);
    const std::string url = uri ? uri : event.GetURL().utf8_string();
    // The completion of a page the host has since replaced.
    if (!m_strPendingUrl.empty() && url != m_strPendingUrl) {
        return;
    }
    // The pending load has arrived; from now on completions of any URL count, as for the page's
    // own navigations.
    m_strPendingUrl.clear();
    m_strCurrentUrl = url;
    m_bLoaded = true;
    // A new page number: handles found on the page before are refused from now on, and
    // EnsureHelper runs its check again.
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
        // A link opener set by SetLinkOpener takes the place of the desktop's handler.
        if (m_linkOpener) {
            m_linkOpener(url);
            return;
        }
        GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(m_pNative->pView));
        GError* error = nullptr;
        // Opens the address with the desktop's handler, on the view's toplevel window when there
        // is one; an error is dropped.
        gtk_show_uri_on_window(GTK_IS_WINDOW(top) ? GTK_WINDOW(top) : nullptr, url.c_str(), GDK_CURRENT_TIME,
                               &error);
        if (error) {
            g_error_free(error);
        }
    });
}

void CHtmlHost::SetUserInputHandler(std::function<void(const std::vector<std::string>& names)> handler)
{
    m_onUserInput = std::move(handler);
}

void CHtmlHost::SetLinkOpener(std::function<void(const std::string& url)> opener)
{
    m_linkOpener = std::move(opener);
}

void CHtmlHost::BindClick(std::string_view id, std::function<void(const HtmlClick&)> handler)
{
    // One handler per id: binding again replaces it, and an empty handler only unbinds.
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
    // One time-out per page: after it every call fails at once until another page loads.
    if (m_bNotAnswering) {
        return std::nullopt;
    }
    auto evaluation = std::make_shared<Evaluation>();
    // Evaluated in kWorld, where the helper lives; the callback gets its own shared_ptr to the
    // Evaluation.
    webkit_web_view_evaluate_javascript(m_pNative->pView, script.data(), static_cast<gssize>(script.size()), kWorld,
                                        nullptr, nullptr, OnEvaluated, new std::shared_ptr<Evaluation>(evaluation));
    const std::shared_ptr<bool> alive = m_pNative->pAlive;
    ++s_nWaiting;
    // Counts this host's calls in progress.
    ++m_nCalling;
    const bool bDone = Spin([&] { return evaluation->bDone; }, m_options.timeout);
    --s_nWaiting;
    // After the host is destroyed, none of its members are touched.
    if (*alive) {
        --m_nCalling;
    }
    // Only a time-out marks the page as not answering; a script error is a plain failure.
    if (!bDone && *alive) {
        ++m_nTimeouts;
        m_bNotAnswering = true;
    }
    if (!bDone || !*alive || !evaluation->bOk) {
        return std::nullopt;
    }
    return evaluation->strResult;
}

// The helper comes with every document as a user script; this covers a document it missed.
bool CHtmlHost::EnsureHelper()
{
    // Once per page number: a successful run is remembered until OnLoaded advances m_nPage.
    // Running it on a page that already has __bh changes nothing, because the script checks for it
    // first.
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
    // The call runs inside a try, so a throw such as 'stale' gives E, and the type of the result
    // picks the letter; for example, __bh.find returning 3 gives "I3".
    const std::string script = "(function(){try{var r=" + call +
                               ";if(r===undefined||r===null)return 'N';"
                               "if(typeof r==='boolean')return r?'T':'F';"
                               "if(typeof r==='number')return 'I'+r;return 'S'+String(r);}"
                               "catch(e){return 'E';}})()";
    auto answer = RunScript(script);
    // E, an empty answer and a failed evaluation all give nullopt; callers check the letter
    // themselves.
    if (!answer || answer->empty() || (*answer)[0] == 'E') {
        return std::nullopt;
    }
    return answer;
}

std::optional<std::string> CHtmlHost::CallOnElement(const HtmlElement& element, const std::string& call)
{
    // Refused without asking the engine: a handle from another page, a negative handle, or a load
    // still pending.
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
    // The name becomes a JS literal built from code page 1251; the helper gives a handle only when
    // exactly one element has it as its id or name.
    const auto answer = CallHelper("__bh.find(" + htmltext::ToJsLiteral(name) + ")");
    if (!answer || !StartsWith(*answer, "I")) {
        return std::nullopt;
    }
    // When there are no matches or several, find answers -1, which arrives as "I-1".
    const int handle = std::stoi(answer->substr(1));
    if (handle < 0) {
        return std::nullopt;
    }
    return HtmlElement{handle, m_nPage};
}

namespace {

// Strips the S and converts the engine's UTF-8 to code page 1251; an answer of any other kind
// gives nullopt.
std::optional<std::string> StringAnswer(const std::optional<std::string>& answer)
{
    if (!answer || !StartsWith(*answer, "S")) {
        return std::nullopt;
    }
    return htmltext::FromEngine(std::string_view(*answer).substr(1));
}

// Only T or F; a string or number answer gives nullopt.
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

// The value in code page 1251, so characters the code page lacks become '?'.
std::optional<std::string> CHtmlHost::GetValue(const HtmlElement& element)
{
    return StringAnswer(CallOnElement(element, "__bh.getValue(" + std::to_string(element.nHandle) + ")"));
}

// Comparing with true makes both nullopt and false a failure.
bool CHtmlHost::SetValue(const HtmlElement& element, std::string_view value)
{
    return FlagAnswer(CallOnElement(element, "__bh.setValue(" + std::to_string(element.nHandle) + "," +
                                                 htmltext::ToJsLiteral(value) + ")")) == true;
}

// The same value left in the engine's UTF-8, so nothing is lost.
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

// nullopt for an element without a boolean checked property, for which the helper throws.
std::optional<bool> CHtmlHost::GetChecked(const HtmlElement& element)
{
    return FlagAnswer(CallOnElement(element, "__bh.getChecked(" + std::to_string(element.nHandle) + ")"));
}

bool CHtmlHost::SetChecked(const HtmlElement& element, bool bChecked)
{
    return FlagAnswer(CallOnElement(element, "__bh.setChecked(" + std::to_string(element.nHandle) + "," +
                                                 (bChecked ? "true" : "false") + ")")) == true;
}

// A missing attribute reads as an empty string, the same as an empty one.
std::optional<std::string> CHtmlHost::GetAttribute(const HtmlElement& element, std::string_view name)
{
    return StringAnswer(CallOnElement(element, "__bh.attr(" + std::to_string(element.nHandle) + "," +
                                                   htmltext::ToJsLiteral(name) + ")"));
}

// Works by id alone, without a handle, replacing the element's content; false when no element has
// that id or the call fails.
bool CHtmlHost::SetElementHtml(std::string_view id, std::string_view html)
{
    if (!m_bLoaded) {
        return false;
    }
    return FlagAnswer(CallHelper("__bh.html(" + htmltext::ToJsLiteral(id) + "," + htmltext::ToJsLiteral(html) +
                                 ")")) == true;
}
