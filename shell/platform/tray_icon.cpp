#include "platform/tray_icon.h"

#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QStandardPaths>
#include <stdexcept>

namespace {

constexpr int kSizes[] = {16, 22, 24, 32, 48, 64};

// Pixels from one icon, name from the theme. QIcon::fromTheme would draw the symbolic
// artwork (dark grey, made to be recoloured) into the pixels too, and those are what the
// older tray and pixel-only panels show on whatever colour they have.
class NamedPixelsEngine final : public QIconEngine {
public:
    NamedPixelsEngine(QIcon pixels, QString name)
        : pixels_(std::move(pixels))
        , name_(std::move(name))
    {
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        pixels_.paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return pixels_.pixmap(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return pixels_.availableSizes(mode, state);
    }
    QString iconName() override { return name_; }
    QString key() const override { return QStringLiteral("NamedPixelsEngine"); }
    QIconEngine* clone() const override { return new NamedPixelsEngine(pixels_, name_); }

private:
    QIcon pixels_;
    QString name_;
};

bool themeHolds(const QString& name)
{
    // Qt finds SVG theme icons only with its SVG plugin, which the panel that draws the icon
    // does not need: look for the installed file as well.
    return QIcon::hasThemeIcon(name) ||
           !QStandardPaths::locate(QStandardPaths::GenericDataLocation,
                                   QStringLiteral("icons/hicolor/symbolic/apps/%1.svg").arg(name))
                .isEmpty();
}

}  // namespace

QIcon trayIcon(const QString& symbolicName)
{
    QIcon pixels;
    for (const int size : kSizes) {
        const QImage image(QStringLiteral(":/shell/tray/%1.png").arg(size));
        if (image.isNull())
            throw std::runtime_error("the tray icon cannot be decoded");
        pixels.addPixmap(QPixmap::fromImage(image));
    }
    if (!themeHolds(symbolicName))
        return pixels;
    return QIcon(new NamedPixelsEngine(pixels, symbolicName));
}
