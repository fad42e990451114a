/*
 * Keeps a form class's tables of members and handlers and finds an entry by name with a linear,
 * case-sensitive search that gives null for a name the table lacks.
 */
#include "FormClass.h"

#include <utility>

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
