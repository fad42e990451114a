#pragma once
// Faults in the sample's form description, as a table: each is one edit of the sample's text
// and the message the reader must refuse it with (after "<source>, "). The
// form reader's test checks every one; the fuzzer starts from each (tests/FormFacts.cpp writes
// them into its seed corpus at build time). Plain data; any thread.

#include <string>

struct FormFault {
    const char* name;
    const char* from;  // the first occurrence of this in the text is replaced; "" stands for all of it
    const char* to;
    const char* message;
};

inline constexpr FormFault FormFaults[] = {
    {"empty", "", "", "line 1: expected 'object', found end of text"},
    {"unknown class", "object Button2: TButton", "object Button2: TBitBtn",
     "line 27: unknown class 'TBitBtn' for Button2"},
    {"wrong root class", "object Form1: TForm1", "object Form1: TForm2",
     "line 1: the description is of TForm2, not of TForm1"},
    {"unknown property", "    Width = 75", "    Widht = 75", "line 21: unknown property 'Widht' of Button1 (TButton)"},
    {"not a member", "object Button4: TButton", "object Button5: TButton",
     "line 45: 'Button5' is not a member of TForm1"},
    {"member of another type", "object Memo1: TMemo", "object Memo1: TButton",
     "line 54: Memo1 is a TButton here but a TMemo in TForm1"},
    {"a member left out", "  object Button4: TButton\n    Left = 80\n    Top = 32\n    Width = 75\n    Height = 25\n"
     "    Caption = '再開'\n    TabOrder = 3\n    OnClick = Button4Click\n  end\n", "",
     "line 1: member Button4 of TForm1 (a TButton) is not in the description"},
    {"an object twice", "object Button2: TButton", "object Button1: TButton",
     "line 27: Button1 appears twice (first on line 18)"},
    {"unknown handler", "OnClick = Button2Click", "OnClick = Button2Clik",
     "line 34: unknown handler 'Button2Clik' for OnClick of Button2: TForm1 has no such handler"},
    {"close query as a click", "OnClick = Button3Click", "OnClick = FormCloseQuery",
     "line 43: handler 'FormCloseQuery' does not fit OnClick of Button3 (it takes Sender only)"},
    {"click as a close query", "OnCloseQuery = FormCloseQuery", "OnCloseQuery = Exit1Click",
     "line 15: handler 'Exit1Click' does not fit OnCloseQuery of Form1 (it takes Sender and CanClose)"},
    {"string for a number", "Left = 427", "Left = '427'", "line 2: Left of Form1 takes a number"},
    {"number out of range", "Width = 164", "Width = 99999",
     "line 4: Width of Form1 must be between 0 and 8192, not 99999"},
    // Sizes and places that no screen can show, and a window that would need gigabytes.
    {"form too wide", "Width = 164", "Width = 32767", "line 4: Width of Form1 must be between 0 and 8192, not 32767"},
    {"form too tall", "Height = 228", "Height = 32767", "line 5: Height of Form1 must be between 0 and 8192, not 32767"},
    {"form too large", "Width = 164\n  Height = 228", "Width = 32767\n  Height = 32767",
     "line 4: Width of Form1 must be between 0 and 8192, not 32767"},
    {"form off every screen", "Left = 427", "Left = -30000", "line 2: Left of Form1 must be between -8192 and 8192, not -30000"},
    {"control too wide", "    Width = 75", "    Width = 9000", "line 21: Width of Button1 must be between 0 and 8192, not 9000"},
    {"control beyond any form", "    Top = 64", "    Top = 8100",
     "line 54: Memo1 reaches 8213 pixels down (Top 8100 + Height 113), more than the 8192 a form may have"},
    {"control too far right", "    Left = 80\n    Top = 0", "    Left = 8150\n    Top = 0",
     "line 36: Button3 reaches 8225 pixels across (Left 8150 + Width 75), more than the 8192 a form may have"},
    {"menu placed off every screen", "    Left = 120", "    Left = 32767",
     "line 62: Left of MainMenu1 must be between -8192 and 8192, not 32767"},
    {"one pixel per inch", "PixelsPerInch = 96", "PixelsPerInch = 1",
     "line 16: PixelsPerInch of Form1 must be between 96 and 480, not 1"},
    {"too many pixels per inch", "PixelsPerInch = 96", "PixelsPerInch = 4800",
     "line 16: PixelsPerInch of Form1 must be between 96 and 480, not 4800"},
    {"number too large", "Left = 427", "Left = 99999999999999999999",
     "line 2: the number 9999999999999999999... is too large"},
    {"unknown value", "Color = clBtnFace", "Color = clPurple", "line 7: unknown value 'clPurple' for Color of Form1"},
    {"unknown set item", "Font.Style = []", "Font.Style = [fsBlink]",
     "line 12: unknown value 'fsBlink' in Font.Style of Form1"},
    {"not a Boolean", "OldCreateOrder = True", "OldCreateOrder = Yes",
     "line 14: unknown value 'Yes' for OldCreateOrder of Form1"},
    {"unterminated string", "Caption = 'サンプル'", "Caption = 'サンプル", "line 6: unterminated string"},
    {"missing =", "Top = 338", "Top 338", "line 3: expected '=' after Top, found '338'"},
    {"stray character", "Top = 338", "Top = 33#8", "line 3: unexpected character '#'"},
    {"property set twice", "    Left = 0\n    Top = 0\n", "    Left = 0\n    Left = 0\n",
     "line 20: Left of Button1 is set twice (first on line 19)"},
    {"menu refers to nothing", "Menu = MainMenu1", "Menu = MainMenu2",
     "line 13: Menu of Form1 refers to 'MainMenu2', which is not in the description"},
    {"menu refers to a memo", "Menu = MainMenu1", "Menu = Memo1",
     "line 13: Menu of Form1 refers to Memo1, which is not a TMainMenu"},
    {"menu item on the form", "  object Button1: TButton", "  object Exit2: TMenuItem\n  end\n  object Button1: TButton",
     "line 18: Exit2: a TMenuItem belongs inside a TMainMenu, not inside Form1"},
    {"control inside a button", "    TabOrder = 0\n", "    TabOrder = 0\n    object Memo2: TMemo\n    end\n",
     "line 25: Memo2: a TMemo belongs on the form, not inside Button1"},
    {"no end", "  end\nend\n", "  end\n", "line 69: expected a property, an object or 'end' in Form1 (line 1), found end of text"},
    {"text after the end", "  end\nend\n", "  end\nend\nend\n", "line 70: unexpected 'end' after the end of Form1"},
};

// The text with the fault's edit made; false if the edit does not apply to it.
inline bool WithFault(const FormFault& fault, std::string& text)
{
    const std::string from = fault.from;
    if (from.empty()) {
        text = fault.to;
        return true;
    }
    const std::size_t at = text.find(from);
    if (at == std::string::npos)
        return false;
    text.replace(at, from.size(), fault.to);
    return true;
}
