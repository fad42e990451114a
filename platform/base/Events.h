#pragma once
// Event handlers: a method of some object (usually the form), or any callable, to be called
// with the object that raised the event. An empty handler is not called. Handlers are set
// and called on the UI thread. One bound by a form description knows the name it was bound by
// (Button1Click), which the trace shows.

#include <functional>
#include <string>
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

    // The handler's name, if it was bound by one; else empty.
    const std::string& Name() const { return name_; }
    TEvent& Named(std::string name)
    {
        name_ = std::move(name);
        return *this;
    }

private:
    std::function<void(Args...)> call_;
    std::string name_;
};

// OnClick, OnTerminate: "this happened to Sender".
using TNotifyEvent = TEvent<TObject*>;
// OnCloseQuery: CanClose enters true; a handler sets it to false to keep the form open.
using TCloseQueryEvent = TEvent<TObject*, bool&>;
