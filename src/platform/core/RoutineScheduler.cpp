#include "platform/core/RoutineScheduler.h"

#include <algorithm>

namespace cellkeep::platform {

namespace {
// Waits compare against a double clock summed from frame times; this keeps 4 s of 1/60 s frames at
// exactly 240 frames despite rounding in the sum.
constexpr double CLOCK_EPSILON = 1e-7;
} // namespace

void TimedRoutine::promise_type::Awaiter::await_suspend(std::coroutine_handle<>) const noexcept {
    Promise.Wait = Kind;
    Promise.BeginStamp = Promise.Scheduler->Stamp();
    Promise.ResumeAt = Promise.Scheduler->Clock() + Seconds;
}

RoutineScheduler::~RoutineScheduler() {
    for (auto& r : records) {
        if (r.Coroutine) {
            r.Coroutine.destroy();
        }
    }
}

RoutineHandle RoutineScheduler::Start(TimedRoutine routine, const void* owner) {
    TimedRoutine::Handle h = routine.Release();
    if (!h) {
        return {};
    }
    h.promise().Scheduler = this;
    records.push_back(Record{++lastId, owner, h});
    const uint64_t id = lastId;
    Resume(records.size() - 1);
    Sweep();
    return RoutineHandle{id};
}

void RoutineScheduler::Resume(size_t index) {
    // Copy what is needed: the coroutine may start routines, which grows and moves the vector.
    TimedRoutine::Handle h = records[index].Coroutine;
    records[index].Running = true;
    h.promise().Wait = RoutineWait::None;
    ++resuming;
    h.resume();
    --resuming;
    // Records are never erased while a routine runs (Sweep waits), so the index still holds; only
    // references may have moved.
    Record* it = &records[index];
    it->Running = false;
    std::exception_ptr error = h.promise().Error;
    if (h.done() || it->Stopped) {
        it->Stopped = true;
        it->Coroutine = nullptr;
        h.destroy();
    }
    if (error) {
        std::rethrow_exception(error);
    }
}

void RoutineScheduler::Stop(RoutineHandle handle) {
    for (auto& r : records) {
        if (r.Id == handle.Id && !r.Stopped) {
            r.Stopped = true;
            if (!r.Running && r.Coroutine) {
                r.Coroutine.destroy();
                r.Coroutine = nullptr;
            }
        }
    }
    Sweep();
}

void RoutineScheduler::StopAll(const void* owner) {
    StopAllOf({owner});
}

void RoutineScheduler::StopAllOf(std::vector<const void*> owners) {
    if (owners.empty()) {
        return;
    }
    std::sort(owners.begin(), owners.end());
    for (size_t i = 0; i < records.size(); ++i) {
        Record& r = records[i];
        if (!r.Stopped && std::binary_search(owners.begin(), owners.end(), r.Owner)) {
            r.Stopped = true;
            if (!r.Running && r.Coroutine) {
                // Destroying a frame runs its locals' destructors, which may start routines: index, not
                // reference, and the coroutine taken out first.
                TimedRoutine::Handle h = r.Coroutine;
                r.Coroutine = nullptr;
                h.destroy();
            }
        }
    }
    Sweep();
}

bool RoutineScheduler::IsRunning(RoutineHandle handle) const {
    return std::any_of(records.begin(), records.end(),
                       [&](const Record& r) { return r.Id == handle.Id && !r.Stopped; });
}

size_t RoutineScheduler::Count() const {
    return size_t(std::count_if(records.begin(), records.end(), [](const Record& r) { return !r.Stopped; }));
}

void RoutineScheduler::ResumeTimed() {
    const size_t count = records.size();
    const uint64_t frameStart = frame * 16;
    for (size_t i = 0; i < count && i < records.size(); ++i) {
        Record& r = records[i];
        if (r.Stopped || r.Running) {
            continue;
        }
        const auto& p = r.Coroutine.promise();
        if (p.BeginStamp >= frameStart) {
            continue; // began in this frame
        }
        const bool due = (p.Wait == RoutineWait::NextFrame) ||
                         (p.Wait == RoutineWait::Seconds && clock + CLOCK_EPSILON >= p.ResumeAt);
        if (due) {
            Resume(i);
        }
    }
    Sweep();
}

void RoutineScheduler::ResumeFrameEnd() {
    const size_t count = records.size();
    const uint64_t now = Stamp();
    for (size_t i = 0; i < count && i < records.size(); ++i) {
        Record& r = records[i];
        if (r.Stopped || r.Running) {
            continue;
        }
        const auto& p = r.Coroutine.promise();
        if (p.Wait == RoutineWait::FrameEnd && p.BeginStamp < now) {
            Resume(i);
        }
    }
    Sweep();
}

void RoutineScheduler::Sweep() {
    if (resuming == 0) {
        std::erase_if(records, [](const Record& r) { return r.Stopped && !r.Running; });
    }
}

} // namespace cellkeep::platform
