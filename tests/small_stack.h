// Runs a function on a fresh thread whose stack has a given size, to show that code stays within
// it.
#pragma once

#include <cstddef>
#include <functional>

#include <pthread.h>

// Returns false when the thread could not be started; otherwise waits for it to finish.
inline bool run_on_small_stack(size_t stack_bytes, const std::function<void()>& body) {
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
}
