// Readable failure messages for Qt values in tests.
#pragma once

#include <ostream>

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

// These overloads sit in the global namespace, like the Qt types, so GoogleTest finds them by
// argument-dependent lookup. The quotes make empty strings and outer spaces visible.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QStringList& list, std::ostream* os) {
    *os << '{';
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (i) *os << ", ";
        PrintTo(list[i], os);
    }
    *os << '}';
}
inline void PrintTo(const QPoint& p, std::ostream* os) {
    *os << '(' << p.x() << ", " << p.y() << ')';
}
inline void PrintTo(const QSize& s, std::ostream* os) {
    *os << s.width() << 'x' << s.height();
}
// Prints the corner and then the size, not the second corner.
inline void PrintTo(const QRect& r, std::ostream* os) {
    *os << '(' << r.x() << ", " << r.y() << ", " << r.width() << 'x' << r.height() << ')';
}
