#pragma once

namespace cr {

// Writes what the logs still hold in memory when the process dies of a fatal signal
// (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT). Each registered writer is called from the
// signal handler; then the handler that was installed before (or the default action)
// takes the signal, so the crash still ends the process the way it would have. A writer
// runs inside a signal handler: it may only write(2) bytes it already holds — no lock, no
// allocation. A process that is killed outright (SIGKILL) runs no handler at all.
class FatalSignalFlush {
public:
    using Writer = void (*)(void *context);

    // Installs the handlers at the first call. False when every slot is taken.
    static bool Add(Writer writer, void *context);
    // Forgets every writer registered with the context.
    static void Remove(void *context);

    static constexpr int Slots = 8;
};

} // namespace cr
