#pragma once
#include <cstdint>
#include <vector>

#include "platform/core/TimedRoutine.h"

namespace cellkeep::platform {

// Runs every TimedRoutine of a scene. The engine tells it the frame and phase, so that a wait begun
// in one step of a frame resumes no earlier than that step of the next frame.
class RoutineScheduler {
public:
    enum class Phase : uint8_t { Early = 0, Routines = 5, FrameEnd = 9, Late = 15 };

    RoutineScheduler() = default;
    RoutineScheduler(const RoutineScheduler&) = delete;
    RoutineScheduler& operator=(const RoutineScheduler&) = delete;
    ~RoutineScheduler();

    // Runs routine up to its first wait inside the call; owner identifies who may stop it all at once.
    // A routine that finishes without waiting returns a handle that is already ended.
    RoutineHandle Start(TimedRoutine routine, const void* owner);
    // Ends a routine at once (its frame is destroyed, or, when it is the one running, as soon as it
    // suspends). Ended or unknown handles do nothing.
    void Stop(RoutineHandle handle);
    void StopAll(const void* owner);
    // StopAll for every owner of the list, in one pass over the routines (nothing for an empty list).
    void StopAllOf(std::vector<const void*> owners);
    bool IsRunning(RoutineHandle handle) const;

    // Clock and frame bookkeeping, set by the engine.
    void BeginFrame(uint64_t frame) { this->frame = frame; }
    void SetPhase(Phase p) { phase = p; }
    void SetClock(double now) { clock = now; }
    double Clock() const { return clock; }

    // Resumes routines waiting for seconds, for the next frame or for the routines' step whose waits
    // have ended (the engine calls it at the routines' step of each frame).
    void ResumeTimed();
    // Resumes routines waiting for the end of the frame.
    void ResumeFrameEnd();
    size_t Count() const;

    uint64_t Stamp() const { return frame * 16 + uint64_t(phase); }

private:
    // Records are kept in start order, which is also the order of their ids. A record keeps a copy of
    // its routine's wait, taken whenever the routine suspends, so that the passes over the records never
    // read the coroutines' frames (scattered in memory) of routines that are not due.
    struct Record {
        uint64_t Id;
        const void* Owner;
        TimedRoutine::Handle Coroutine;
        RoutineWait Wait = RoutineWait::None;
        uint64_t BeginStamp = 0;
        double ResumeAt = 0;
        bool Stopped = false;
        bool Running = false;
    };
    void Resume(size_t index);
    // The record of a routine id that has not been swept away, or nullptr.
    Record* Find(uint64_t id);
    const Record* Find(uint64_t id) const;
    // Marks the record stopped (destroying its frame unless it is the one running).
    void MarkStopped(Record& record);
    // Drops stopped records once they are the majority: a stop costs O(log n), not a pass over all.
    void Sweep();
    std::vector<Record> records;
    size_t stopped = 0; // stopped records not yet swept
    uint64_t lastId = 0;
    uint64_t frame = 0;
    Phase phase = Phase::Early;
    double clock = 0;
    int resuming = 0;
};

} // namespace cellkeep::platform
