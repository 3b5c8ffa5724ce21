#pragma once
#include <coroutine>
#include <cstdint>
#include <exception>
#include <utility>

#include "platform/core/ObjectPool.h"

namespace cellkeep::platform {

class RoutineScheduler;

// Awaitables of a TimedRoutine.
// Resumes in the first frame whose game clock is at least the clock at the wait + Seconds, and never
// in the frame the wait began in.
struct WaitSeconds {
    double Seconds;
};
// Resumes in the next frame, at the routines' step.
struct NextFrame {};
// Resumes at the routines' step of this frame when waited for before that step (in a frame hook, say),
// otherwise at the next frame's: the first routines' step to come.
struct RoutinesStep {};
// Resumes at the end of the current frame (after drawing); a wait begun at the end of a frame resumes
// at the end of the next one.
struct FrameEnd {};

enum class RoutineWait { None, Seconds, NextFrame, RoutinesStep, FrameEnd };

// A routine owned by one component, written as a C++20 coroutine:
//     TimedRoutine Countdown() { for (int i = 3; i > 0; --i) co_await WaitSeconds{1}; }
// Created suspended; Component::StartRoutine runs it up to its first wait inside the call. Write
// routines as member functions (they capture `this`, which outlives them since a routine ends with
// its owner), never as capturing lambdas, whose captures would die before the routine.
class TimedRoutine {
public:
    struct promise_type {
        RoutineScheduler* Scheduler = nullptr;
        RoutineWait Wait = RoutineWait::None;
        double ResumeAt = 0;     // game clock, for Seconds
        uint64_t BeginStamp = 0; // scheduler stamp when the wait began
        std::exception_ptr Error;
        // Routine frames live in the object pool too: those resumed each frame lie near their owners.
        static void* operator new(std::size_t size) { return ObjectPool::Allocate(size); }
        static void operator delete(void* block, std::size_t size) noexcept {
            ObjectPool::Release(block, size);
        }

        TimedRoutine get_return_object() {
            return TimedRoutine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { Error = std::current_exception(); }

        struct Awaiter {
            promise_type& Promise;
            RoutineWait Kind;
            double Seconds;
            bool await_ready() const noexcept { return false; }
            void await_suspend(std::coroutine_handle<>) const noexcept;
            void await_resume() const noexcept {}
        };
        Awaiter await_transform(WaitSeconds w) { return {*this, RoutineWait::Seconds, w.Seconds}; }
        Awaiter await_transform(NextFrame) { return {*this, RoutineWait::NextFrame, 0}; }
        Awaiter await_transform(RoutinesStep) { return {*this, RoutineWait::RoutinesStep, 0}; }
        Awaiter await_transform(FrameEnd) { return {*this, RoutineWait::FrameEnd, 0}; }
    };
    using Handle = std::coroutine_handle<promise_type>;

    TimedRoutine(TimedRoutine&& other) noexcept : handle(std::exchange(other.handle, nullptr)) {}
    TimedRoutine& operator=(TimedRoutine&& other) noexcept {
        if (this != &other) {
            Reset();
            handle = std::exchange(other.handle, nullptr);
        }
        return *this;
    }
    TimedRoutine(const TimedRoutine&) = delete;
    TimedRoutine& operator=(const TimedRoutine&) = delete;
    ~TimedRoutine() { Reset(); }

    // Hands the coroutine to the scheduler, which then owns it.
    Handle Release() { return std::exchange(handle, nullptr); }

private:
    explicit TimedRoutine(Handle h) : handle(h) {}
    void Reset() {
        if (handle) {
            handle.destroy();
            handle = nullptr;
        }
    }
    Handle handle;
};

// Identifies a started routine; stopping one that has ended, or a default handle, does nothing.
struct RoutineHandle {
    uint64_t Id = 0;
    explicit operator bool() const { return Id != 0; }
    bool operator==(const RoutineHandle&) const = default;
};

} // namespace cellkeep::platform
