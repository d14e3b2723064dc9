/*
 * Draws one line type as a black sample inside a grey box frame and makes it behave like a button.
 * A left release inside the frame or a Space key emits clicked, and a dotted highlight rectangle
 * marks keyboard focus.
 */
#include "curves/CLineSample.h"

#include "chart/CurveColours.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

CLineSample::CLineSample(int lineType, QWidget* parent) : QFrame(parent), type(lineType)
{
    setFrameStyle(QFrame::Box | QFrame::Plain);
    // The Plain box frame draws in WindowText, so this colour makes the frame grey.
    QPalette grey = palette();
    grey.setColor(QPalette::WindowText, QColor(0x80, 0x80, 0x80));
    setPalette(grey);
    // With the line drawn from x 5 to width-5, the fixed 110 pixels give a 100-pixel sample line.
    setFixedSize(110, 21);
    setCursor(Qt::PointingHandCursor);
    // Reachable by Tab and chosen with Space, as a button would be.
    setFocusPolicy(Qt::StrongFocus);
}

void CLineSample::setLineType(int lineType)
{
    type = lineType;
    update();
}

void CLineSample::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    QPainter painter(this);
    painter.setPen(QPen(Qt::black, 1, penStyleOf(type)));
    painter.drawLine(5, 10, width() - 5, 10);
    if (hasFocus()) {
        painter.setPen(QPen(palette().color(QPalette::Highlight), 1, Qt::DotLine));
        painter.drawRect(rect().adjusted(2, 2, -3, -3));
    }
}

void CLineSample::mouseReleaseEvent(QMouseEvent* event)
{
    // A release counts only inside the frame, so dragging off before letting go cancels the click,
    // as on a push button.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
    QFrame::mouseReleaseEvent(event);
}

void CLineSample::keyPressEvent(QKeyEvent* event)
{
    // Space is taken here; every other key goes on to QFrame.
    if (event->key() == Qt::Key_Space) {
        emit clicked();
        return;
    }
    QFrame::keyPressEvent(event);
}
