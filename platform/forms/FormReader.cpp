#include "FormReader.h"

#include "Controls.h"
#include "Exception.h"
#include "Forms.h"

#include <QRect>
#include <QWidget>

#include <algorithm>
#include <cctype>
#include <map>

TFormClass::TFormClass(std::string className, std::vector<Member> members, std::vector<Handler> handlers)
    : className_(std::move(className)), members_(std::move(members)), handlers_(std::move(handlers))
{
}

const TFormClass::Member* TFormClass::FindMember(const std::string& name) const
{
    for (const Member& m : members_)
        if (m.name == name)
            return &m;
    return nullptr;
}

const TFormClass::Handler* TFormClass::FindHandler(const std::string& name) const
{
    for (const Handler& h : handlers_)
        if (h.name == name)
            return &h;
    return nullptr;
}

// Builds one form from its parsed description.
class FormLoader {
public:
    FormLoader(TCustomForm& form, const TFormClass& cls, const std::string& source)
        : form_(form), class_(cls), source_(source)
    {
    }

    void Load(const TFormObject& root)
    {
        if (root.className != class_.ClassName())
            Fail(root.line, "the description is of " + root.className + ", not of " + class_.ClassName());
        form_.Name = AnsiString(root.name);
        named_[root.name] = {&form_, root.line};
        ReadProperties(form_, root);
        for (const TFormObject& child : root.children)
            ReadObject(child, &form_);

        for (const Reference& ref : references_) {
            auto target = named_.find(ref.target);
            if (target == named_.end())
                Fail(ref.line, ref.subject + " refers to '" + ref.target + "', which is not in the description");
            if (!ref.store(target->second.component))
                Fail(ref.line, ref.subject + " refers to " + ref.target + ", which is not a " + ref.className);
        }
        for (const TFormClass::Member& member : class_.Members())
            if (!named_.count(member.name))
                Fail(root.line, "member " + member.name + " of " + class_.ClassName() + " (a " +
                                    member.componentClass->Name() + ") is not in the description");

        for (TComponent* component : made_)
            component->Loaded();
        form_.Loaded();
    }

    [[noreturn]] void Fail(int line, const std::string& what) const
    {
        throw EFormError(FormErrorText(source_, line, what));
    }

private:
    friend class TFormReader;

    struct Named {
        TComponent* component;
        int line;
    };
    struct Reference {
        int line;
        std::string subject;  // "Menu of Form1"
        std::string target;
        const char* className;
        std::function<bool(TComponent*)> store;
    };

    void ReadProperties(TComponent& component, const TFormObject& object)
    {
        for (std::size_t i = 0; i < object.properties.size(); ++i) {
            const TFormProperty& property = object.properties[i];
            for (std::size_t j = 0; j < i; ++j)
                if (object.properties[j].name == property.name)
                    Fail(property.line, property.name + " of " + object.name + " is set twice (first on line " +
                                            std::to_string(object.properties[j].line) + ")");
            TFormReader reader(*this, object, property);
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
            Fail(object.line, object.name + " is a " + object.className + " here but a " + member->componentClass->Name() +
                                  " in " + class_.ClassName());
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
        TComponent* component = cls->Make(form_, *container);
        if (!component)
            Fail(object.line, object.name + ": a " + object.className + " " + cls->Place() + ", not inside " +
                                  container->Name.c_str());
        return component;
    }

    TCustomForm& form_;
    const TFormClass& class_;
    const std::string& source_;
    std::map<std::string, Named> named_;
    std::vector<TComponent*> made_;
    std::vector<Reference> references_;
};

// ---- TFormReader

std::string TFormReader::Subject() const
{
    return property_->name + " of " + object_.name;
}

void TFormReader::Fail(const std::string& what) const
{
    loader_.Fail(property_->line, what);
}

const TFormValue& TFormReader::Value(TFormValue::Kind kind, const char* expected) const
{
    if (property_->value.kind != kind)
        Fail(Subject() + " takes " + expected);
    return property_->value;
}

int TFormReader::Integer(int minimum, int maximum) const
{
    const long long value = Value(TFormValue::Kind::Integer, "a number").integer;
    if (value < minimum || value > maximum)
        Fail(Subject() + " must be between " + std::to_string(minimum) + " and " + std::to_string(maximum) +
             ", not " + std::to_string(value));
    return static_cast<int>(value);
}

namespace {

bool SameWord(const std::string& a, const char* b)
{
    return std::equal(a.begin(), a.end(), b, b + std::char_traits<char>::length(b), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

}  // namespace

bool TFormReader::Boolean() const
{
    return Choice({"False", "True"}) == 1;
}

int TFormReader::Choice(std::initializer_list<const char*> allowed) const
{
    const std::string& word = Value(TFormValue::Kind::Identifier, "a name").text;
    int index = 0;
    for (const char* candidate : allowed) {
        if (SameWord(word, candidate))
            return index;
        ++index;
    }
    Fail("unknown value '" + word + "' for " + Subject());
}

std::vector<std::string> TFormReader::Set(std::initializer_list<const char*> allowed) const
{
    const std::vector<std::string>& items = Value(TFormValue::Kind::Set, "a [set]").items;
    for (const std::string& item : items)
        if (std::none_of(allowed.begin(), allowed.end(), [&](const char* a) { return SameWord(item, a); }))
            Fail("unknown value '" + item + "' in " + Subject());
    return items;
}

AnsiString TFormReader::String() const
{
    return AnsiString(Value(TFormValue::Kind::String, "a 'string'").text);
}

const TFormClass::Handler& TFormReader::FindHandler() const
{
    const std::string& name = Value(TFormValue::Kind::Identifier, "the name of a handler").text;
    const TFormClass::Handler* handler = loader_.class_.FindHandler(name);
    if (!handler)
        Fail("unknown handler '" + name + "' for " + Subject() + ": " + loader_.class_.ClassName() +
             " has no such handler");
    return *handler;
}

TNotifyEvent TFormReader::NotifyEvent() const
{
    const TFormClass::Handler& handler = FindHandler();
    if (!handler.notify)
        Fail("handler '" + handler.name + "' does not fit " + Subject() + " (it takes Sender only)");
    return handler.notify(loader_.form_);
}

TCloseQueryEvent TFormReader::CloseQueryEvent() const
{
    const TFormClass::Handler& handler = FindHandler();
    if (!handler.closeQuery)
        Fail("handler '" + handler.name + "' does not fit " + Subject() + " (it takes Sender and CanClose)");
    return handler.closeQuery(loader_.form_);
}

void TFormReader::AddReference(const char* className, std::function<bool(TComponent*)> store) const
{
    const std::string& target = Value(TFormValue::Kind::Identifier, "the name of an object").text;
    loader_.references_.push_back({property_->line, Subject(), target, className, std::move(store)});
}

void ReadFormDescription(TCustomForm& form, const TFormClass& cls, std::string_view text, const std::string& source)
{
    FormLoader(form, cls, source).Load(ParseFormText(text, source));
}
