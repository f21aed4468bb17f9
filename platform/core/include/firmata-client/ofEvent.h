#pragma once
// ofEvent<T>: a typed event with a list of listeners, on Poco's FIFOEvent.
//
// A listener has the form
//
//     void listener(const void* sender, T& payload)
//
// as a member function of an object or as a plain function, or is any
// callable that takes the payload alone, a capturing lambda for instance:
//
//     ofEventListener l = ofAddListener(board.analogPinChangedEvent,
//                                       [&](const int& input) { ... });
//
// which stays registered for as long as the handle it returns (below). With a const
// payload type, as every event of this system uses (ofEvent<const int>,
// ofEvent<const std::vector<unsigned char>>, ofEvent<const std::string>),
// listeners receive the payload by const reference: the raiser's object
// itself, not a copy.
//
// Raising an event (ofNotifyEvent) calls every listener registered on it,
// one after the other in the order of registration, synchronously on the
// raising thread, before the raise returns. An event with no listeners does
// nothing.
//
// Changes during a raise: the event copies its listener list under its own
// lock at the start of each raise and calls the copy with the lock released,
// so a listener may add or remove listeners (itself included) without
// deadlock.
//   - A listener added during a raise is first called by the next raise.
//   - A listener removed during a raise is not called again, not even later
//     in the raise under way: removal disables the listener's entry, which
//     the copy shares. A caller that removes a listener and then destroys its
//     object can rely on that object not being called any more.
//
// Registering the same listener twice makes it be called twice; removing it
// takes away one registration. Removing a listener that is not registered
// does nothing. Listeners that throw end the raise and the exception reaches
// the raiser (the program's own listeners throw nothing).
//
// Raising an event that nobody listens to costs one load: the event keeps a
// flag that says whether its list may hold a listener, so the parser, which
// raises an event for every changed reading, takes no lock when nobody
// listens. The flag is kept by the registration operations of ofEvent
// itself (ofAddListener, ofRemoveListener, or +=, -=, add, remove and clear
// on the ofEvent): listeners must be registered through the ofEvent, not
// through a reference to its Poco base.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <type_traits>
#include <utility>

#include <Poco/Delegate.h>
#include <Poco/FIFOEvent.h>
#include <Poco/FunctionDelegate.h>

template <typename T>
class ofEvent : public Poco::FIFOEvent<T> {
    using Base = Poco::FIFOEvent<T>;

public:
    // The payload type as listeners see it, without its reference.
    using Payload = T;
    using Delegate = Poco::AbstractDelegate<T>;

    void operator+=(const Delegate& listener) { change([&] { Base::operator+=(listener); }); }
    void operator-=(const Delegate& listener) { change([&] { Base::operator-=(listener); }); }
    typename Base::DelegateHandle add(const Delegate& listener) {
        typename Base::DelegateHandle handle{};
        change([&] { handle = Base::add(listener); });
        return handle;
    }
    void remove(typename Base::DelegateHandle handle) { change([&] { Base::remove(handle); }); }
    void clear() { change([&] { Base::clear(); }); }

    // False only when no listener is registered. Lock-free: a raise that
    // races a registration on another thread may miss the new listener,
    // exactly as it would if it had taken its copy of the list first.
    bool mayHaveListeners() const { return listening_.load(std::memory_order_acquire); }

    // Expires when the event is destroyed: a listener handle looks here
    // before it removes its listener.
    std::weak_ptr<ofEvent*> lifetime() const { return self_; }

private:
    // Applies one change to the list and sets the flag from the result.
    // Changes are serialised among themselves so that the flag always
    // describes the list as the last change left it.
    template <typename Change>
    void change(Change apply) {
        std::lock_guard<std::mutex> lock(changing_);
        apply();
        listening_.store(!Base::empty(), std::memory_order_release);
    }

    std::mutex changing_;
    std::atomic<bool> listening_{false};
    // Owned by the event alone, so it dies with it; never copied or moved
    // with the event (which is neither copyable nor movable).
    const std::shared_ptr<ofEvent*> self_ = std::make_shared<ofEvent*>(this);
};

// ofEventListener: the registration of a callable (ofAddListener below).
// Destroying the handle, or reset(), removes the listener; moving it moves
// the registration. A default-constructed or reset handle holds none. A
// handle may outlive its event (a member declared before the client it
// listens to): once the event is gone there is nothing to remove, and
// destroying or resetting the handle does nothing. (The event and the
// handle on one thread, or the program's own order between them: an event
// being destroyed on one thread while a handle is reset on another is
// not guarded.)
class ofEventListener {
public:
    ofEventListener() = default;
    explicit ofEventListener(std::function<void()> remove) : remove_(std::move(remove)) {}
    ~ofEventListener() { reset(); }
    ofEventListener(ofEventListener&& other) noexcept : remove_(std::move(other.remove_)) {
        other.remove_ = nullptr;
    }
    ofEventListener& operator=(ofEventListener&& other) noexcept {
        if (this != &other) {
            reset();
            remove_ = std::move(other.remove_);
            other.remove_ = nullptr;
        }
        return *this;
    }
    ofEventListener(const ofEventListener&) = delete;
    ofEventListener& operator=(const ofEventListener&) = delete;

    // Removes the listener now (also from within its own call: it is not
    // called again); then the handle holds none.
    void reset() {
        std::function<void()> remove = std::move(remove_);
        remove_ = nullptr;
        if (remove) remove();
    }
    // Whether the handle still holds a registration.
    explicit operator bool() const { return bool(remove_); }

private:
    std::function<void()> remove_;
};

// The delegate of a callable listener. Identity is the registration itself:
// it is removed through its handle, never by comparing callables. Disabling
// only clears a flag, so a listener that removes itself while it runs is
// not destroyed under its own feet; the lock (recursive, for that same
// case) makes a removal on another thread wait for a call under way.
template <typename T, typename Callable>
class ofCallableDelegate : public Poco::AbstractDelegate<T> {
public:
    explicit ofCallableDelegate(Callable callable) : callable_(std::move(callable)) {}
    ofCallableDelegate(const ofCallableDelegate& other)
        : Poco::AbstractDelegate<T>(other), callable_(other.callable_), enabled_(other.enabled_) {}

    bool notify(const void*, T& payload) override {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        if (!enabled_) return false;
        callable_(payload);
        return true;
    }
    bool equals(const Poco::AbstractDelegate<T>& other) const override { return other.unwrap() == this; }
    Poco::AbstractDelegate<T>* clone() const override { return new ofCallableDelegate(*this); }
    void disable() override {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        enabled_ = false;
    }

private:
    Callable callable_;
    bool enabled_ = true;
    std::recursive_mutex mutex_;
};

// Registers `callable`, any callable that takes the payload by const
// reference (void(const Payload&)), on `event`. The listener stays
// registered while the returned handle holds it: a result dropped at once
// removes it at once, hence [[nodiscard]].
template <typename T, typename Callable,
          typename = std::enable_if_t<std::is_invocable_v<std::decay_t<Callable>&, const std::remove_const_t<T>&>>>
[[nodiscard]] ofEventListener ofAddListener(ofEvent<T>& event, Callable&& callable) {
    const auto handle = event.add(ofCallableDelegate<T, std::decay_t<Callable>>(std::forward<Callable>(callable)));
    // The event may be gone by the time the handle lets go.
    return ofEventListener([lifetime = event.lifetime(), handle] {
        if (const std::shared_ptr<ofEvent<T>*> alive = lifetime.lock()) (*alive)->remove(handle);
    });
}

// Registers `method` of `listener` on `event`.
template <typename T, typename Listener>
void ofAddListener(ofEvent<T>& event, Listener* listener,
                   void (Listener::*method)(const void* sender, T& payload)) {
    event += Poco::delegate(listener, method);
}

// Registers the plain function `function` on `event`.
template <typename T>
void ofAddListener(ofEvent<T>& event, void (*function)(const void* sender, T& payload)) {
    event += Poco::delegate(function);
}

// Removes one registration of `method` of `listener` from `event`.
template <typename T, typename Listener>
void ofRemoveListener(ofEvent<T>& event, Listener* listener,
                      void (Listener::*method)(const void* sender, T& payload)) {
    event -= Poco::delegate(listener, method);
}

// Removes one registration of the plain function `function` from `event`.
template <typename T>
void ofRemoveListener(ofEvent<T>& event, void (*function)(const void* sender, T& payload)) {
    event -= Poco::delegate(function);
}

// Raises `event`: every listener gets `sender` and `payload` (see above).
// The payload's type is taken from the event alone, so a plain int lvalue or
// a temporary serves for an ofEvent<const int>.
template <typename T>
void ofNotifyEvent(ofEvent<T>& event, typename ofEvent<T>::Payload& payload,
                   const void* sender = nullptr) {
    // Raising copies the listener list (an allocation); with no listeners
    // there is nothing to copy or call, and the parser raises events for
    // every changed pin whether or not anyone listens.
    if (!event.mayHaveListeners()) return;
    event.notify(sender, payload);
}
