#pragma once
#include <QWidget>

class QLabel;
class QLineEdit;
class QToolButton;

// The find bar under the report grid (Ctrl+F): a text, Next and Previous,
// and a line saying when the page holds no match. Enter finds the next
// match, Shift+Enter the previous one, Esc closes the bar. It only asks;
// the view searches its page and says whether it found something.
class CFindBar : public QWidget
{
    Q_OBJECT
public:
    explicit CFindBar(QWidget* parent = nullptr);

    // Shows the bar with its text selected, ready for typing.
    void open();
    QString text() const;
    // What the view found: no match shows the "not found" line.
    void showFound(bool found);

    QLineEdit* edit() const { return field; }

signals:
    void findRequested(const QString& text, bool forward);
    void closed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void close();

    QLabel* label = nullptr;
    QLineEdit* field = nullptr;
    QToolButton* previousButton = nullptr;
    QToolButton* nextButton = nullptr;
    QToolButton* closeButton = nullptr;
    QLabel* notFound = nullptr;
};
