#pragma once
#include "protocol/ServerModule.h"

#include <cstdint>
#include <functional>

namespace cr {

class RequestContext;

// Player notes: "apgetnotes" and "apsavenotes" for the logged-in author only (the
// request's "userid" must be the author), answered to the client's "process" object.
// Each note is at most MaxNoteChars characters of text; an author keeps notes about at
// most MaxNotesPerAuthor players. A refused save is answered with its "foruserid", a
// failure result and a "reason" the player can read.
class NotesModule : public ServerModule {
public:
    static constexpr const char *ModuleName = "notes";
    static constexpr int MaxNoteChars = 4000;
    static constexpr int MaxNotesPerAuthor = 5000;
    static constexpr int LabelCount = 6;
    using Clock = std::function<std::int64_t()>;

    explicit NotesModule(Clock clock = {});

    std::string Name() const override { return ModuleName; }
    std::vector<Migration> Migrations() const override;
    void Register(CommandRegistry &registry, ServerServices &services) override;

    void GetNotes(RequestContext &ctx);
    void SaveNotes(RequestContext &ctx);

private:
    Clock FClock;
};

} // namespace cr
