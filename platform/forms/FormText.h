#pragma once
// The textual form description, parsed into a tree of objects (docs/how-it-works.md, Bad
// form descriptions). ParseFormText throws EFormError, naming the source, the line and the
// offending name, for anything else. Any thread.

#include <string>
#include <string_view>
#include <vector>

struct TFormValue {
    enum class Kind { Integer, String, Identifier, Set };
    Kind kind = Kind::Integer;
    long long integer = 0;
    std::string text;                 // a string's text, or an identifier
    std::vector<std::string> items;   // a set's identifiers
};

struct TFormProperty {
    std::string name;
    TFormValue value;
    int line = 0;
};

struct TFormObject {
    std::string name;
    std::string className;
    int line = 0;
    std::vector<TFormProperty> properties;
    std::vector<TFormObject> children;
};

// source names the description in messages, e.g. "the form description of TForm1".
TFormObject ParseFormText(std::string_view text, const std::string& source);

// "<source>, line <n>: <what>"
std::string FormErrorText(const std::string& source, int line, const std::string& what);

// Whether a word of the description is the given one, as the description's keywords and
// identifiers compare: ASCII letters in either case.
bool SameWord(std::string_view word, const char* other);
