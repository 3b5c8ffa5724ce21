/*
 * Checks how events, polled observables and a state machine order and end their callbacks. The
 * event tests change the subscriber list from inside a running Raise, or end the owner of a
 * subscription, and then count calls. The observable tests share a fixture in which values are set
 * at will but reach the callback only on Observe or Poll. The state machine tests record handlers
 * and change events in one log, so that their relative order can be compared.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Engine.h"
#include "platform/core/Event.h"
#include "platform/core/StateMachine.h"
#include "support/TestAssets.h"

using namespace cellkeep::platform;

namespace {

TEST(Event, CallbackMayRemoveItselfWhileRaised) {
    Event<int> event;
    std::vector<std::string> calls;
    // Captured by reference, so the callback sees the id that Subscribe returns after the lambda
    // was made.
    SubscriptionId self = 0;
    self = event.Subscribe([&](int v) {
        calls.push_back("once" + std::to_string(v));
        event.Unsubscribe(self);
    });
    event.Subscribe([&](int v) { calls.push_back("always" + std::to_string(v)); });
    event.Raise(1);
    event.Raise(2);
    EXPECT_EQ(calls, (std::vector<std::string>{"once1", "always1", "always2"}));
    event.Unsubscribe(self); // again: nothing
    event.Unsubscribe(12345);
    EXPECT_EQ(event.Count(), 1u);
}

TEST(Event, CallbackRemovedByAnEarlierOneIsNotCalled) {
    Event<> event;
    int second = 0;
    SubscriptionId b = 0;
    // b still holds 0 here. The lambda reads it during Raise, when the second subscription has
    // already filled it in.
    event.Subscribe([&] { event.Unsubscribe(b); });
    b = event.Subscribe([&] { ++second; });
    event.Raise();
    EXPECT_EQ(second, 0);
}

TEST(Event, OwnedSubscriptionEndsWithItsOwner) {
    Event<> event;
    int calls = 0;
    {
        Lifetime owner;
        event.Subscribe(owner, [&] { ++calls; });
        event.Raise();
    }
    event.Raise();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(event.Count(), 0u);
}

// Members are destroyed in reverse order, so owner ends before value and poller do.
class ObservableTest : public ::testing::Test {
protected:
    ObservationPoller poller;
    ObservableInt value{5};
    Lifetime owner;
    std::vector<int> delivered;
    void Watch() {
        poller.Observe(value, owner, [this](int v) { delivered.push_back(v); });
    }
};

TEST_F(ObservableTest, DeliversAtOnceThenCoalescesChangesPerPoll) {
    Watch();
    EXPECT_EQ(delivered, (std::vector<int>{5}));
    value.SetValue(6);
    value.SetValue(7);
    poller.Poll();
    EXPECT_EQ(delivered, (std::vector<int>{5, 7}));
    value.SetValue(8);
    // Poll compares with the last delivered value, not with the last one set: 7 was delivered, 8
    // was never polled, so nothing is new.
    value.SetValue(7); // back to the delivered value
    poller.Poll();
    EXPECT_EQ(delivered, (std::vector<int>{5, 7}));
}

TEST_F(ObservableTest, EndsWithOwnerOrHolder) {
    Watch();
    owner.End();
    value.SetValue(1);
    poller.Poll();
    EXPECT_EQ(delivered, (std::vector<int>{5}));
    EXPECT_EQ(poller.Count(), 0u);
    {
        ObservableInt shortLived(3);
        Lifetime other;
        // Observe delivers 3 at once, inside the block. Both locals are gone before the next Poll.
        poller.Observe(shortLived, other, [this](int v) { delivered.push_back(v); });
    }
    poller.Poll(); // the holder is gone: nothing read, nothing delivered
    EXPECT_EQ(delivered, (std::vector<int>{5, 3}));
    EXPECT_EQ(poller.Count(), 0u);
}

enum class Light { Red, Green, Yellow };

TEST(StateMachine, EnterHandlerRunsBeforeTheChangeEventAndSameStateIsIgnored) {
    std::vector<std::string> log;
    // The handlers are built before fsm exists, so they reach it through this pointer, which must
    // be set before the first change to Green.
    StateMachine<Light>* self = nullptr;
    StateMachine<Light> fsm({{Light::Green,
                              {[&] {
                                   log.push_back("enter green");
                                   // A change inside an enter handler: the event then reports the newest
                                   // state, read after the handler returns.
                                   self->ChangeState(Light::Yellow);
                               },
                               [&] { log.push_back("update green"); }}},
                             {Light::Yellow, {[&] { log.push_back("enter yellow"); }, nullptr}}});
    self = &fsm;
    fsm.OnChange.Subscribe([&](Light s) { log.push_back("changed " + std::to_string(int(s))); });
    EXPECT_FALSE(fsm.Current().has_value());
    fsm.Driver.Update(); // no state: nothing
    fsm.ChangeState(Light::Red);
    fsm.ChangeState(Light::Red);
    fsm.Driver.Update(); // Red has no per-frame handler
    fsm.ChangeState(Light::Green);
    // Red logs "changed 0" once, as the repeat is ignored. Green's handler switches to Yellow,
    // whose own change logs "enter yellow" and "changed 2". The outer change then raises its event
    // and reads Yellow too, so 2 appears twice and 1 never.
    EXPECT_EQ(log, (std::vector<std::string>{"changed 0", "enter green", "enter yellow", "changed 2",
                                             "changed 2"}));
    EXPECT_TRUE(fsm.Is(Light::Yellow));
}

TEST(StateMachine, DriverDispatchesToTheCurrentStatesUpdate) {
    int greenUpdates = 0;
    // A null enter handler is allowed, and Red needs no entry in the table: its Update leaves the
    // count at 1.
    StateMachine<Light> fsm({{Light::Green, {nullptr, [&] { ++greenUpdates; }}}});
    fsm.ChangeState(Light::Green);
    fsm.Driver.Update();
    fsm.ChangeState(Light::Red);
    fsm.Driver.Update();
    EXPECT_EQ(greenUpdates, 1);
}

} // namespace
