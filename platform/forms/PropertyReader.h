#pragma once
// TPropertyReader: what a component sees while it reads one of its properties from its form
// description (TComponent::ReadProperty). The value accessors check the value's kind and range
// and throw EFormError naming the line, the property and the object. The form reader
// (FormReader.h) makes one for each property. UI thread only.

#include "FormClass.h"
#include "FormText.h"
#include "base/Events.h"

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

class AnsiString;
class TComponent;

// The places, sizes and resolutions a description may give, and why these:
// docs/how-it-works.md (Bad form descriptions).
constexpr int MaxFormPixels = 8192;
constexpr int MinPixelsPerInch = 96;
constexpr int MaxPixelsPerInch = 480;

class TPropertyReader {
public:
    // A reference to another object of the description, resolved by the form reader once all
    // of them exist.
    struct PendingReference {
        int line;
        std::string subject;  // "Menu of Form1"
        std::string target;
        const char* className;
        std::function<bool(TComponent*)> store;  // false if the target is not of className
    };
    // What the form reader lends each property's reader: the form being read, its class, the
    // description's name for messages, and where the references wait.
    struct Reading {
        TComponent& form;
        const TFormClass& formClass;
        const std::string& source;
        std::vector<PendingReference>& references;
    };

    TPropertyReader(const Reading& reading, const TFormObject& object, const TFormProperty& property)
        : reading_(reading), object_(object), property_(property)
    {
    }

    const std::string& Property() const { return property_.name; }

    int Integer(int minimum = -32768, int maximum = 32767) const;
    // A Left or Top, a Width or Height, within the bounds above.
    int Position() const { return Integer(-MaxFormPixels, MaxFormPixels); }
    int Size() const { return Integer(0, MaxFormPixels); }
    bool Boolean() const;
    AnsiString String() const;
    std::vector<std::string> Set(std::initializer_list<const char*> allowed) const;
    // One of the identifiers allowed; returns its index.
    int Choice(std::initializer_list<const char*> allowed) const;
    TNotifyEvent NotifyEvent() const;
    TCloseQueryEvent CloseQueryEvent() const;
    // Another object of the description, by name, once all of them exist; C is its class.
    template <class C>
    void Reference(std::function<void(C*)> store) const
    {
        AddReference(C::Class.Name(), [store](TComponent* c) {
            C* typed = dynamic_cast<C*>(c);
            if (typed)
                store(typed);
            return typed != nullptr;
        });
    }

    [[noreturn]] void Fail(const std::string& what) const;

private:
    const TFormValue& Value(TFormValue::Kind kind, const char* expected) const;
    const TFormClass::Handler& FindHandler() const;
    void AddReference(const char* className, std::function<bool(TComponent*)> store) const;
    std::string Subject() const;

    const Reading& reading_;
    const TFormObject& object_;
    const TFormProperty& property_;
};
