#include "ComponentClass.h"

#include <vector>

namespace {

// Made on first use, so that a class may register itself from any source's start-up.
std::vector<const TComponentClass*>& Registered()
{
    static std::vector<const TComponentClass*> classes;
    return classes;
}

}  // namespace

TComponentClass::TComponentClass(const char* name, const char* place, Maker maker)
    : name_(name), place_(place), maker_(maker)
{
    Registered().push_back(this);
}

const TComponentClass* TComponentClass::Find(const std::string& name)
{
    for (const TComponentClass* c : Registered())
        if (c->Name() == name)
            return c;
    return nullptr;
}
