#pragma once

#include "platform/threads.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

// The helper thread on Windows and what it shares with the first: the system
// object owns them (windows_threads.cpp).

namespace quorvel::platform {

class WindowsThreads final : public Threads {
public:
    bool start_helper(Task task, void* context, HelperStack& stack) override;
    void join_helper() override;
    void lock_shared() override;
    void unlock_shared() override;
    bool wait_shared(unsigned milliseconds) override;
    void signal_shared() override;

private:
    static DWORD WINAPI run_helper(LPVOID self);

    HANDLE helper_ = nullptr;
    SRWLOCK shared_lock_ = SRWLOCK_INIT;
    CONDITION_VARIABLE shared_signal_ = CONDITION_VARIABLE_INIT;
    Task task_ = nullptr;
    void* context_ = nullptr;
};

}  // namespace quorvel::platform
