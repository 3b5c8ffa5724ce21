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
        if (!it->Stopped) {
            it->Stopped = true;
            ++stopped;
        }
        it->Coroutine = nullptr;
        h.destroy();
    } else {
        const auto& p = h.promise();
        it->Wait = p.Wait;
        it->BeginStamp = p.BeginStamp;
        it->ResumeAt = p.ResumeAt;
    }
    if (error) {
        std::rethrow_exception(error);
    }
}

RoutineScheduler::Record* RoutineScheduler::Find(uint64_t id) {
    auto it = std::lower_bound(records.begin(), records.end(), id,
                               [](const Record& r, uint64_t value) { return r.Id < value; });
    return it != records.end() && it->Id == id ? &*it : nullptr;
}

const RoutineScheduler::Record* RoutineScheduler::Find(uint64_t id) const {
    return const_cast<RoutineScheduler*>(this)->Find(id);
}

void RoutineScheduler::MarkStopped(Record& record) {
    record.Stopped = true;
    ++stopped;
    if (!record.Running && record.Coroutine) {
        // Destroying a frame runs its locals' destructors, which may start routines (and so move the
        // records): the coroutine is taken out first, and the record is not touched after.
        TimedRoutine::Handle h = record.Coroutine;
        record.Coroutine = nullptr;
        h.destroy();
    }
}

void RoutineScheduler::Stop(RoutineHandle handle) {
    if (Record* r = handle.Id != 0 ? Find(handle.Id) : nullptr; r && !r->Stopped) {
        MarkStopped(*r);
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
        if (!records[i].Stopped && std::binary_search(owners.begin(), owners.end(), records[i].Owner)) {
            MarkStopped(records[i]); // by index: the records may move inside
        }
    }
    Sweep();
}

bool RoutineScheduler::IsRunning(RoutineHandle handle) const {
    const Record* r = handle.Id != 0 ? Find(handle.Id) : nullptr;
    return r && !r->Stopped;
}

size_t RoutineScheduler::Count() const {
    return records.size() - stopped;
}

void RoutineScheduler::ResumeTimed() {
    const size_t count = records.size();
    const uint64_t frameStart = frame * 16;
    const uint64_t routinesStamp = frameStart + uint64_t(Phase::Routines);
    for (size_t i = 0; i < count && i < records.size(); ++i) {
        Record& r = records[i];
        if (r.Stopped || r.Running) {
            continue;
        }
        if (r.Wait == RoutineWait::RoutinesStep) {
            if (r.BeginStamp < routinesStamp) {
                Resume(i);
            }
            continue;
        }
        if (r.BeginStamp >= frameStart) {
            continue; // began in this frame
        }
        const bool due = (r.Wait == RoutineWait::NextFrame) ||
                         (r.Wait == RoutineWait::Seconds && clock + CLOCK_EPSILON >= r.ResumeAt);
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
        if (r.Wait == RoutineWait::FrameEnd && r.BeginStamp < now) {
            Resume(i);
        }
    }
    Sweep();
}

void RoutineScheduler::Sweep() {
    if (resuming != 0 || stopped <= 16 || stopped * 2 <= records.size()) {
        return;
    }
    std::erase_if(records, [](const Record& r) { return r.Stopped && !r.Running; });
    stopped =
        size_t(std::count_if(records.begin(), records.end(), [](const Record& r) { return r.Stopped; }));
}

} // namespace cellkeep::platform
