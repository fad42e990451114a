#pragma once
// AnsiString: a byte string holding UTF-8 text. A value type: copy it freely, on any thread.
// Built from an integer it holds the number's decimal text ("%i"), digits and a leading minus
// sign only. Short texts such as numbers are kept inside the object, without an allocation.

#include <cstddef>
#include <string>
#include <string_view>

class AnsiString {
public:
    AnsiString() = default;
    AnsiString(const char* text) : text_(text ? text : "") {}
    AnsiString(std::string text) : text_(std::move(text)) {}
    explicit AnsiString(int value);

    const char* c_str() const { return text_.c_str(); }
    std::size_t Length() const { return text_.size(); }
    bool IsEmpty() const { return text_.empty(); }
    std::string_view View() const { return text_; }

    friend bool operator==(const AnsiString& a, const AnsiString& b) { return a.text_ == b.text_; }

private:
    std::string text_;
};
