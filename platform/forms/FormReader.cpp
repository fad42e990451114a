/*
 * Turns the parsed tree into a live form in one walk and three closing passes. Each object, taken
 * depth first, is made, stored in the form's member, named and given its properties; references
 * between objects are only collected on the way. After the walk they are resolved, then the
 * members are checked for completeness, then Loaded runs. named_ ties the stages together: it
 * catches duplicates during the walk and is the lookup after it. A misfit throws at once and may
 * leave the form partly filled.
 */
#include "FormReader.h"

#include "Controls.h"
#include "base/Exception.h"

#include <QRect>
#include <QWidget>

#include <map>

namespace {

// Builds one form from its parsed description.
class FormReader {
public:
    FormReader(TComponent& form, const TFormClass& cls, const std::string& source)
        : form_(form), class_(cls), source_(source), reading_{form, cls, source, references_}
    {
    }

    void Load(const TFormObject& root)
    {
        if (root.className != class_.ClassName())
            Fail(root.line, "the description is of " + root.className + ", not of " + class_.ClassName());
        form_.Name = AnsiString(root.name);
        // The form enters the table like its objects, so a reference may name it and a child may
        // not take its name.
        named_[root.name] = {&form_, root.line};
        ReadProperties(form_, root);
        for (const TFormObject& child : root.children)
            ReadObject(child, &form_);

        // Resolved only now because a property may name an object further down the text, as when
        // the form's Menu names a menu among its children.
        for (const TPropertyReader::PendingReference& ref : references_) {
            auto target = named_.find(ref.target);
            if (target == named_.end())
                Fail(ref.line, ref.subject + " refers to '" + ref.target + "', which is not in the description");
            if (!ref.store(target->second.component))
                Fail(ref.line, ref.subject + " refers to " + ref.target + ", which is not a " + ref.className);
        }
        // The other half of the check in ReadObject: there an object must have a member, here a
        // member must have an object. A form that lacks one stops before Loaded.
        for (const TFormClass::Member& member : class_.Members())
            if (!named_.count(member.name))
                Fail(root.line, "member " + member.name + " of " + class_.ClassName() + " (a " +
                                    member.componentClass->Name() + ") is not in the description");

        // In the order made, containers before what they hold, and the form last: its own Loaded
        // reads its controls' geometry and the items of the menu that a reference above has set.
        for (TComponent* component : made_)
            component->Loaded();
        form_.Loaded();
    }

    [[noreturn]] void Fail(int line, const std::string& what) const
    {
        throw EFormError(FormErrorText(source_, line, what));
    }

private:
    struct Named {
        TComponent* component;
        int line;
    };

    void ReadProperties(TComponent& component, const TFormObject& object)
    {
        for (std::size_t i = 0; i < object.properties.size(); ++i) {
            const TFormProperty& property = object.properties[i];
            for (std::size_t j = 0; j < i; ++j)
                if (object.properties[j].name == property.name)
                    Fail(property.line, property.name + " of " + object.name + " is set twice (first on line " +
                                            std::to_string(object.properties[j].line) + ")");
            TPropertyReader reader(reading_, object, property);
            if (!component.ReadProperty(reader))
                Fail(property.line, "unknown property '" + property.name + "' of " + object.name + " (" +
                                        component.ClassName() + ")");
        }
    }

    // Makes the component an object describes, inside container, and reads it.
    void ReadObject(const TFormObject& object, TComponent* container)
    {
        if (auto seen = named_.find(object.name); seen != named_.end())
            Fail(object.line, object.name + " appears twice (first on line " + std::to_string(seen->second.line) + ")");
        TComponent* component = Make(object, container);
        const TFormClass::Member* member = class_.FindMember(object.name);
        if (!member)
            Fail(object.line, "'" + object.name + "' is not a member of " + class_.ClassName());
        if (!member->store(form_, component))
            Fail(object.line, object.name + " is a " + object.className + " here but a " +
                                  member->componentClass->Name() + " in " + class_.ClassName());
        // Named and entered before its properties and children are read: a child's messages use
        // the container's name, and a child that repeats it is caught.
        component->Name = AnsiString(object.name);
        named_[object.name] = {component, object.line};
        made_.push_back(component);
        ReadProperties(*component, object);
        if (auto* control = dynamic_cast<TControl*>(component))
            CheckExtent(object, control->Widget()->geometry());
        for (const TFormObject& child : object.children)
            ReadObject(child, component);
    }

    // A control's right and bottom edges, once all its properties are read.
    void CheckExtent(const TFormObject& object, const QRect& r)
    {
        const auto check = [&](int edge, const char* way, const char* place, int at, const char* size, int extent) {
            if (edge > MaxFormPixels)
                Fail(object.line, object.name + " reaches " + std::to_string(edge) + " pixels " + way + " (" + place +
                                      " " + std::to_string(at) + " + " + size + " " + std::to_string(extent) +
                                      "), more than the " + std::to_string(MaxFormPixels) + " a form may have");
        };
        // Left plus width, not QRect::right(), which is one less: Left 10 and Width 20 give 30
        // here but 29 there. An edge equal to MaxFormPixels passes.
        check(r.left() + r.width(), "across", "Left", r.left(), "Width", r.width());
        check(r.top() + r.height(), "down", "Top", r.top(), "Height", r.height());
    }

    // Makes the component of the object's class, registered by the class (ComponentClass.h),
    // where the class lets it stand.
    TComponent* Make(const TFormObject& object, TComponent* container)
    {
        const TComponentClass* cls = TComponentClass::Find(object.className);
        if (!cls)
            Fail(object.line, "unknown class '" + object.className + "' for " + object.name);
        // A null result means that the class may not stand in this container; Place() words where
        // it may.
        TComponent* component = cls->Make(form_, *container);
        if (!component)
            Fail(object.line, object.name + ": a " + object.className + " " + cls->Place() + ", not inside " +
                                  container->Name.c_str());
        return component;
    }

    TComponent& form_;
    const TFormClass& class_;
    const std::string& source_;
    std::map<std::string, Named> named_;
    std::vector<TComponent*> made_;
    std::vector<TPropertyReader::PendingReference> references_;
    // Must stay declared below references_: members are initialised in declaration order, and this
    // one is built from that list.
    const TPropertyReader::Reading reading_;
};

}  // namespace

void ReadFormDescription(TComponent& form, const TFormClass& cls, std::string_view text, const std::string& source)
{
    // The parse finishes before Load starts, so a syntax error anywhere in the text throws before
    // the form's properties are touched.
    FormReader(form, cls, source).Load(ParseFormText(text, source));
}
