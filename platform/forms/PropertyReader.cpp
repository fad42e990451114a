#include "PropertyReader.h"

#include "base/AnsiString.h"
#include "base/Exception.h"

#include <algorithm>

std::string TPropertyReader::Subject() const
{
    return property_.name + " of " + object_.name;
}

void TPropertyReader::Fail(const std::string& what) const
{
    throw EFormError(FormErrorText(reading_.source, property_.line, what));
}

const TFormValue& TPropertyReader::Value(TFormValue::Kind kind, const char* expected) const
{
    if (property_.value.kind != kind)
        Fail(Subject() + " takes " + expected);
    return property_.value;
}

int TPropertyReader::Integer(int minimum, int maximum) const
{
    const long long value = Value(TFormValue::Kind::Integer, "a number").integer;
    if (value < minimum || value > maximum)
        Fail(Subject() + " must be between " + std::to_string(minimum) + " and " + std::to_string(maximum) +
             ", not " + std::to_string(value));
    return static_cast<int>(value);
}

bool TPropertyReader::Boolean() const
{
    return Choice({"False", "True"}) == 1;
}

int TPropertyReader::Choice(std::initializer_list<const char*> allowed) const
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

std::vector<std::string> TPropertyReader::Set(std::initializer_list<const char*> allowed) const
{
    const std::vector<std::string>& items = Value(TFormValue::Kind::Set, "a [set]").items;
    for (const std::string& item : items)
        if (std::none_of(allowed.begin(), allowed.end(), [&](const char* a) { return SameWord(item, a); }))
            Fail("unknown value '" + item + "' in " + Subject());
    return items;
}

AnsiString TPropertyReader::String() const
{
    return AnsiString(Value(TFormValue::Kind::String, "a 'string'").text);
}

const TFormClass::Handler& TPropertyReader::FindHandler() const
{
    const std::string& name = Value(TFormValue::Kind::Identifier, "the name of a handler").text;
    const TFormClass::Handler* handler = reading_.formClass.FindHandler(name);
    if (!handler)
        Fail("unknown handler '" + name + "' for " + Subject() + ": " + reading_.formClass.ClassName() +
             " has no such handler");
    return *handler;
}

TNotifyEvent TPropertyReader::NotifyEvent() const
{
    const TFormClass::Handler& handler = FindHandler();
    if (!handler.notify)
        Fail("handler '" + handler.name + "' does not fit " + Subject() + " (it takes Sender only)");
    return handler.notify(reading_.form);
}

TCloseQueryEvent TPropertyReader::CloseQueryEvent() const
{
    const TFormClass::Handler& handler = FindHandler();
    if (!handler.closeQuery)
        Fail("handler '" + handler.name + "' does not fit " + Subject() + " (it takes Sender and CanClose)");
    return handler.closeQuery(reading_.form);
}

void TPropertyReader::AddReference(const char* className, std::function<bool(TComponent*)> store) const
{
    const std::string& target = Value(TFormValue::Kind::Identifier, "the name of an object").text;
    reading_.references.push_back({property_.line, Subject(), target, className, std::move(store)});
}
