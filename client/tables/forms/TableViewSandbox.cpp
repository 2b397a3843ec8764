#include "tables/forms/TableViewSandbox.h"

#include "tables/forms/TableViewRequestFilter.h"
#include "tables/forms/TableViewSchemeHandler.h"

#include <QFileInfo>
#include <QWebEngineProfile>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>

#include <map>

namespace cr {

namespace {

// Peer connections reach any address over UDP and TCP below every request check and
// content policy. A table view has no use for them: the classes are removed before the
// page's own scripts run. A frame the page makes brings a fresh realm of the page's
// origin in which the engine runs no script first, so every frame's realm gets the same
// treatment before the page can reach it: when its element hands it out, when a script
// inserts the frame (synchronously, during the insertion) and when the parser inserts it
// (before the next script runs), in the document, in shadow trees and in other frames.
// The script keeps its own copies of every built-in it uses, so a page that replaces
// built-ins cannot switch it off.
const char NoPeerConnectionsJS[] = R"JS(
(function () {
  'use strict';
  var apply = Reflect.apply, define = Object.defineProperty, describe = Object.getOwnPropertyDescriptor;
  var getter = function (type, name) { return describe(type.prototype, name).get; };
  var nodeType = getter(Node, 'nodeType'), eventTarget = getter(Event, 'target');
  var listLength = getter(NodeList, 'length'), shadowOf = getter(Element, 'shadowRoot');
  var listen = EventTarget.prototype.addEventListener;
  var queryElement = Element.prototype.querySelectorAll;
  var queryDocument = Document.prototype.querySelectorAll;
  var queryFragment = DocumentFragment.prototype.querySelectorAll;
  var Observer = MutationObserver, observe = MutationObserver.prototype.observe;
  var guarded = new WeakSet(), has = WeakSet.prototype.has, add = WeakSet.prototype.add;
  var names = ['RTCPeerConnection', 'webkitRTCPeerConnection', 'RTCDataChannel', 'RTCIceCandidate',
               'RTCSessionDescription', 'RTCRtpSender', 'RTCRtpReceiver', 'RTCRtpTransceiver'];
  var frames = 'iframe, frame, object, embed';
  var frameTypes = ['HTMLIFrameElement', 'HTMLFrameElement', 'HTMLObjectElement'];
  // The engine's own getters of a frame element's window: they work on elements of any
  // frame of the page.
  var windowOf = [];
  for (var f = 0; f < frameTypes.length; ++f) windowOf.push(getter(window[frameTypes[f]], 'contentWindow'));

  function each(list, visit) {
    var n = apply(listLength, list, []);
    for (var i = 0; i < n; ++i) visit(list[i]);
  }

  function guardNode(node) {
    var type = node ? apply(nodeType, node, []) : 0;
    if (type === 1) {
      guardElement(node);
      each(apply(queryElement, node, [frames]), guardElement);
    } else if (type === 9) {
      each(apply(queryDocument, node, [frames]), guardElement);
    } else if (type === 11) {
      each(apply(queryFragment, node, [frames]), guardElement);
    }
  }

  function guardElement(element) {
    for (var i = 0; i < windowOf.length; ++i) {
      var realm = null;
      try { realm = apply(windowOf[i], element, []); } catch (e) { }
      if (realm) guard(realm);
    }
    var root = null;
    try { root = apply(shadowOf, element, []); } catch (e) { }
    if (root) guardNode(root);
  }

  // Target receives the synchronous insertion events of Root's tree; the observer sees
  // what the parser inserts, and runs before the parser runs the next script.
  function watch(target, root) {
    apply(listen, target, ['DOMNodeInserted', function (event) { guardNode(apply(eventTarget, event, [])); }, true]);
    // A frame that navigates gets a new realm behind the same window object.
    apply(listen, target, ['load', function (event) { guardNode(apply(eventTarget, event, [])); }, true]);
    var observer = new Observer(function () { guardNode(root); });
    apply(observe, observer, [root, { childList: true, subtree: true }]);
  }

  function guard(realm) {
    try {
      // Keyed by document: a frame's window object stays the same across navigations.
      var key = realm.document;
      if (apply(has, guarded, [key])) return;
      apply(add, guarded, [key]);
      for (var i = 0; i < names.length; ++i) delete realm[names[i]];
      for (var t = 0; t < frameTypes.length; ++t) {
        var proto = realm[frameTypes[t]] && realm[frameTypes[t]].prototype;
        hookRealmGetter(proto, 'contentWindow', false);
        hookRealmGetter(proto, 'contentDocument', true);
      }
      var elementProto = realm.Element.prototype, attach = elementProto.attachShadow;
      define(elementProto, 'attachShadow', {
        configurable: false, writable: false, enumerable: false,
        value: function () {
          var root = apply(attach, this, arguments);
          watch(root, root);
          return root;
        }
      });
      watch(realm, realm.document);
      guardNode(realm.document);
    } catch (e) { }
  }

  function hookRealmGetter(proto, name, isDocument) {
    var d = proto && describe(proto, name);
    if (!d || !d.get) return;
    var get = d.get;
    define(proto, name, {
      configurable: false, enumerable: d.enumerable,
      get: function () {
        var value = apply(get, this, []);
        var realm = isDocument ? value && value.defaultView : value;
        if (realm) guard(realm);
        return value;
      }
    });
  }

  guard(window);
})();
)JS";

} // namespace

TableViewSandbox::TableViewSandbox(QObject *parent) : QObject(parent)
{
    FHandler = new TableViewSchemeHandler(this);
    FFilter = new TableViewRequestFilter(this);
    // Off the record: nothing of a view is kept on disk, and one view's storage is never
    // another's.
    FProfile = new QWebEngineProfile(this);
    FProfile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    FProfile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    FProfile->setUrlRequestInterceptor(FFilter);
    FProfile->installUrlSchemeHandler(TableViewSchemeHandler::Scheme, FHandler);
    FProfile->scripts()->insert(WithoutPeerConnections());
}

TableViewSandbox::~TableViewSandbox()
{
    // The profile (whose pages are gone by now) goes before the handler and the filter
    // it refers to.
    delete FProfile;
    FProfile = nullptr;
}

namespace {
bool SharingOn = true;
} // namespace

void TableViewSandbox::SetSharing(bool Shared)
{
    SharingOn = Shared;
}

std::shared_ptr<TableViewSandbox> TableViewSandbox::SharedFor(const QString &Folder)
{
    if (!SharingOn)
        return std::make_shared<TableViewSandbox>();
    // Tables of one folder run the same files, so one profile and its in-memory storage can
    // serve them all; every page still gets the same confinement.
    static std::map<QString, std::weak_ptr<TableViewSandbox>> shared;
    for (auto it = shared.begin(); it != shared.end();)
        it = it->second.expired() ? shared.erase(it) : std::next(it);
    if (auto known = shared[Folder].lock())
        return known;
    auto made = std::make_shared<TableViewSandbox>();
    shared[Folder] = made;
    return made;
}

QUrl TableViewSandbox::Serve(const QString &Path)
{
    const QFileInfo movie(Path);
    FHandler->SetFolder(movie.absolutePath());
    return TableViewSchemeHandler::UrlOf(movie.fileName());
}

void TableViewSandbox::PrepareEngine()
{
    TableViewSchemeHandler::RegisterScheme();
    static constexpr char Policy[] = "--force-webrtc-ip-handling-policy=disable_non_proxied_udp";
    // The table pages are all of one site (the view scheme) and run the same confined files:
    // one page process serves them all instead of one each (about 100 MB a table). A page
    // process that ends takes every table's view with it; each table then loads its view
    // again from the server's snapshot.
    static constexpr char OneProcessPerSite[] = "--process-per-site";
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    for (const char *flag : {Policy, OneProcessPerSite}) {
        const QByteArray name = QByteArray(flag).split('=').first();
        if (!flags.contains(name))
            flags += flags.isEmpty() ? QByteArray(flag) : QByteArray(" ") + flag;
    }
    // The engine keeps a spare page process started for the next page to come: once the last
    // table has closed, that spare alone held on to well over 100 MB. Without it the page
    // process ends with the last table and a new one starts with the next.
    static constexpr char NoSpare[] = "SpareRendererForSitePerProcess";
    static constexpr char Disable[] = "--disable-features=";
    const qsizetype at = flags.indexOf(Disable);
    if (at < 0)
        flags += (flags.isEmpty() ? QByteArray() : QByteArray(" ")) + Disable + NoSpare;
    else if (!flags.contains(NoSpare))
        flags.insert(at + qsizetype(sizeof Disable) - 1, QByteArray(NoSpare) + ',');
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
}

QWebEngineScript TableViewSandbox::WithoutPeerConnections()
{
    QWebEngineScript script;
    script.setName(QStringLiteral("cpnopeers"));
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(true);
    script.setSourceCode(QLatin1String(NoPeerConnectionsJS));
    return script;
}

void TableViewSandbox::Apply(QWebEngineSettings &Settings)
{
    Settings.setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    Settings.setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    Settings.setAttribute(QWebEngineSettings::AllowRunningInsecureContent, false);
    Settings.setAttribute(QWebEngineSettings::PluginsEnabled, false);
    Settings.setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    Settings.setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
    Settings.setAttribute(QWebEngineSettings::DnsPrefetchEnabled, false);
    Settings.setAttribute(QWebEngineSettings::WebRTCPublicInterfacesOnly, true);
    Settings.setAttribute(QWebEngineSettings::ScreenCaptureEnabled, false);
    Settings.setAttribute(QWebEngineSettings::NavigateOnDropEnabled, false);
    Settings.setAttribute(QWebEngineSettings::AutoLoadIconsForPage, false);
    Settings.setAttribute(QWebEngineSettings::PdfViewerEnabled, false);
    // The view's sounds play without a click first.
    Settings.setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, false);
}

} // namespace cr
