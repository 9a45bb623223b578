// The yardstick for the clock with hundredths: a bare Qt window that redraws a clock's last figures once a frame,
// as little as any Qt window can do to show a clock at the screen's rate, and nothing of the game's.
#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <algorithm>

namespace {

class Clock : public QWidget {
public:
    Clock()
    {
        setWindowTitle(QStringLiteral("Qt"));
        resize(579, 615);
        elapsed_.start();
        connect(&timer_, &QTimer::timeout, this, [this] {
            // Only the hundredths' two figures change from frame to frame; the rest of the text waits.
            update(figures());
        });
    }

    void start()
    {
        const qreal rate = screen() ? screen()->refreshRate() : 60.0;
        timer_.start(std::clamp(static_cast<int>(1000.0 / rate), 4, 50));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(figures(), palette().window());
        const qint64 hundredths = elapsed_.elapsed() / 10;
        painter.drawText(figures(), Qt::AlignLeft | Qt::AlignVCenter,
                         QStringLiteral("%1").arg(hundredths % 100, 2, 10, QLatin1Char('0')));
    }

private:
    QRect figures() const { return {100, height() - 16, fontMetrics().horizontalAdvance(QStringLiteral("00")), 14}; }

    QElapsedTimer elapsed_;
    QTimer timer_;
};

} // namespace

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    Clock window;
    window.show();
    window.start();
    return QApplication::exec();
}
