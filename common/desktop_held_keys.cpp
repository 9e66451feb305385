// Ctrl from the application's modifier state; the right Shift key from the key events.
#include "desktop_held_keys.h"

#include <QGuiApplication>
#include <QKeyEvent>

namespace {
// Qt reports both Shift keys as one modifier; the key events still tell them apart.
class RightShiftWatcher : public QObject {
public:
    static RightShiftWatcher& instance() {
        static auto* watcher = new RightShiftWatcher(qApp);
        return *watcher;
    }
    bool down() const {
        return m_down && QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
            const auto* key = static_cast<QKeyEvent*>(event);
            constexpr quint32 kKeysymShiftR = 0xffe2;
            if (key->key() == Qt::Key_Shift && key->nativeVirtualKey() == kKeysymShiftR)
                m_down = event->type() == QEvent::KeyPress;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    explicit RightShiftWatcher(QObject* parent) : QObject(parent) {
        qApp->installEventFilter(this);
    }
    bool m_down = false;
};
} // namespace

DesktopHeldKeys::DesktopHeldKeys() {
    if (qApp) RightShiftWatcher::instance();
}

bool DesktopHeldKeys::ctrl() const {
    if (m_heldCtrl) return *m_heldCtrl;
    return QGuiApplication::keyboardModifiers().testFlag(Qt::ControlModifier);
}

bool DesktopHeldKeys::rightShift() const {
    return qApp && RightShiftWatcher::instance().down();
}
