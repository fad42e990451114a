#pragma once
// TWeak: a weak reference, for an object that may be destroyed while others still refer to
// it (a worker that disposes of itself); it reads empty from the moment the object's
// destruction has finished. UI thread only, as are the objects referred to this way.

#include <memory>

class TWeakable {
public:
    TWeakable() = default;
    TWeakable(const TWeakable&) = delete;
    TWeakable& operator=(const TWeakable&) = delete;

protected:
    ~TWeakable()
    {
        if (link_)
            *link_ = nullptr;
    }

private:
    template <class T>
    friend class TWeak;

    const std::shared_ptr<TWeakable*>& Link()
    {
        if (!link_)
            link_ = std::make_shared<TWeakable*>(this);
        return link_;
    }

    std::shared_ptr<TWeakable*> link_;  // shared with every TWeak to this object
};

template <class T>
class TWeak {
public:
    TWeak() = default;
    TWeak(T* object) { *this = object; }
    TWeak& operator=(T* object)
    {
        link_ = object ? object->Link() : nullptr;
        return *this;
    }

    T* get() const { return link_ && *link_ ? static_cast<T*>(*link_) : nullptr; }
    operator T*() const { return get(); }
    T* operator->() const { return get(); }

private:
    std::shared_ptr<TWeakable*> link_;
};
