// A window that gives itself the WM_CLASS it is started with ("KeyRecorderWindow <instance> <class> [x y w
// h]") and records the keys and clicks it receives, standing in for a program the paste table knows or for a
// window that lies beneath ours. It prints "focus" once it is the active window, then "key <keys>" for every
// key pressed (modifiers alone are not printed), e.g. "key Shift+Ins" or "key Ctrl+V", and "press <x> <y>"
// for every mouse button pressed on it (a double click's second press too).

#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMouseEvent>
#include <QTextStream>
#include <QTimer>
#include <QWidget>

#include "ActivateUntilFocused.h"

namespace {

class KeyRecorder : public QWidget {
public:
    explicit KeyRecorder(QTextStream& out) : out_(out) { setFocusPolicy(Qt::StrongFocus); }

protected:
    void keyPressEvent(QKeyEvent* event) override {
        switch (event->key()) {
            case Qt::Key_Shift:
            case Qt::Key_Control:
            case Qt::Key_Alt:
            case Qt::Key_Meta:
            case Qt::Key_Super_L:
            case Qt::Key_Super_R:
                return;
            default:
                break;
        }
        const QKeySequence keys(event->keyCombination());
        out_ << "key " << keys.toString(QKeySequence::PortableText) << Qt::endl;
    }
    void mousePressEvent(QMouseEvent* event) override { reportPress(*event); }
    void mouseDoubleClickEvent(QMouseEvent* event) override { reportPress(*event); }

private:
    void reportPress(const QMouseEvent& event) {
        const QPoint at = event.globalPosition().toPoint();
        out_ << "press " << at.x() << ' ' << at.y() << Qt::endl;
    }

    QTextStream& out_;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        QTextStream(stderr) << "usage: KeyRecorderWindow <instance> <class> [x y w h]" << Qt::endl;
        return 2;
    }
    // Qt names the window's WM_CLASS after these when it creates the first window.
    qputenv("RESOURCE_NAME", argv[1]);
    QApplication application(argc, argv);
    QApplication::setApplicationName(QString::fromLocal8Bit(argv[2]));

    QTextStream out(stdout);
    KeyRecorder window(out);
    window.setWindowTitle("Key recorder");
    window.resize(360, 120);
    window.move(240, 180);
    if (argc >= 7) {
        window.resize(QString(argv[5]).toInt(), QString(argv[6]).toInt());
        window.move(QString(argv[3]).toInt(), QString(argv[4]).toInt());
    }

    QTimer activation;
    activateUntilFocused(window, activation, out);
    return application.exec();
}
