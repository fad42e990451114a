#pragma once
// Properties: members that read and write like fields but call their owner's getter and
// setter, so that "Button1->Enabled = false" and "if (Thread->Suspended)" read as they do in
// the class library this layer stands in for. A property is part of its owner and cannot be
// copied; which threads may use it is the owner's rule, stated with the owner.

template <class Owner, class T, auto Get, auto Set>
class TProperty {
public:
    explicit TProperty(Owner* owner) : owner_(owner) {}
    TProperty(const TProperty&) = delete;
    TProperty& operator=(const TProperty&) = delete;

    operator T() const { return (owner_->*Get)(); }
    TProperty& operator=(const T& value)
    {
        (owner_->*Set)(value);
        return *this;
    }

private:
    Owner* const owner_;
};

template <class Owner, class T, auto Get>
class TReadOnlyProperty {
public:
    explicit TReadOnlyProperty(const Owner* owner) : owner_(owner) {}
    TReadOnlyProperty(const TReadOnlyProperty&) = delete;
    TReadOnlyProperty& operator=(const TReadOnlyProperty&) = delete;

    operator T() const { return (owner_->*Get)(); }

private:
    const Owner* const owner_;
};
