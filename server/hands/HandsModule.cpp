/*
 * Handles the recorded-hand "api" commands for the calling player, each registered with Self
 * access and dispatched through a table of member pointers. Every handler takes the caller's id
 * from the context and reaches the HandRecorder owned by the tables module. SeenBy, LastSeen and
 * SeenBetween decide which hands the player may get, and any other hand is refused as
 * WrongParameter. Stored hand content is XML that AppendContent grafts into replies, while
 * RequestHandHistory formats it as text and writes it as a mail file under the data directory.
 */
#include "hands/HandsModule.h"

#include "HandHistoryText.h"
#include "accounts/AccountStore.h"
#include "config/ServerConfig.h"
#include "protocol/BadRequest.h"
#include "protocol/CommandRegistry.h"
#include "protocol/RequestContext.h"
#include "protocol/ResultCodes.h"
#include "protocol/ServerLog.h"
#include "store/Database.h"
#include "tables/HandRecorder.h"
#include "tables/TablesModule.h"

#include <QDateTime>
#include <QDir>
#include <QSaveFile>

#include <algorithm>
#include <set>

namespace cr {

namespace {

// The content's game elements become children of Parent.
void AppendContent(pugi::xml_node Parent, const std::string &Content)
{
    // parse_fragment lets stored content hold several top-level elements, or none, instead of
    // exactly one root; content that will not parse is a server fault, so it throws runtime_error
    // rather than BadRequest.
    pugi::xml_document doc;
    if (!doc.load_buffer(Content.data(), Content.size(), pugi::parse_default | pugi::parse_fragment))
        throw std::runtime_error("a stored hand is not XML");
    for (pugi::xml_node n = doc.first_child(); n; n = n.next_sibling())
        Parent.append_copy(n);
}

// A decimal integer attribute of a child element within [Min, Max].
std::int64_t ChildInt(const pugi::xml_node &Node, const char *Name, std::int64_t Min, std::int64_t Max)
{
    // A missing attribute is a format error (WrongRequestFormat), while a present but invalid
    // value is a WrongParameter.
    const pugi::xml_attribute a = Node.attribute(Name);
    if (!a)
        throw BadRequest(result::WrongRequestFormat, std::string("missing ") + Name);
    const std::string text = a.as_string();
    // Allows only digits, so signs, spaces and hex are refused; at most 18 digits keeps the value
    // below 10^18, so stoll cannot overflow, and "007" reads as 7.
    if (text.empty() || text.size() > 18 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        throw BadRequest(result::WrongParameter, std::string("bad ") + Name);
    const std::int64_t value = std::stoll(text);
    if (value < Min || value > Max)
        throw BadRequest(result::WrongParameter, std::string(Name) + " out of range");
    return value;
}

// A missing attribute reads as an empty string and is accepted; control characters below 0x20,
// tabs and newlines included, are refused.
std::string ChildText(const pugi::xml_node &Node, const char *Name, std::size_t MaxLen)
{
    const std::string text = Node.attribute(Name).as_string();
    if (text.size() > MaxLen ||
        std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; }))
        throw BadRequest(result::WrongParameter, std::string("bad ") + Name);
    return text;
}

// A day "yyyy-mm-dd" as UTC milliseconds at its start.
std::int64_t DayStartMs(const std::string &Text)
{
    // Requires both a real calendar day (month 13 fails) and exactly ten characters.
    const QDate day = QDate::fromString(QString::fromStdString(Text), Qt::ISODate);
    if (!day.isValid() || Text.size() != 10)
        throw BadRequest(result::WrongParameter, "bad day");
    // Takes midnight in UTC, so the result does not depend on the server's time zone.
    return QDateTime(day, QTime(0, 0), Qt::UTC).toMSecsSinceEpoch();
}

// 2^53 is the bound up to which every integer is exact in an IEEE double.
constexpr std::int64_t MaxHandId = std::int64_t(1) << 53;

} // namespace

void HandsModule::Register(CommandRegistry &registry, ServerServices &services)
{
    FServices = &services;
    using Handler = void (HandsModule::*)(RequestContext &);
    static const std::pair<const char *, Handler> table[] = {
        {"apgetrecordedhands", &HandsModule::Do_GetRecordedHands},
        {"apsaverecordedhands", &HandsModule::Do_SaveRecordedHands},
        {"apcheckhandid", &HandsModule::Do_CheckHandID},
        {"apgetrecordedhandhistory", &HandsModule::Do_GetRecordedHandHistory},
        {"aprequesthandhistory", &HandsModule::Do_RequestHandHistory},
        {"apgethandrecords", &HandsModule::Do_GetHandRecords},
    };
    // Each lambda captures this and the member pointer, so the module must outlive every call the
    // registry makes through them.
    for (const auto &[command, handler] : table)
        registry.Add("api", command, "process", Access::Self,
                     [this, h = handler](RequestContext &ctx) { (this->*h)(ctx); });
}

HandRecorder &HandsModule::Hands(RequestContext &ctx)
{
    // Looks up the tables module by name on every request; an absent module and one of another
    // class, where dynamic_cast gives null, both answer InternalError.
    auto *tables = dynamic_cast<TablesModule *>(ctx.Services().FindModule(TablesModule::ModuleName));
    if (!tables)
        throw BadRequest(result::InternalError, "no tables module");
    return tables->Hands();
}

void HandsModule::Do_GetRecordedHands(RequestContext &ctx)
{
    const std::int32_t me = ctx.SelfUserId();
    ReplyBuilder reply = ctx.NewReply();
    auto list = reply.Command("apgetrecordedhands", result::Ok);
    // Writes started as ISO 8601 text in UTC.
    for (const HandRecorder::Slot &s : Hands(ctx).SlotsOf(me))
        list.Child("hand")
            .Attr("order", s.Order)
            .Attr("handid", s.HandId)
            .Attr("comment", s.Comment)
            .Attr("tablename", s.TableName)
            .Attr("started",
                  QDateTime::fromMSecsSinceEpoch(s.StartedMs, Qt::UTC).toString(Qt::ISODate).toStdString());
    ctx.Reply(reply);
}

void HandsModule::Do_SaveRecordedHands(RequestContext &ctx)
{
    const std::int32_t me = ctx.SelfUserId();
    HandRecorder &hands = Hands(ctx);
    // Collects every slot before changing anything, so one bad entry throws with the old slots
    // still untouched.
    std::vector<HandRecorder::Slot> saved;
    std::set<int> orders;
    for (pugi::xml_node hand = ctx.Command().child("hand"); hand; hand = hand.next_sibling("hand")) {
        HandRecorder::Slot s;
        s.Order = static_cast<int>(ChildInt(hand, "order", 1, SlotCount));
        s.HandId = ChildInt(hand, "handid", 1, MaxHandId);
        s.Comment = ChildText(hand, "comment", MaxComment);
        // Two entries with the same order are refused; for example, orders 3 and 3 throw on the
        // second one.
        if (!orders.insert(s.Order).second)
            throw BadRequest(result::WrongParameter, "slot given twice");
        // Only a hand the player may see can go into a slot.
        if (!hands.SeenBy(s.HandId, me))
            throw BadRequest(result::WrongParameter, "not a hand of this player");
        saved.push_back(std::move(s));
    }
    // Reached only when every entry has passed validation and the visibility check.
    hands.ReplaceSlots(me, saved);
    ctx.ReplyResult(result::Ok);
}

void HandsModule::Do_CheckHandID(RequestContext &ctx)
{
    const std::int32_t me = ctx.SelfUserId();
    // Uses the same checks as a saved slot but stores nothing; after the visibility check it only
    // echoes the values back.
    const std::int32_t order = ctx.Int("order", 1, SlotCount);
    const std::int64_t handId = ctx.Int64("handid", 1, MaxHandId);
    const std::string comment = ctx.Text("comment", MaxComment, false);
    if (!Hands(ctx).SeenBy(handId, me))
        throw BadRequest(result::WrongParameter, "not a hand of this player");
    ReplyBuilder reply = ctx.NewReply();
    reply.Command("apcheckhandid", result::Ok)
        .Attr("order", order)
        .Attr("handid", handId)
        .Attr("comment", comment);
    ctx.Reply(reply);
}

void HandsModule::Do_GetRecordedHandHistory(RequestContext &ctx)
{
    const std::int32_t me = ctx.SelfUserId();
    const std::int64_t handId = ctx.Int64("handid", 1, MaxHandId);
    const auto seen = Hands(ctx).SeenBy(handId, me);
    if (!seen)
        throw BadRequest(result::WrongParameter, "not a hand of this player");
    ReplyBuilder reply = ctx.NewReply();
    auto hand = reply.Command("apgetrecordedhandhistory", result::Ok)
                    .Attr("handid", handId)
                    .Attr("processid", seen->TableId);
    AppendContent(hand.Node(), seen->Content);
    ctx.Reply(reply);
}

void HandsModule::Do_RequestHandHistory(RequestContext &ctx)
{
    const std::int32_t me = ctx.SelfUserId();
    // A lasthands of 0 is allowed only together with a handid; direction 1 means newest first, and
    // -1 or 0 mean the reverse order.
    const std::int32_t lastHands = ctx.Int("lasthands", 0, MaxHistoryHands);
    const std::int64_t handId = ctx.Int64("handid", 0, MaxHandId);
    const bool newestFirst = ctx.Int("direction", -1, 1) == 1;
    HandRecorder &hands = Hands(ctx);
    std::vector<HandRecorder::Seen> picked;
    // A positive handid picks that single hand, and lasthands and direction are then ignored.
    if (handId > 0) {
        auto seen = hands.SeenBy(handId, me);
        if (!seen)
            throw BadRequest(result::WrongParameter, "not a hand of this player");
        picked.push_back(std::move(*seen));
    } else {
        if (lastHands < 1)
            throw BadRequest(result::WrongParameter, "no hands asked for");
        // Keeps LastSeen's order for direction 1 and reverses it otherwise.
        picked = hands.LastSeen(me, lastHands);
        if (!newestFirst)
            std::reverse(picked.begin(), picked.end());
    }
    std::string body;
    for (const HandRecorder::Seen &s : picked) {
        // Skips hands whose text comes out empty, and puts the separator only between texts, so
        // three texts get two separators.
        const std::string text = HandHistoryText::Format(s.Content, s.StartedMs, me);
        if (!text.empty())
            body += (body.empty() ? "" : HandHistoryText::Separator) + text;
    }
    // The mail is still written when no hand produced text, carrying only this line.
    if (body.empty())
        body = "You have no recorded hands yet.\n";

    const std::optional<AccountStore::Profile> account = AccountStore(ctx.Db()).ProfileOf(me);
    // Creates <DataDir>/mail when needed; the file name joins the user id with the current
    // milliseconds.
    const QDir outbox(QDir(ctx.Services().Config.DataDir).filePath(QStringLiteral("mail")));
    outbox.mkpath(QStringLiteral("."));
    const QString file = outbox.filePath(
        QStringLiteral("handhistory-%1-%2.txt").arg(me).arg(QDateTime::currentMSecsSinceEpoch()));
    // QSaveFile writes to a temporary file and renames it on commit, so a failed or short write
    // leaves no partial mail, and it then throws.
    QSaveFile out(file);
    // When no profile is found, the To line stays empty.
    const QByteArray mail = (QStringLiteral("To: %1\nSubject: Your CorvalenPoker hand history\n\n")
                                 .arg(account ? QString::fromStdString(account->Email) : QString())
                                 .toUtf8() +
                             QByteArray::fromStdString(body));
    if (!out.open(QIODevice::WriteOnly) || out.write(mail) != mail.size() || !out.commit())
        throw std::runtime_error("cannot write the hand history mail");
    ctx.Services().Log.Write("hand history mail for user " + std::to_string(me) + " (" +
                             std::to_string(picked.size()) + " hands) written to " + file.toStdString());
    ctx.ReplyResult(result::Ok);
}

void HandsModule::Do_GetHandRecords(RequestContext &ctx)
{
    const std::int32_t me = ctx.SelfUserId();
    const std::int64_t from = DayStartMs(ctx.Text("fromday", 10));
    // to is the start of the day after "today", so the last day is fully included; with fromday
    // equal to today the window is 24 hours.
    const std::int64_t to = DayStartMs(ctx.Text("today", 10)) + std::int64_t(24) * 3600 * 1000;
    const std::int64_t after = ctx.Int64("afterhandid", 0, MaxHandId);
    // After the added day this holds only when today lies before fromday.
    if (to <= from)
        throw BadRequest(result::WrongParameter, "empty period");
    // Asks for one hand more than a page; that extra hand is never sent and only turns "more" on.
    const auto hands = Hands(ctx).SeenBetween(me, from, to, after, ExportPage + 1);
    ReplyBuilder reply = ctx.NewReply();
    auto list = reply.Command("apgethandrecords", result::Ok);
    list.Attr("more", hands.size() > static_cast<std::size_t>(ExportPage));
    // Sends at most ExportPage hands even when SeenBetween returned ExportPage + 1.
    for (std::size_t i = 0; i < hands.size() && i < static_cast<std::size_t>(ExportPage); ++i) {
        const HandRecorder::Seen &s = hands[i];
        auto hand = list.Child("hand")
                        .Attr("handid", s.HandId)
                        .Attr("processid", s.TableId)
                        .Attr("tablename", s.TableName)
                        .Attr("started", s.StartedMs);
        AppendContent(hand.Node(), s.Content);
    }
    ctx.Reply(reply);
}

} // namespace cr
