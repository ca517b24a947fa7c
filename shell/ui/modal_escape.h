#pragma once
// The program is ending without questions: every modal window open now, and
// every one shown while this lives, is answered as Esc answers it, so the
// code that waits for it goes on to the end that asks nothing.

#include <QObject>

namespace korvane::shell {

class ModalEscape final : public QObject {
public:
    ModalEscape();
    ~ModalEscape() override;
    ModalEscape(const ModalEscape&) = delete;
    ModalEscape& operator=(const ModalEscape&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace korvane::shell
