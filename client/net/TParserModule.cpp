/*
 * Sends requests to the server and routes its replies to other modules. The constructor makes this
 * the global parser and subscribes to the socket module's receive hook; the destructor undoes
 * both. Outgoing requests are built either as pugixml documents (XMLInit, then XMLSend) or as text
 * through Guarded, and both paths end in SendText. Incoming text goes to RunCommand, which copies
 * it into a buffer for the current nesting level. Route then parses that buffer in place and calls
 * the handler registered under the reply's object name, compared without regard to case.
 */
#include "net/TParserModule.h"

#include "core/Guarded.h"
#include "core/ResultText.h"
#include "core/TConversions.h"
#include "core/TDataList.h"
#include "core/TLogger.h"
#include "core/TMessagePresenter.h"
#include "core/TSettingsStore.h"
#include "net/RequestCatalogue.h"
#include "net/RequestWriter.h"
#include "net/TTCPSocketModule.h"

#include <QByteArray>

#include <algorithm>
#include <cctype>
#include <exception>
#include <sstream>

TParserModule *ParserModule = nullptr;

namespace {

// Folds ASCII only and leaves other bytes, such as UTF-8 sequences, unchanged, so the result does
// not depend on the locale.
char LowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

std::string Lowered(std::string_view text)
{
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), LowerAscii);
    return out;
}

// Only the first argument is folded: ("Object", "object") is true, but ("object", "Object") is
// false, so the second argument must already be lower case.
bool EqualsLowered(std::string_view text, std::string_view lowered)
{
    return text.size() == lowered.size() && std::equal(text.begin(), text.end(), lowered.begin(),
                                                       [](char a, char b) { return LowerAscii(a) == b; });
}

// 1 MiB: RunCommand frees a parse buffer that grew past this after a large reply.
constexpr size_t kKeptBufferCapacity = 1024 * 1024;

void Log(const char *message, int level)
{
    Logger.LogUtf8(message, level);
}

} // namespace

TParserModule::TParserModule(QObject *parent) : QObject(parent)
{
    ParserModule = this;
    // Subscribes only if the socket module already exists, so the socket module must be created
    // first.
    if (TCPSocketModule)
        TCPSocketModule->SetOnReceive(this, [this](const std::string &text) { RunCommand(text); });
}

TParserModule::~TParserModule()
{
    if (TCPSocketModule)
        TCPSocketModule->SetOnReceive(nullptr, nullptr);
    // Another parser may have replaced the global meanwhile; only this one's own entry is cleared.
    if (ParserModule == this)
        ParserModule = nullptr;
}

void TParserModule::RegisterRoute(std::string_view objectName, RouteHandler handler)
{
    // Names are stored in lower case, so "API" and "api" are the same route. Registering again
    // replaces the handler and keeps the route's position.
    const std::string name = Lowered(objectName);
    for (auto &route : FRoutes)
        if (route.first == name) {
            route.second = std::move(handler);
            return;
        }
    FRoutes.emplace_back(name, std::move(handler));
}

void TParserModule::UnregisterRoute(std::string_view objectName)
{
    const std::string name = Lowered(objectName);
    // Unregistering a name that is not registered does nothing.
    std::erase_if(FRoutes, [&](const auto &route) { return route.first == name; });
}

void TParserModule::SetUserIDSource(UserIDSource source)
{
    FUserIDSource = std::move(source);
}

void TParserModule::SetSettings(const TDataList *Settings)
{
    FSettings = Settings;
}

const char *TParserModule::ObjectName(TObjectKind Kind)
{
    switch (Kind) {
    case okApi:
        return "api";
    case okFileManager:
        return "filemanager";
    case okUser:
        return "user";
    case okGameAdapter:
        return "gameadapter";
    case okAccount:
        return "account";
    case okTournament:
        return "tournament";
    }
    // Reached only for a value outside the enumeration.
    return "api";
}

bool TParserModule::XMLInit(pugi::xml_document &Doc, TObjectKind Kind, const char *Command,
                            pugi::xml_node &Node)
{
    try {
        // Resetting first leaves an empty document behind when the check below fails.
        Doc.reset();
        if (!cr::InRequestCatalogue(ObjectName(Kind), Command)) {
            Log("ParserModule.XMLInit failed", 1);
            return false;
        }
        pugi::xml_node object = Doc.append_child("objects").append_child("object");
        object.append_attribute("name") = ObjectName(Kind);
        Node = object.append_child(Command);
        // On success Node is the command element; the caller adds its attributes and children and
        // then calls XMLSend.
        return bool(Node);
    } catch (...) {
        Log("ParserModule.XMLInit failed", 1);
        return false;
    }
}

bool TParserModule::XMLSend(const pugi::xml_document &Doc)
{
    try {
        std::ostringstream out;
        // Raw output without a declaration has no whitespace between elements, the same shape
        // RequestWriter produces.
        Doc.save(out, "", pugi::format_raw | pugi::format_no_declaration);
        return SendText(out.str());
    } catch (...) {
        Log("ParserModule.XMLSend failed", 1);
        return false;
    }
}

bool TParserModule::SendText(const std::string &Text)
{
    // False when there is no socket module or when its Send reports failure.
    return TCPSocketModule && TCPSocketModule->Send(Text);
}

// Messages are routed strictly in arrival order. A message that arrives while a handler
// runs (a modal box keeps the event loop going) re-enters here and is routed at once;
// the outer handling then goes on. Each nesting level parses in a buffer of its own, so a
// nested routing never invalidates the node an outer handler holds, and the buffers keep
// their capacity so routing a message does not allocate for its text.
void TParserModule::RunCommand(const std::string &Text)
{
    Log("ParserModule.RunCommand started", 2);
    if (Text.empty())
        return;
    // FDepth counts the active routings, so it also indexes the buffer for this level. For
    // example, an outer routing uses buffer 0; a message arriving while its handler runs finds
    // FDepth at 1, and a second buffer is added if there is only one.
    if (FDepth == FBuffers.size())
        FBuffers.emplace_back();
    std::string &buffer = FBuffers[FDepth];
    // Assigning into the kept buffer reuses its capacity instead of allocating.
    buffer.assign(Text);
    ++FDepth;
    // Parse errors and handler exceptions are logged here and go no further, so the depth is
    // always decremented afterwards.
    try {
        Route(buffer);
    } catch (const std::exception &e) {
        Log("ParserModule.RunCommand failed.", 1);
        Logger.Log(QStringLiteral("ParserModule.RunCommand error: %1").arg(QString::fromUtf8(e.what())), 3);
    } catch (...) {
        Log("ParserModule.RunCommand failed.", 1);
    }
    --FDepth;
    // Do not keep a huge reply's buffer around.
    if (buffer.capacity() > kKeptBufferCapacity)
        std::string().swap(buffer);
}

namespace {
// Carries pugixml's description of the parse error, which RunCommand logs at level 3.
class ParseFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
} // namespace

void TParserModule::Route(std::string &Text)
{
    pugi::xml_document doc;
    // The text is ours: parse it in place instead of copying it into the document.
    const pugi::xml_parse_result parsed =
        doc.load_buffer_inplace(Text.data(), Text.size(), pugi::parse_default, pugi::encoding_utf8);
    if (!parsed)
        throw ParseFailure(parsed.description());
    const pugi::xml_node root = doc.document_element();
    const RouteHandler *found = nullptr;
    // Only a root element named "object", in any case, is routed; any other root falls through to
    // the unrecognized log below.
    if (EqualsLowered(root.name(), "object")) {
        const std::string_view key = root.attribute("name").value();
        // An empty name matches nothing, and a route whose handler is empty is skipped. Stored
        // names are unique, so at most one route matches.
        for (const auto &route : FRoutes)
            if (!key.empty() && EqualsLowered(key, route.first) && route.second)
                found = &route.second;
    }
    if (!found) {
        // Unknown objects are logged at level 2 and dropped without error.
        Log("ParserModule.RunCommand - dont be recognized.", 2);
        return;
    }
    // Copy the handler: it may unregister its own route while it runs.
    const RouteHandler handler = *found;
    // The copied handler is called, so removing its route from FRoutes during the call does not
    // destroy the function that is running.
    handler(root);
}

bool TParserModule::CheckResult(const pugi::xml_node &Node, int &Code, bool ShowError)
{
    // A null node gives -1 without reading anything. Any nonzero code counts as a failure, and the
    // server's text is shown only when ShowError is set.
    Code = Node ? cr::ReplyResultCode(Node) : -1;
    if (Code != 0 && ShowError)
        ShowResultError(Code);
    return Code == 0;
}

void TParserModule::ShowResultError(int Code)
{
    // Shows the text for Code as an information message with an empty second text.
    cr::MessagePresenter().Present(TMessagePresenter::Kind::Info, ResultText(Code), QString());
}

int TParserModule::Me() const
{
    // Without a source the identifier is 0.
    return FUserIDSource ? FUserIDSource() : 0;
}

QString TParserModule::Setting(const QString &Name) const
{
    if (FSettings)
        return FSettings->GetString(Name);
    // Without a settings tree, each call builds a fresh list of the built-in defaults and reads
    // the name from it.
    TDataList defaults;
    TSettingsStore::ApplyDefaults(defaults);
    return defaults.GetString(Name);
}

bool TParserModule::Guarded(const char *Operation, int FailureLevel,
                            const std::function<std::string()> &Build)
{
    // Stays false unless Build returned and SendText reported success; handling any exception is
    // left to cr::Guarded, which gets the operation name and FailureLevel.
    bool sent = false;
    cr::Guarded(
        "ParserModule", Operation, [&] { sent = SendText(Build()); }, FailureLevel);
    return sent;
}
