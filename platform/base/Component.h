#pragma once
// TObject: the root of the layer's classes; any of them can be referred to weakly (TWeak).
// TComponent: a named part of the program with an owner, which destroys the components it
// owns when it is destroyed, the newest first. UI thread, unless a class says otherwise.

#include "AnsiString.h"
#include "Weak.h"

#include <vector>

class TPropertyReader;

class TObject : public TWeakable {
public:
    virtual ~TObject() = default;
};

class TComponent : public TObject {
public:
    // Owned by AOwner, if any; one destroyed before its owner leaves the owner's list.
    explicit TComponent(TComponent* AOwner);
    ~TComponent() override;

    TComponent* Owner() const { return owner_; }
    const std::vector<TComponent*>& Components() const { return components_; }
    virtual const char* ClassName() const { return "TComponent"; }

    AnsiString Name;

    // Form loading. ReadProperty takes the property the reader stands on and returns false if
    // this class has no property of that name; Loaded runs once the whole form is read.
    virtual bool ReadProperty(TPropertyReader& Reader);
    virtual void Loaded() {}

protected:
    void DestroyComponents();

private:
    TComponent* owner_;
    std::vector<TComponent*> components_;
};
