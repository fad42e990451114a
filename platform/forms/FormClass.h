#pragma once
// TFormClass: what a form class says its description may name: its own class name, the
// members that the description's objects are stored in and the handlers that their events are
// bound to. A form class F writes it as a TFormBindings<F> and hands it to ReadForm (Forms.h).
// Made once, before the first form of the class; read-only after that.

#include "ComponentClass.h"
#include "base/Events.h"

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

class TComponent;

class TFormClass {
public:
    struct Member {
        std::string name;
        const TComponentClass* componentClass;  // of the member's type
        // Stores the component in the form's member; false if it is not of the member's type.
        std::function<bool(TComponent& form, TComponent*)> store;
    };
    struct Handler {
        std::string name;
        std::function<TNotifyEvent(TComponent& form)> notify;          // set for a TNotifyEvent shape
        std::function<TCloseQueryEvent(TComponent& form)> closeQuery;  // set for a TCloseQueryEvent shape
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
// A member's class is named by its Class (ComponentClass.h).
template <class F>
class TFormBindings : public TFormClass {
public:
    struct MemberOf : Member {
        template <class C>
        MemberOf(const char* name, C* F::*member)
            : Member{name, &C::Class, [member](TComponent& form, TComponent* component) {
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
            : Handler{name, [method, name](TComponent& form) { return TNotifyEvent(&static_cast<F&>(form), method).Named(name); }, {}}
        {
        }
        HandlerOf(const char* name, void (F::*method)(TObject*, bool&))
            : Handler{name, {}, [method, name](TComponent& form) {
                          return TCloseQueryEvent(&static_cast<F&>(form), method).Named(name);
                      }}
        {
        }
    };

    TFormBindings(const char* className, std::initializer_list<MemberOf> members,
                  std::initializer_list<HandlerOf> handlers)
        : TFormClass(className, {members.begin(), members.end()}, {handlers.begin(), handlers.end()})
    {
    }
};
