#pragma once
#include <QFrame>

// A grey frame showing a black sample line of one line type, clicked like a
// button: the line type picker shows five, the curve settings dialog one.
// The line runs 10 pixels below the frame's top, 5 pixels in from each side.
class CLineSample : public QFrame
{
    Q_OBJECT
public:
    explicit CLineSample(int lineType = 0, QWidget* parent = nullptr);

    int lineType() const { return type; }
    void setLineType(int lineType);

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    int type = 0;
};
