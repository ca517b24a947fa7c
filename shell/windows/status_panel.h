#pragma once
// One panel of the main window's status bar: a text, an optional status
// picture addressed by key ("GreenPoint", "RedPoint", ...) and a click.
//
// A panel is as wide as the widest text it shows, whatever it shows now, so
// that no panel moves when another one's text changes. The "Status" panel
// takes what the others leave and cuts a text that is longer still rather
// than pushing them away.

#include <QFrame>

class QLabel;

namespace korvane::shell {

class StatusPanel : public QFrame {
    Q_OBJECT
public:
    StatusPanel(const QString& key, const QString& text, const QString& toolTip, QWidget* parent);

    QString key() const { return objectName(); }
    QString text() const;
    void setText(const QString& text);
    QString picture() const { return picture_; }
    // One of the five status pictures; an empty key shows none.
    void setPicture(const QString& pictureKey);

signals:
    void clicked(const QString& key);

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    QLabel* pictureLabel_;
    QLabel* textLabel_;
    QString picture_;
};

} // namespace korvane::shell
