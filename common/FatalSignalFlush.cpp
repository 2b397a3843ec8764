/*
 * Keeps a fixed table of writer slots, which Add and Remove edit under a mutex and the signal
 * handler reads without a lock through atomics. The first Add installs one handler for all five
 * fatal signals and saves each previous disposition. On a fatal signal the handler calls every
 * filled slot once, then restores the saved disposition and raises the signal again.
 */
#include "FatalSignalFlush.h"

#include <array>
#include <atomic>
#include <csignal>
#include <mutex>

namespace cr {

namespace {

struct Slot {
    std::atomic<FatalSignalFlush::Writer> Write{nullptr};
    std::atomic<void *> Context{nullptr};
};

constexpr std::array<int, 5> FatalSignals = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

std::array<Slot, FatalSignalFlush::Slots> Writers;
std::array<struct sigaction, FatalSignals.size()> Previous{};
std::atomic<bool> Flushing{false};
std::mutex Registration;

extern "C" void OnFatalSignal(int signal)
{
    // A writer that faults itself must not start the round again.
    if (!Flushing.exchange(true)) {
        // A slot is called only when both its writer and its context are set, so a slot that Add
        // has half filled or Remove has half cleared is skipped.
        for (Slot &slot : Writers) {
            const FatalSignalFlush::Writer write = slot.Write.load();
            void *context = slot.Context.load();
            if (write && context)
                write(context);
        }
    }
    for (std::size_t i = 0; i < FatalSignals.size(); ++i) {
        if (FatalSignals[i] != signal)
            continue;
        // The signal is blocked while this handler runs: raised again, it reaches the
        // previous disposition as soon as the handler returns (a fault would also recur).
        ::sigaction(signal, &Previous[i], nullptr);
        ::raise(signal);
        return;
    }
}

void Install()
{
    struct sigaction action = {};
    action.sa_handler = OnFatalSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < FatalSignals.size(); ++i)
        ::sigaction(FatalSignals[i], &action, &Previous[i]);
}

} // namespace

bool FatalSignalFlush::Add(Writer writer, void *context)
{
    std::lock_guard lock(Registration);
    static std::once_flag installed;
    std::call_once(installed, Install);
    for (Slot &slot : Writers) {
        if (slot.Write.load() || slot.Context.load())
            continue;
        // The context is stored before the writer, and Remove clears the writer first.
        slot.Context.store(context);
        slot.Write.store(writer);
        return true;
    }
    return false;
}

void FatalSignalFlush::Remove(void *context)
{
    std::lock_guard lock(Registration);
    for (Slot &slot : Writers) {
        // Every slot holding the context is cleared, so a context added twice loses both slots.
        if (slot.Context.load() != context)
            continue;
        slot.Write.store(nullptr);
        slot.Context.store(nullptr);
    }
}

} // namespace cr
