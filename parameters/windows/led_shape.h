#pragma once
// A round lamp of the digital I/O windows: a filled circle in its lit or its
// dark colour.

#include <QColor>
#include <QWidget>

namespace korvane::parameters {

class LedShape : public QWidget {
public:
    LedShape(QWidget* parent, const QString& name, QColor lit, QColor dark);

    void setLit(bool lit);
    bool lit() const { return lit_; }
    QColor color() const { return lit_ ? litColor_ : darkColor_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor litColor_;
    QColor darkColor_;
    bool lit_ = false;
};

} // namespace korvane::parameters
