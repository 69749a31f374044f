// A prepared page: the objects of the printed bands at their final places, with
// their final texts. Lengths are millimetres from the page's top-left corner.
#pragma once

#include <QRectF>
#include <QSizeF>
#include <QString>
#include <vector>

#include "ReportTemplate.h"

struct PreparedObject {
    enum class Kind { Text, Line };

    Kind kind = Kind::Text;
    QString name;       // the template object it came from
    QRectF box;         // a line runs along the top edge of its box (height 0)
    QString text;
    ReportFont font;
    HorizontalAlignment alignment = HorizontalAlignment::Left;
    bool wordWrap = true;
    bool clipped = true;

    bool operator==(const PreparedObject&) const = default;
};

struct PreparedPage {
    QSizeF size;  // the paper as printed: width and height after the orientation
    std::vector<PreparedObject> objects;

    bool operator==(const PreparedPage&) const = default;

    // The objects that came from the named template object, in page order.
    std::vector<const PreparedObject*> objectsNamed(const QString& name) const {
        std::vector<const PreparedObject*> found;
        for (const PreparedObject& object : objects)
            if (object.name == name) found.push_back(&object);
        return found;
    }
};

using PreparedPages = std::vector<PreparedPage>;
