#pragma once

// Whether what a window shows can be read: for every visible text, input
// placeholder and icon glyph under some items, the contrast between its
// colour and what lies beneath it, after the WCAG 2.1 rules (relative
// luminance; 4.5:1 for body text, 3:1 for large text and for icons).
// Icons are the glyph texts (no letter or digit in them), the icon pictures
// tinted with a colour (a control's icon), and the line icons drawn on a
// canvas in the one colour it carries as `color`. What a disabled control
// shows is exempt, as the rules have it, and so is a pure decoration (marked
// `Accessible.ignored`, as it is for screen readers).
//
// What lies beneath an item is found in the window's paint order: the items
// drawn before it whose area holds the item's text, from the nearest down,
// composed layer on layer (a colour's alpha times the opacity of the item and
// its ancestors) until one is opaque, over the window's colour at the bottom.
// Rectangles give their colour (a gradient its colour at that point);
// items that draw nothing of their own (rows, mouse areas, texts, the ripple
// of a control at rest) are passed through. A picture beneath (an image, a
// canvas, a shader effect) leaves the colour unknown unless the layers above
// it already cover it almost fully: such an item is counted as skipped, and
// so is a text of colour emoji only (the font draws them in their own colours).
// A text's shadow (the same text drawn over it, offset by a few pixels) is
// not looked at: the text above it is.
//
//     ContrastCheck check;
//     const QList<ContrastFinding> bad = check.check({page});
//     EXPECT_TRUE(bad.isEmpty()) << ContrastCheck::describe(bad).toStdString();

#include <QColor>
#include <QList>
#include <QPointer>
#include <QString>

class QQuickItem;

namespace yj::test {

struct ContrastFinding {
    QPointer<QQuickItem> item;
    QString path;       // "Type#name < Type < Text"
    QString text;       // what it shows ("" for a picture icon)
    QColor foreground;  // the item's colour, as drawn (opacity composed)
    QColor background;  // what lies beneath it, composed to an opaque colour
    double ratio = 0;
    double required = 0;
};

class ContrastCheck {
public:
    // (lighter + 0.05) / (darker + 0.05) of the relative luminances, 1 to 21.
    static double contrast(const QColor &a, const QColor &b);
    // `top` drawn with its alpha over the opaque `under`.
    static QColor over(const QColor &top, const QColor &under);

    // The items under the roots (the roots included) whose contrast is below
    // what they need, in the order of the item tree. Items under a root that
    // are not visible, transparent or off screen are not looked at.
    QList<ContrastFinding> check(const QList<QQuickItem *> &roots);

    // How many items the last check looked at, and how many of them it had
    // to leave out (over a picture), with a line for each of those.
    int checked() const { return m_checked; }
    const QStringList &skipped() const { return m_skipped; }

    // One line per finding, for a failure message.
    static QString describe(const QList<ContrastFinding> &findings);

private:
    int m_checked = 0;
    QStringList m_skipped;
};

} // namespace yj::test
