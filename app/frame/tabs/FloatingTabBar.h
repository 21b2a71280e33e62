#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace yj {

// The floating bottom bar of the main tabs, as the tab pages see it: its
// size, its margins, and the band at the bottom of a tab page that it covers
// (where a page's last row and floating buttons must not end up).
//
// In QML: the singleton `FloatingTabBar`.
class FloatingTabBar : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(double barHeight READ barHeight CONSTANT)
    Q_PROPERTY(double sideMargin READ sideMargin CONSTANT)
    Q_PROPERTY(double bottomMargin READ bottomMargin CONSTANT)
    Q_PROPERTY(double coveredHeight READ coveredHeight CONSTANT)

public:
    static constexpr double BarHeight = 64;
    static constexpr double SideMargin = 20;
    static constexpr double BottomMargin = 12;
    static constexpr double CoveredHeight = BarHeight + BottomMargin;

    using QObject::QObject;
    double barHeight() const { return BarHeight; }
    double sideMargin() const { return SideMargin; }
    double bottomMargin() const { return BottomMargin; }
    double coveredHeight() const { return CoveredHeight; }
};

} // namespace yj
