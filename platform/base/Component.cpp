/*
 * Keeps an owner's list and its components' lifetimes in step, whichever of them is destroyed
 * first.
 */
#include "Component.h"

#include <algorithm>

TComponent::TComponent(TComponent* AOwner) : owner_(AOwner)
{
    if (owner_)
        owner_->components_.push_back(this);
}

TComponent::~TComponent()
{
    DestroyComponents();
    if (owner_) {
        auto& siblings = owner_->components_;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    }
}

void TComponent::DestroyComponents()
{
    // The last entry is fetched afresh each turn, because every delete changes the list and would
    // invalidate an iterator.
    while (!components_.empty())
        delete components_.back();  // its destructor takes it off the list
}

bool TComponent::ReadProperty(TPropertyReader&)
{
    return false;
}
