#pragma once
// Reading a form description into a form: a form class says in TFormBindings what its
// description may name, and TCustomForm::ReadForm makes, stores and loads each object. What
// does not fit raises EFormError, naming the line and the name (docs/how-it-works.md, Bad
// form descriptions). UI thread only.

#include "ComponentClass.h"
#include "Events.h"
#include "FormText.h"

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

class AnsiString;
class TComponent;
class TCustomForm;

// The places, sizes and resolutions a description may give, and why these:
// docs/how-it-works.md (Bad form descriptions).
constexpr int MaxFormPixels = 8192;
constexpr int MinPixelsPerInch = 96;
constexpr int MaxPixelsPerInch = 480;

class TFormClass {
public:
    struct Member {
        std::string name;
        const TComponentClass* componentClass;  // of the member's type
        // Stores the component in the form's member; false if it is not of the member's type.
        std::function<bool(TCustomForm&, TComponent*)> store;
    };
    struct Handler {
        std::string name;
        std::function<TNotifyEvent(TCustomForm&)> notify;          // set for a TNotifyEvent shape
        std::function<TCloseQueryEvent(TCustomForm&)> closeQuery;  // set for a TCloseQueryEvent shape
    };

    const std::string& ClassName() const { return className_; }
    const Member* FindMember(const std::string& name) const;
    const Handler* FindHandler(const std::string& name) const;
    const std::vector<Member>& Members() const { return members_; }

protected:
    TFormClass(std::string className, std::vector<Member> members, std::vector<Handler> handlers);

private:
    std::string className_;
    std::vector<Member> members_;
    std::vector<Handler> handlers_;
};

// The table a form class F writes, e.g.
//   const TFormBindings<TForm1> Bindings("TForm1",
//       {{"Button1", &TForm1::Button1}, ...},
//       {{"Button1Click", &TForm1::Button1Click}, ...});
template <class F>
class TFormBindings : public TFormClass {
public:
    struct MemberOf : Member {
        template <class C>
        MemberOf(const char* name, C* F::*member)
            : Member{name, &C::Class, [member](TCustomForm& form, TComponent* component) {
                         C* typed = dynamic_cast<C*>(component);
                         if (typed)
                             static_cast<F&>(form).*member = typed;
                         return typed != nullptr;
                     }}
        {
        }
    };
    struct HandlerOf : Handler {
        HandlerOf(const char* name, void (F::*method)(TObject*))
            : Handler{name, [method](TCustomForm& form) { return TNotifyEvent(&static_cast<F&>(form), method); }, {}}
        {
        }
        HandlerOf(const char* name, void (F::*method)(TObject*, bool&))
            : Handler{name, {}, [method](TCustomForm& form) { return TCloseQueryEvent(&static_cast<F&>(form), method); }}
        {
        }
    };

    TFormBindings(const char* className, std::initializer_list<MemberOf> members,
                  std::initializer_list<HandlerOf> handlers)
        : TFormClass(className, {members.begin(), members.end()}, {handlers.begin(), handlers.end()})
    {
    }
};

// What a component sees while it reads one of its properties. The value accessors check the
// value's kind and range and throw EFormError naming the line, the property and the object.
class TFormReader {
public:
    const std::string& Property() const { return property_->name; }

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
    friend class FormLoader;
    TFormReader(class FormLoader& loader, const TFormObject& object, const TFormProperty& property)
        : loader_(loader), object_(object), property_(&property)
    {
    }
    const TFormValue& Value(TFormValue::Kind kind, const char* expected) const;
    const TFormClass::Handler& FindHandler() const;
    void AddReference(const char* className, std::function<bool(TComponent*)> store) const;
    std::string Subject() const;

    class FormLoader& loader_;
    const TFormObject& object_;
    const TFormProperty* property_;
};

// Reads text into form, with cls naming what it may contain. source names the description in
// messages.
void ReadFormDescription(TCustomForm& form, const TFormClass& cls, std::string_view text,
                         const std::string& source);
