#pragma once
// The menu bar of a form. TMainMenu holds its items, in order; TMenuItem is one command on
// the bar, which runs OnClick when it is chosen and opens nothing; an item whose action is
// disabled is chosen by no path (Qt's QAction refuses it at the moment it would be triggered).
// Both are made by the form reader and owned by the form. UI thread only.

#include "ComponentClass.h"
#include "base/Component.h"
#include "base/Events.h"

#include <vector>

class QAction;

class TMenuItem : public TComponent {
public:
    static const TComponentClass Class;  // it stands inside a TMainMenu, which holds it
    explicit TMenuItem(TComponent* AOwner);
    ~TMenuItem() override;
    const char* ClassName() const override { return Class.Name(); }

    TNotifyEvent OnClick;
    QAction* Action() const { return action_; }

    bool ReadProperty(TPropertyReader& Reader) override;

private:
    QAction* const action_;
};

class TMainMenu : public TComponent {
public:
    static const TComponentClass Class;  // it stands on the form
    using TComponent::TComponent;
    const char* ClassName() const override { return Class.Name(); }

    void Add(TMenuItem* Item) { items_.push_back(Item); }
    const std::vector<TMenuItem*>& Items() const { return items_; }

    bool ReadProperty(TPropertyReader& Reader) override;

private:
    std::vector<TMenuItem*> items_;  // owned by the form, like the menu itself
};
