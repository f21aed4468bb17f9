// ofEvent: order of listeners, sender and payload, and changes to the
// listener list made during a raise.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <firmata-client/ofEvent.h>

namespace {

// Raises events and compares the log the listeners leave in this shared vector, so one comparison
// covers who was called, in what order, how often and with which payload. The log is global
// because a free function listens too and has no object to write to. The fixture empties it before
// each test, and a test that wants only its later raises clears it again. Listener objects can
// also change the event's list from inside their own call, which is how the tests reach a raise
// that is still under way.
std::vector<std::string> calls;

void plainListener(const void*, const int& payload) { calls.push_back("plain " + std::to_string(payload)); }

struct Listener {
    std::string name;
    // Must be set whenever toAdd or toRemove is, since onEvent dereferences it to change the list.
    ofEvent<const int>* event = nullptr;
    Listener* toAdd = nullptr;
    Listener* toRemove = nullptr;
    const void* sender = nullptr;
    // Kept as an address, not a value, because an equal copy of the payload would otherwise go
    // undetected.
    const int* payloadAddress = nullptr;

    void onEvent(const void* s, const int& payload) {
        calls.push_back(name + " " + std::to_string(payload));
        sender = s;
        payloadAddress = &payload;
        if (toAdd) ofAddListener(*event, toAdd, &Listener::onEvent);
        if (toRemove) ofRemoveListener(*event, toRemove, &Listener::onEvent);
        // Makes the change a one-time act: without this, the second raise would register toAdd
        // again.
        toAdd = toRemove = nullptr;
    }
};

class EventTest : public testing::Test {
protected:
    void SetUp() override { calls.clear(); }
    ofEvent<const int> event;
};

}  // namespace

TEST_F(EventTest, CallsListenersInRegistrationOrderWithSenderAndTheSamePayload) {
    // b is registered before a, so an order by name would not match the expected log.
    Listener a{"a"}, b{"b"};
    ofAddListener(event, &b, &Listener::onEvent);
    ofAddListener(event, &plainListener);
    ofAddListener(event, &a, &Listener::onEvent);
    const int payload = 7;
    // Only the address of sender matters; its value is never read.
    const int sender = 0;
    ofNotifyEvent(event, payload, &sender);
    EXPECT_EQ(calls, (std::vector<std::string>{"b 7", "plain 7", "a 7"}));
    EXPECT_EQ(a.sender, &sender);
    EXPECT_EQ(a.payloadAddress, &payload) << "the payload is passed by reference, not copied";

    ofRemoveListener(event, &b, &Listener::onEvent);
    ofRemoveListener(event, &plainListener);
    calls.clear();
    ofNotifyEvent(event, 8, &sender);
    EXPECT_EQ(calls, (std::vector<std::string>{"a 8"}));
}

TEST_F(EventTest, NoListenersAndRemovingAnUnknownListenerDoNothing) {
    Listener a{"a"};
    ofRemoveListener(event, &a, &Listener::onEvent);
    ofNotifyEvent(event, 1);
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(event.empty());
}

// A raise with no listeners is skipped on a flag; every way of changing the
// list keeps that flag true to it, or a listener would be missed.
TEST_F(EventTest, EveryWayOfRegisteringReachesTheRaise) {
    // Each raise carries its own number, so the log shows which ones found a listener. Raises 2
    // and 4 follow a registration through += and add; 1, 3 and 5 follow a removal by listener, by
    // clear and by handle, and must leave no trace.
    Listener a{"a"};
    ofAddListener(event, &a, &Listener::onEvent);
    ofRemoveListener(event, &a, &Listener::onEvent);
    ofNotifyEvent(event, 1);
    event += Poco::delegate(&a, &Listener::onEvent);
    ofNotifyEvent(event, 2);
    event.clear();
    ofNotifyEvent(event, 3);
    const auto handle = event.add(Poco::delegate(&plainListener));
    ofNotifyEvent(event, 4);
    event.remove(handle);
    ofNotifyEvent(event, 5);
    EXPECT_EQ(calls, (std::vector<std::string>{"a 2", "plain 4"}));
    EXPECT_FALSE(event.mayHaveListeners());
}

TEST_F(EventTest, ListenerAddedDuringARaiseIsFirstCalledByTheNextRaise) {
    Listener adder{"adder", &event}, late{"late"};
    adder.toAdd = &late;
    ofAddListener(event, &adder, &Listener::onEvent);
    ofNotifyEvent(event, 1);
    EXPECT_EQ(calls, (std::vector<std::string>{"adder 1"}));
    ofNotifyEvent(event, 2);
    // late appears once, in the second raise, because adder dropped its toAdd after the first.
    EXPECT_EQ(calls, (std::vector<std::string>{"adder 1", "adder 2", "late 2"}));
}

TEST_F(EventTest, ListenerRemovedDuringARaiseIsNotCalledAgain) {
    // The remover may be about to destroy the removed listener's object, so
    // the raise under way must not call it either.
    Listener remover{"remover", &event}, victim{"victim"};
    remover.toRemove = &victim;
    ofAddListener(event, &remover, &Listener::onEvent);
    // The victim is registered after the remover, so it is still waiting for its turn in the first
    // raise when it is removed.
    ofAddListener(event, &victim, &Listener::onEvent);
    ofNotifyEvent(event, 1);
    ofNotifyEvent(event, 2);
    EXPECT_EQ(calls, (std::vector<std::string>{"remover 1", "remover 2"}));
}

TEST_F(EventTest, ListenerMayRemoveItselfDuringARaise) {
    Listener self{"self", &event}, other{"other"};
    self.toRemove = &self;
    ofAddListener(event, &self, &Listener::onEvent);
    ofAddListener(event, &other, &Listener::onEvent);
    ofNotifyEvent(event, 1);
    ofNotifyEvent(event, 2);
    // Removing the entry being called must not make the raise skip the next one, so other 1 has to
    // be there.
    EXPECT_EQ(calls, (std::vector<std::string>{"self 1", "other 1", "other 2"}));
}

TEST(EventPayloads, VectorAndStringPayloadsReachTheListener) {
    struct Sink {
        std::vector<unsigned char> bytes;
        std::string text;
        void onBytes(const void*, const std::vector<unsigned char>& b) { bytes = b; }
        void onText(const void*, const std::string& t) { text = t; }
    } sink;
    ofEvent<const std::vector<unsigned char>> bytesEvent;
    ofEvent<const std::string> textEvent;
    ofAddListener(bytesEvent, &sink, &Sink::onBytes);
    ofAddListener(textEvent, &sink, &Sink::onText);
    // The zero byte in the middle would cut the payload short if it were handled as a C string.
    const std::vector<unsigned char> bytes{0x6A, 0x00, 0xFF};
    const std::string text = "Hi";
    ofNotifyEvent(bytesEvent, bytes);
    ofNotifyEvent(textEvent, text);
    EXPECT_EQ(sink.bytes, bytes);
    EXPECT_EQ(sink.text, text);
}

// A callable listener is registered for as long as its handle: it runs in
// registration order among the other forms, moving the handle keeps it,
// destroying or resetting the handle removes it, an ignored handle would
// remove it at once.
TEST_F(EventTest, ACallableListenerLivesAsLongAsItsHandle) {
    int n = 0;
    ofAddListener(event, plainListener);
    ofEventListener first =
        ofAddListener(event, [&](const int& p) { calls.push_back("lambda " + std::to_string(p + n)); });
    EXPECT_TRUE(first);
    ofNotifyEvent(event, 1);
    n = 10;
    ofEventListener moved = std::move(first);
    EXPECT_FALSE(first);
    ofNotifyEvent(event, 2);
    {
        ofEventListener second = ofAddListener(event, [&](const int&) { calls.push_back("scoped"); });
        ofNotifyEvent(event, 3);
    }
    ofNotifyEvent(event, 4);
    moved.reset();
    EXPECT_FALSE(moved);
    moved.reset();  // twice is harmless
    ofNotifyEvent(event, 5);
    ofRemoveListener(event, plainListener);
    EXPECT_FALSE(event.mayHaveListeners());
    EXPECT_EQ(calls, (std::vector<std::string>{"plain 1", "lambda 1", "plain 2", "lambda 12", "plain 3",
                                               "lambda 13", "scoped", "plain 4", "lambda 14", "plain 5"}));
}

// Assigning a handle removes the listener it held; a listener may reset
// its own handle during the raise and is not called again.
TEST_F(EventTest, ACallableListenerMayResetItsOwnHandleDuringARaise) {
    ofEventListener self;
    self = ofAddListener(event, [&](const int& p) {
        calls.push_back("once " + std::to_string(p));
        self.reset();
    });
    ofEventListener replaced = ofAddListener(event, [&](const int&) { calls.push_back("replaced"); });
    replaced = ofAddListener(event, [&](const int& p) { calls.push_back("new " + std::to_string(p)); });
    ofNotifyEvent(event, 1);
    ofNotifyEvent(event, 2);
    EXPECT_EQ(calls, (std::vector<std::string>{"once 1", "new 1", "new 2"}));
}

TEST(EventPayloads, CallableListenersTakeVectorAndStringPayloads) {
    ofEvent<const std::vector<unsigned char>> bytesEvent;
    ofEvent<const std::string> textEvent;
    std::vector<unsigned char> bytes;
    std::string text;
    const ofEventListener onBytes =
        ofAddListener(bytesEvent, [&](const std::vector<unsigned char>& b) { bytes = b; });
    const ofEventListener onText = ofAddListener(textEvent, [&](const std::string& t) { text = t; });
    ofNotifyEvent(bytesEvent, std::vector<unsigned char>{0x6A, 0xFF});
    ofNotifyEvent(textEvent, std::string("Hi"));
    EXPECT_EQ(bytes, (std::vector<unsigned char>{0x6A, 0xFF}));
    EXPECT_EQ(text, "Hi");
}

// A listener handle that outlives its event (a member declared before the
// object whose event it listens to): destroying or resetting it then does
// nothing, and touches no freed memory (the sanitizers' build checks).
TEST(EventPayloads, AListenerHandleMayOutliveItsEvent) {
    int heard = 0;
    ofEventListener outlives, reset, moved;
    {
        auto event = std::make_unique<ofEvent<const int>>();
        outlives = ofAddListener(*event, [&](const int&) { ++heard; });
        reset = ofAddListener(*event, [&](const int&) { ++heard; });
        ofNotifyEvent(*event, 1);
        EXPECT_EQ(heard, 2);
        moved = std::move(reset);
    }
    EXPECT_TRUE(outlives);
    outlives.reset();
    EXPECT_FALSE(outlives);
    // `moved` goes with the test's end, the event long gone.
}
