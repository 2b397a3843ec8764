#pragma once
#include "protocol/ServerModule.h"

#include <cstdint>

namespace cr {

class HandRecorder;
class RequestContext;

// The recorded-hand commands: the player's ten slots, checking a hand id, the content of a
// hand for a replay, hand histories "mailed" as text files to <data-dir>/mail/, and the
// hands of a period for the client's export. A player reaches only hands he was dealt
// into or watched at a table he had open, each as he saw it: other players' hole cards
// appear only where they were shown down. Any other hand is answered as unknown.
class HandsModule : public ServerModule {
public:
    static constexpr const char *ModuleName = "hands";
    static constexpr int SlotCount = 10;
    static constexpr int MaxHistoryHands = 100;
    static constexpr int ExportPage = 50;
    static constexpr int MaxComment = 100;

    std::string Name() const override { return ModuleName; }
    void Register(CommandRegistry &registry, ServerServices &services) override;

private:
    HandRecorder &Hands(RequestContext &ctx);
    void Do_GetRecordedHands(RequestContext &ctx);
    void Do_SaveRecordedHands(RequestContext &ctx);
    void Do_CheckHandID(RequestContext &ctx);
    void Do_GetRecordedHandHistory(RequestContext &ctx);
    void Do_RequestHandHistory(RequestContext &ctx);
    void Do_GetHandRecords(RequestContext &ctx);

    ServerServices *FServices = nullptr;
};

} // namespace cr
