// Runs a function on a fresh thread whose stack has a given size, to show that code stays within
// it.
#pragma once

#include <cstddef>
#include <functional>

#ifdef _WIN32
#include <windows.h>
#else
#include <pthread.h>
#include <unistd.h>
#endif

#ifdef _WIN32
// A thread's start routine has the Windows calling convention, which a lambda cannot have.
inline DWORD WINAPI small_stack_trampoline(LPVOID body) {
    (*static_cast<const std::function<void()>*>(body))();
    return 0;
}
#endif

// Returns false when the thread could not be started; otherwise waits for it to finish.
inline bool run_on_small_stack(size_t stack_bytes, const std::function<void()>& body) {
#ifdef _WIN32
    // The native thread call, so that the tests build with either thread model of mingw. The size
    // is the reservation, as with the POSIX attribute; without the flag it would only be the first
    // commit, and the reservation would be the executable's default.
    HANDLE thread = CreateThread(nullptr, stack_bytes, small_stack_trampoline,
                                 const_cast<std::function<void()>*>(&body),
                                 STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    if (thread == nullptr) {
        return false;
    }
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    return true;
#else
    // A system may refuse stacks below a minimum of its own (AArch64 Linux: 128 KiB, for its 64 KiB
    // pages); there the test runs on that smallest stack.
    const long minimum = sysconf(_SC_THREAD_STACK_MIN);
    if (minimum > 0 && stack_bytes < static_cast<size_t>(minimum)) {
        stack_bytes = static_cast<size_t>(minimum);
    }
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0) {
        return false;
    }
    bool started = pthread_attr_setstacksize(&attr, stack_bytes) == 0;
    pthread_t thread;
    auto trampoline = [](void* arg) -> void* {
        (*static_cast<const std::function<void()>*>(arg))();
        return nullptr;
    };
    started = started && pthread_create(&thread, &attr, trampoline,
                                        const_cast<std::function<void()>*>(&body)) == 0;
    pthread_attr_destroy(&attr);
    if (started) {
        pthread_join(thread, nullptr);
    }
    return started;
#endif
}
