#pragma once
// Reading a form description into its form: ReadFormDescription makes each object of the
// description, of a class registered by its own source (ComponentClass.h), stores it in the
// member that the form class names for it (FormClass.h), lets it read its properties
// (PropertyReader.h), resolves the references between objects and calls Loaded. What does not
// fit raises EFormError, naming the line and the name (docs/how-it-works.md, Bad form
// descriptions). UI thread only.

#include "FormClass.h"
#include "PropertyReader.h"

#include <string>
#include <string_view>

class TComponent;

// Reads text into form, with cls naming what it may contain. source names the description in
// messages.
void ReadFormDescription(TComponent& form, const TFormClass& cls, std::string_view text, const std::string& source);
