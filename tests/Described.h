#pragma once
// A form description's objects as the tests hold the window to them: each one's place, size
// and caption, read with the layer's own parser and brought to Qt's logical pixels as the
// layer brings them. A control's place is in the form's client area; the form's own is on the
// screen, with its outer size (frame, title bar and menu bar included). Any thread.

#include "FormScale.h"
#include "FormText.h"

#include <QRect>
#include <QString>

#include <cstdlib>
#include <string>
#include <vector>

struct DescribedObject {
    std::string name;
    std::string className;
    bool hasRect = false;  // Left, Top, Width and Height are all given
    QRect rect;
    bool hasCaption = false;
    QString caption;
    int fontPixels = 0;  // the height of the font's characters, where Font.Height gives it
};

// The root first, then its objects depth first, in the order the description gives them.
inline std::vector<DescribedObject> DescribedObjects(const TFormObject& root)
{
    int pixelsPerInch = LogicalPixelsPerInch;
    for (const TFormProperty& p : root.properties)
        if (p.name == "PixelsPerInch")
            pixelsPerInch = static_cast<int>(p.value.integer);

    std::vector<DescribedObject> all;
    const auto add = [&](const TFormObject& object, bool isRoot, auto& self) -> void {
        DescribedObject d;
        d.name = object.name;
        d.className = object.className;
        int left = 0, top = 0, width = 0, height = 0, given = 0;
        for (const TFormProperty& p : object.properties) {
            const int value = static_cast<int>(p.value.integer);
            if (p.name == "Left")
                left = value, given |= 1;
            else if (p.name == "Top")
                top = value, given |= 2;
            else if (p.name == "Width")
                width = value, given |= 4;
            else if (p.name == "Height")
                height = value, given |= 8;
            else if (p.name == "Font.Height")  // negative: the characters' height, without leading
                d.fontPixels = ToLogical(std::abs(value), pixelsPerInch);
            else if (p.name == "Caption") {
                d.hasCaption = true;
                d.caption = QString::fromStdString(p.value.text);
            }
        }
        d.hasRect = given == 15;
        if (d.hasRect)  // the form keeps its place on the screen and scales its size
            d.rect = isRoot ? QRect(left, top, ToLogical(width, pixelsPerInch), ToLogical(height, pixelsPerInch))
                            : ToLogical(QRect(left, top, width, height), pixelsPerInch);
        all.push_back(d);
        for (const TFormObject& child : object.children)
            self(child, false, self);
    };
    add(root, true, add);
    return all;
}
