#pragma once
// Exception: the base of the failures that the layer raises and that a program may catch.
// It carries a message for the person at the desktop. Copyable; any thread.

#include "AnsiString.h"

#include <exception>

class Exception : public std::exception {
public:
    explicit Exception(AnsiString Msg) : Message(std::move(Msg)) {}
    const char* what() const noexcept override { return Message.c_str(); }

    AnsiString Message;
};

// A form description that does not parse or does not fit its form class. The message names
// the description, the line and the offending name.
class EFormError : public Exception {
public:
    using Exception::Exception;
};
