/*
 * Serves the two player-notes commands by checking their arguments and passing reads and writes to
 * NotesStore. Both handlers take the author from SelfUserId, so a request can only touch its own
 * notes, and the subject from "foruserid". A save that fails a content or limit check gets a reply
 * carrying a readable reason. A save that passes is written with the time from the injected clock,
 * which defaults to the wall clock in milliseconds.
 */
#include "notes/NotesModule.h"

#include "notes/NotesStore.h"
#include "protocol/BadRequest.h"
#include "protocol/CommandRegistry.h"
#include "protocol/RequestContext.h"
#include "protocol/ResultCodes.h"

#include <QDateTime>
#include <QString>

namespace cr {

namespace {

// Notes are written in a multi-line editor: line breaks and tabs pass, other control
// characters do not.
bool CleanText(const std::string &text)
{
    // Works on bytes, so the bytes of UTF-8 multibyte characters, all at 0x80 or above, always
    // pass.
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if ((u < 0x20 && c != '\n' && c != '\r' && c != '\t') || u == 0x7f)
            return false;
    }
    return true;
}

} // namespace

NotesModule::NotesModule(Clock clock) : FClock(std::move(clock))
{
    // An empty Clock means the caller did not supply one, so the wall clock is used.
    if (!FClock)
        FClock = [] { return QDateTime::currentMSecsSinceEpoch(); };
}

std::vector<Migration> NotesModule::Migrations() const
{
    return NotesStore::Migrations();
}

void NotesModule::Register(CommandRegistry &registry, ServerServices &)
{
    registry.Add("api", "apgetnotes", "process", Access::Self,
                 [this](RequestContext &ctx) { GetNotes(ctx); });
    registry.Add("api", "apsavenotes", "process", Access::Self,
                 [this](RequestContext &ctx) { SaveNotes(ctx); });
}

void NotesModule::GetNotes(RequestContext &ctx)
{
    const std::int32_t author = ctx.SelfUserId();
    const std::int32_t subject = ctx.Int("foruserid", 1, INT32_MAX);
    // A missing row is answered like an empty note, with text "" and label 0.
    const auto note = NotesStore(ctx.Db()).Find(author, subject);
    ReplyBuilder reply = ctx.NewReply();
    reply.Command("apgetnotes", result::Ok)
        .Attr("foruserid", subject)
        .Attr("notes", note ? note->Text : std::string())
        .Attr("label", note ? note->Label : 0);
    ctx.Reply(reply);
}

void NotesModule::SaveNotes(RequestContext &ctx)
{
    const std::int32_t author = ctx.SelfUserId();
    const std::int32_t subject = ctx.Int("foruserid", 1, INT32_MAX);
    const auto refuse = [&](int code, const char *reason) {
        ReplyBuilder reply = ctx.NewReply();
        reply.Command("apsavenotes", code).Attr("foruserid", subject).Attr("reason", reason);
        ctx.Reply(reply);
    };
    if (!ctx.Has("notes"))
        throw BadRequest(result::WrongRequestFormat, "notes missing");
    PlayerNote note;
    // The raw attribute is read rather than going through ctx.Text, which would reject the line
    // breaks and tabs that CleanText allows.
    note.Text = ctx.Command().attribute("notes").value();
    // Older clients send no label; their notes keep the label they had.
    NotesStore store(ctx.Db());
    // Looked up before the checks because it supplies both the label fallback and the answer to
    // whether this save would add a new row.
    const auto before = store.Find(author, subject);
    note.Label = ctx.Has("label") ? ctx.Int("label", 0, LabelCount) : (before ? before->Label : 0);
    if (!CleanText(note.Text))
        return refuse(result::WrongParameter, "Notes may not hold control characters.");
    // Counts UTF-16 code units, so a character outside the Basic Multilingual Plane counts as two
    // toward the limit.
    if (QString::fromStdString(note.Text).size() > MaxNoteChars)
        return refuse(result::WrongParameter, "Notes are limited to 4000 characters.");
    if (!store.UserExists(subject))
        return refuse(result::UserNotFound, "There is no such player.");
    // The cap only applies when a new row would appear. Editing an existing note always passes,
    // and so does an empty, unlabelled save, which Save turns into a delete. For example, an
    // author with 5000 notes who writes about a new player is refused, while clearing a note that
    // was never saved passes.
    if (!before && store.CountOf(author) >= MaxNotesPerAuthor && (!note.Text.empty() || note.Label != 0))
        return refuse(result::WrongParameter, "You keep notes about as many players as allowed.");
    store.Save(author, subject, note, FClock());
    ReplyBuilder reply = ctx.NewReply();
    reply.Command("apsavenotes", result::Ok).Attr("foruserid", subject);
    ctx.Reply(reply);
}

} // namespace cr
