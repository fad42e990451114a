#pragma once
// TComponentClass: a class of component that a form description may name, and how the form
// reader makes one. Each such class has one, its static member Class, which the source that
// defines the class makes at start-up and which registers itself there; the reader finds it by
// the name the description gives (Find), and knows no class itself. A form class that has a
// member of the class names that Class in its bindings (FormReader.h), and so links the source
// with the registration into every program that can load such a form, from a static library
// too. Registered before main; read-only from then on, on any thread.

#include <string>

class TComponent;

class TComponentClass {
public:
    // Makes a component of the class, owned by form, inside container (the form itself, or
    // another component of the description); nullptr if such a component may not stand there.
    using Maker = TComponent* (*)(TComponent& form, TComponent& container);

    // place: where its components may stand, as a message says it ("belongs on the form").
    TComponentClass(const char* name, const char* place, Maker maker);
    TComponentClass(const TComponentClass&) = delete;
    TComponentClass& operator=(const TComponentClass&) = delete;

    const char* Name() const { return name_; }
    const char* Place() const { return place_; }
    TComponent* Make(TComponent& form, TComponent& container) const { return maker_(form, container); }

    // The registered class of that name, or nullptr.
    static const TComponentClass* Find(const std::string& name);

private:
    const char* const name_;
    const char* const place_;
    const Maker maker_;
};

// The place and maker of a class whose components stand on the form itself: new C(&form).
inline constexpr const char* OnTheForm = "belongs on the form";
template <class C>
TComponent* MakeOnTheForm(TComponent& form, TComponent& container)
{
    return &container == &form ? new C(&form) : nullptr;
}
