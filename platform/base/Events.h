#pragma once
// Event handlers: a method of some object (usually the form), or any callable, to be called
// with the object that raised the event. An empty handler is not called. Handlers are set
// and called on the UI thread.

#include <functional>
#include <utility>

class TObject;

template <class... Args>
class TEvent {
public:
    TEvent() = default;
    template <class C>
    TEvent(C* object, void (C::*method)(Args...))
        : call_([object, method](Args... args) { (object->*method)(std::forward<Args>(args)...); })
    {
    }
    template <class F, class = std::enable_if_t<std::is_invocable_v<F&, Args...>>>
    explicit TEvent(F call) : call_(std::move(call))
    {
    }

    explicit operator bool() const { return static_cast<bool>(call_); }
    void operator()(Args... args) const { call_(std::forward<Args>(args)...); }

private:
    std::function<void(Args...)> call_;
};

// OnClick, OnTerminate: "this happened to Sender".
using TNotifyEvent = TEvent<TObject*>;
// OnCloseQuery: CanClose enters true; a handler sets it to false to keep the form open.
using TCloseQueryEvent = TEvent<TObject*, bool&>;
