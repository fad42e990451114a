/*
 * Parses a form description by recursive descent with one token of lookahead. The constructor
 * reads the first token, and from then on token_ is the next one not yet used: Object, Value and
 * Name look at it to choose a path and call Advance once they have taken it, so each returns with
 * token_ just past what it read. Advance cuts tokens from the text on demand, and lines are
 * counted as blanks are skipped. The first error throws, with its line number, and no partial tree
 * comes back.
 */
#include "FormText.h"

#include "base/Exception.h"

#include <algorithm>
#include <cctype>
#include <limits>

namespace {

constexpr int MaxDepth = 32;  // objects nested deeper than any form needs are refused

struct Token {
    enum class Kind { End, Identifier, Integer, String, Symbol };
    Kind kind = Kind::End;
    std::string text;  // an identifier or symbol as written; a string's unquoted text
    long long integer = 0;
    int line = 1;
};

class Parser {
public:
    // Neither argument is copied, so both must outlive the parser. Advance can already throw here,
    // on a bad first token.
    Parser(std::string_view text, const std::string& source) : text_(text), source_(source)
    {
        Advance();
    }

    TFormObject Parse()
    {
        TFormObject root = Object(0);
        if (token_.kind != Token::Kind::End)
            Fail("unexpected " + Describe(token_) + " after the end of " + root.name);
        return root;
    }

private:
    [[noreturn]] void Fail(const std::string& what) const { Fail(token_.line, what); }
    [[noreturn]] void Fail(int line, const std::string& what) const
    {
        throw EFormError(FormErrorText(source_, line, what));
    }

    static std::string Describe(const Token& t)
    {
        switch (t.kind) {
        case Token::Kind::End: return "end of text";
        case Token::Kind::String: return "string '" + t.text + "'";
        default: return "'" + t.text + "'";
        }
    }

    bool IsWord(const char* word) const
    {
        // The kind is tested too, so that a quoted 'end' stays a string.
        return token_.kind == Token::Kind::Identifier && SameWord(token_.text, word);
    }
    bool IsSymbol(char c) const { return token_.kind == Token::Kind::Symbol && token_.text[0] == c; }

    void Expect(char symbol, const std::string& after)
    {
        if (!IsSymbol(symbol))
            Fail(std::string("expected '") + symbol + "' after " + after + ", found " + Describe(token_));
        Advance();
    }

    // Refuses the two keywords, so that a missing name is reported where it is missing: in "object
    // A: end" the 'end' is not taken as the class.
    std::string Name(const std::string& what)
    {
        if (token_.kind != Token::Kind::Identifier || IsWord("object") || IsWord("end"))
            Fail("expected " + what + ", found " + Describe(token_));
        std::string name = token_.text;
        Advance();
        return name;
    }

    TFormObject Object(int depth)
    {
        if (!IsWord("object"))
            Fail("expected 'object', found " + Describe(token_));
        // The root has depth 0, so depths 0 to 31 pass and a 33rd level is refused. This also
        // bounds the recursion, and with it the stack.
        if (depth >= MaxDepth)
            Fail("objects are nested more than " + std::to_string(MaxDepth) + " deep");
        TFormObject object;
        object.line = token_.line;
        Advance();
        object.name = Name("the name of an object");
        // ReadIdentifier lets dots through for property names such as Font.Name, so an object's
        // name is checked for them here. The line is the object's, as token_ has moved on.
        if (object.name.find('.') != std::string::npos)
            Fail(object.line, "'" + object.name + "' is not a valid object name");
        Expect(':', object.name);
        object.className = Name("the class of " + object.name);
        // Properties and child objects may alternate; each list keeps its own order. The keywords
        // are tested first because they are identifiers too and would otherwise start a property.
        for (;;) {
            if (IsWord("end")) {
                Advance();
                return object;
            }
            if (IsWord("object")) {
                object.children.push_back(Object(depth + 1));
                continue;
            }
            if (token_.kind != Token::Kind::Identifier)
                Fail("expected a property, an object or 'end' in " + object.name + " (line " +
                     std::to_string(object.line) + "), found " + Describe(token_));
            TFormProperty property;
            property.line = token_.line;
            property.name = token_.text;
            Advance();
            Expect('=', property.name);
            property.value = Value(property.name);
            object.properties.push_back(std::move(property));
        }
    }

    TFormValue Value(const std::string& property)
    {
        TFormValue value;
        switch (token_.kind) {
        case Token::Kind::Integer:
            value.kind = TFormValue::Kind::Integer;
            value.integer = token_.integer;
            break;
        case Token::Kind::String:
            value.kind = TFormValue::Kind::String;
            value.text = token_.text;
            break;
        case Token::Kind::Identifier:
            value.kind = TFormValue::Kind::Identifier;
            value.text = token_.text;
            break;
        case Token::Kind::Symbol:
            if (IsSymbol('[')) {
                value.kind = TFormValue::Kind::Set;
                Advance();
                // The first item needs no comma, and [] is an empty set. After a comma Name must
                // find an item, so [fsBold,] fails. The loop leaves the ']' for the Advance below
                // the switch.
                while (!IsSymbol(']')) {
                    if (!value.items.empty())
                        Expect(',', "an item of " + property);
                    value.items.push_back(Name("an item of " + property));
                }
                break;
            }
            [[fallthrough]];
        case Token::Kind::End:
            Fail("expected a value for " + property + ", found " + Describe(token_));
        }
        Advance();
        return value;
    }

    // ---- tokens

    void Advance()
    {
        // Blanks go first, so that line_ is the token's own line when it is stored; a Fail while
        // the token is being read then names the right line.
        SkipSpace();
        token_ = Token{};
        token_.line = line_;
        if (pos_ >= text_.size())
            return;
        const char c = text_[pos_];
        if (std::isalpha(static_cast<unsigned char>(c)) || c == '_')
            ReadIdentifier();
        else if (std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '+')
            ReadInteger();
        else if (c == '\'')
            ReadString();
        else if (c == ':' || c == '=' || c == '[' || c == ']' || c == ',') {
            token_.kind = Token::Kind::Symbol;
            token_.text = std::string(1, c);
            ++pos_;
        } else {
            const unsigned char u = static_cast<unsigned char>(c);
            Fail(u >= 0x20 && u < 0x7f ? std::string("unexpected character '") + c + "'"
                                       : "unexpected byte " + std::to_string(u));
        }
    }

    void SkipSpace()
    {
        while (pos_ < text_.size()) {
            const char c = text_[pos_];
            // Only '\n' counts, so a '\r\n' pair is one line.
            if (c == '\n')
                ++line_;
            else if (c != ' ' && c != '\t' && c != '\r')
                return;
            ++pos_;
        }
    }

    void ReadIdentifier()
    {
        const std::size_t start = pos_;
        while (pos_ < text_.size()) {
            const unsigned char c = static_cast<unsigned char>(text_[pos_]);
            if (!std::isalnum(c) && c != '_' && c != '.')
                break;
            ++pos_;
        }
        token_.kind = Token::Kind::Identifier;
        token_.text = std::string(text_.substr(start, pos_ - start));
    }

    void ReadInteger()
    {
        const std::size_t start = pos_;
        const bool negative = text_[pos_] == '-';
        if (text_[pos_] == '-' || text_[pos_] == '+')
            ++pos_;
        if (pos_ >= text_.size() || !std::isdigit(static_cast<unsigned char>(text_[pos_])))
            Fail("expected digits after '" + std::string(1, text_[start]) + "'");
        unsigned long long magnitude = 0;
        const unsigned long long limit = std::numeric_limits<long long>::max();
        while (pos_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[pos_]))) {
            const unsigned digit = static_cast<unsigned>(text_[pos_] - '0');
            // Tests before multiplying, so the sum cannot overflow. At magnitude
            // 922337203685477580 a digit 7 passes, as (limit - 7) / 10 is that same number; for an
            // 8 the quotient is one less, and it fails.
            if (magnitude > (limit - digit) / 10)
                Fail("the number " + std::string(text_.substr(start, pos_ + 1 - start)) + "... is too large");
            magnitude = magnitude * 10 + digit;
            ++pos_;
        }
        // Keeps 12px from being read as the number 12 and then a word; the message shows 12p.
        if (pos_ < text_.size() && (std::isalpha(static_cast<unsigned char>(text_[pos_])) || text_[pos_] == '_'))
            Fail("'" + std::string(text_.substr(start, pos_ + 1 - start)) + "' is not a number");
        token_.kind = Token::Kind::Integer;
        token_.text = std::string(text_.substr(start, pos_ - start));
        // Both signs share the limit, so the negation cannot overflow; the lowest long long cannot
        // be written.
        token_.integer = negative ? -static_cast<long long>(magnitude) : static_cast<long long>(magnitude);
    }

    void ReadString()
    {
        ++pos_;  // the opening quote
        for (;;) {
            // A string must close on the line it starts on, so line_ needs no counting here.
            if (pos_ >= text_.size() || text_[pos_] == '\n' || text_[pos_] == '\r')
                Fail("unterminated string");
            if (text_[pos_] == '\'') {
                // A doubled quote stands for one: 'It''s' gives It's. In '' the second quote
                // closes the string, which is empty.
                if (pos_ + 1 < text_.size() && text_[pos_ + 1] == '\'') {
                    token_.text += '\'';
                    pos_ += 2;
                    continue;
                }
                ++pos_;
                break;
            }
            token_.text += text_[pos_++];
        }
        token_.kind = Token::Kind::String;
    }

    std::string_view text_;
    const std::string& source_;
    std::size_t pos_ = 0;
    int line_ = 1;
    Token token_;
};

}  // namespace

bool SameWord(std::string_view word, const char* other)
{
    // With both ends given, std::equal compares lengths as well, so "end" does not match "ending".
    return std::equal(word.begin(), word.end(), other, other + std::char_traits<char>::length(other), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

std::string FormErrorText(const std::string& source, int line, const std::string& what)
{
    return source + ", line " + std::to_string(line) + ": " + what;
}

TFormObject ParseFormText(std::string_view text, const std::string& source)
{
    // The tree holds copies of its strings, so text need not outlive this call.
    return Parser(text, source).Parse();
}
