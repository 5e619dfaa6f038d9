/*
 * Routes fatal signals to one handler on a static alternate stack. It calls the program's handler,
 * then ends with _exit.
 */
#include "os/FaultGuard.h"

#include <atomic>
#include <csignal>

#include <unistd.h>

namespace ZEL::os {
namespace {

std::atomic<FaultHandler> g_handler{nullptr};
std::atomic<unsigned> g_seconds{0};

alignas(16) char g_stack[64 * 1024];

void OnFault(int signal, siginfo_t* info, void*)
{
    ::alarm(g_seconds.load());
    uint64_t address = 0;
    if (info != nullptr && signal != SIGABRT) {
        address = reinterpret_cast<uintptr_t>(info->si_addr);
    }
    if (FaultHandler handler = g_handler.load()) {
        handler(signal, address);
    }
    ::_exit(signal);
}

}  // namespace

bool InstallFaultGuard(FaultHandler handler, unsigned seconds)
{
    g_handler.store(handler);
    g_seconds.store(seconds);
    stack_t stack{};
    stack.ss_sp = g_stack;
    stack.ss_size = sizeof(g_stack);
    bool installed = ::sigaltstack(&stack, nullptr) == 0;
    struct sigaction action {};
    action.sa_sigaction = OnFault;
    // SA_RESETHAND restores the default action on entry, so a fault inside the handler is not
    // caught again.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT}) {
        // The call is left of &&, so every signal is tried even after one fails.
        installed = ::sigaction(signal, &action, nullptr) == 0 && installed;
    }
    return installed;
}

}  // namespace ZEL::os
