#include "platform/readout_overlay.h"

#include <QDateTime>
#include <QPainter>
#include <QQuickWidget>
#include <QQuickWindow>
#include <algorithm>
#include <cmath>

namespace {

// The page lays out in 64ths of a device pixel; its sizes come back through CSS pixels and
// zoom a hair off that grid (750.49994 for 750.5), which would round a whole pixel the wrong way.
double onLayoutGrid(double logical, double ratio)
{
    return std::round(logical * ratio * 64) / 64;
}

}  // namespace

ReadoutOverlay::ReadoutOverlay(QWidget* view)
    : QWidget(view)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    hide();
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(readout::kTickMs);
    connect(&timer_, &QTimer::timeout, this, [this] { update(area()); });
}

bool ReadoutOverlay::place(const readout::Place& place)
{
    if (!place.on && place.untilNextFrame && drawing() && isVisible()) {
        stopWithPageFrame(place.drawnMs);
        return false;
    }
    stopOnPageFrame_ = false;
    held_.reset();
    place_ = place;
    if (place_.on)
        replacesPage_ = pagePaintedBeneath();
    if (drawing() && !face_)
        face_ = std::make_unique<ReadoutFace>();
    if (!face_ || !face_->usable())
        place_.on = false;
    if (drawing()) {
        const double ratio = devicePixelRatioF();
        patch_ = QRect(QPoint(static_cast<int>(std::floor(onLayoutGrid(place_.boxLeft, ratio))), static_cast<int>(std::floor(onLayoutGrid(place_.boxTop, ratio)))),
                       QPoint(static_cast<int>(std::ceil(onLayoutGrid(place_.boxLeft + place_.boxWidth, ratio))) - 1,
                              static_cast<int>(std::ceil(onLayoutGrid(place_.boxTop + place_.boxHeight, ratio))) - 1));
        if (!takeBackdrop())
            place_.on = false;
    }
    if (drawing()) {
        // The whole view, so that device pixels here are the page's; a tick repaints the patch only.
        setGeometry(parentWidget()->rect());
        // The view makes its page's widget when it needs one: stay above whatever it made.
        raise();
    }
    setVisible(drawing());
    update(area());
    keepTicking();
    return drawing();
}

bool ReadoutOverlay::drawing() const
{
    return place_.drawable(replacesPage_);
}

bool ReadoutOverlay::pagePaintedBeneath() const
{
    // In software the page is painted into the window like any widget, beneath this one.
    auto* page = parentWidget()->findChild<QQuickWidget*>();
    const QSGRendererInterface* renderer = page ? page->quickWindow()->rendererInterface() : nullptr;
    return renderer && renderer->graphicsApi() == QSGRendererInterface::Software;
}

QRect ReadoutOverlay::area() const
{
    const double ratio = devicePixelRatioF();
    return QRectF(patch_.left() / ratio, patch_.top() / ratio, patch_.width() / ratio, patch_.height() / ratio).toAlignedRect();
}

bool ReadoutOverlay::takeBackdrop()
{
    // The page's widget as last drawn: a column beside the digits holds the card's colour for
    // each row of the box (its background changes downwards only).
    auto* page = parentWidget()->findChild<QQuickWidget*>();
    if (!page || patch_.isEmpty())
        return false;
    const QImage drawn = page->grabFramebuffer().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int column = static_cast<int>(std::lround(place_.backdropLeft * devicePixelRatioF()));
    if (column < 0 || column >= drawn.width() || patch_.top() < 0 || patch_.bottom() >= drawn.height())
        return false;
    backdrop_ = QImage(patch_.size(), QImage::Format_ARGB32_Premultiplied);
    for (int row = 0; row < patch_.height(); ++row) {
        const QRgb colour = drawn.pixel(column, patch_.top() + row);
        auto* line = reinterpret_cast<QRgb*>(backdrop_.scanLine(row));
        std::fill(line, line + patch_.width(), colour);
    }
    return true;
}

void ReadoutOverlay::stopWithPageFrame(std::optional<std::uint64_t> drawnMs)
{
    // The page's frames are rendered here on the main thread: hidden as the frame is rendered,
    // the digits leave the window in the very frame that brings the page's own.
    auto* page = parentWidget()->findChild<QQuickWidget*>();
    if (!page) {
        place(readout::Place{});
        return;
    }
    if (page != page_) {
        disconnect(pageFrames_);
        page_ = page;
        pageFrames_ = connect(page->quickWindow(), &QQuickWindow::afterRendering, this, [this] {
            if (stopOnPageFrame_)
                place(readout::Place{});
        }, Qt::DirectConnection);
    }
    stopOnPageFrame_ = true;
    // The page's frame may take a while to render: until it shows, the time its digits will
    // show, not a later one it would step back from.
    if (drawnMs) {
        held_ = drawnMs;
        update(area());
        keepTicking();
    }
}

void ReadoutOverlay::follow(const Pocket& record)
{
    record_ = record;
    update(area());
    keepTicking();
}

void ReadoutOverlay::keepTicking()
{
    if (drawing() && record_.running && !held_ && isVisible())
        timer_.start();
    else
        timer_.stop();
}

void ReadoutOverlay::paintEvent(QPaintEvent*)
{
    if (!drawing())
        return;
    Pocket shown = record_;
    if (held_) {
        shown.running = false;
        shown.base = *held_;
    }
    const auto text = place_.textAt(shown, static_cast<std::uint64_t>(QDateTime::currentMSecsSinceEpoch()));
    // Without digits that fit, the card alone would be a blank readout: the page's show instead.
    if (!text)
        return;
    QImage frame = backdrop_;
    {
        QPainter painter(&frame);
        drawRun(painter, text->whole, place_.whole, whole_);
        drawRun(painter, text->fraction, place_.fraction, fraction_);
    }
    frame.setDevicePixelRatio(devicePixelRatioF());
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(QPointF(patch_.topLeft()) / devicePixelRatioF(), frame);
}

void ReadoutOverlay::drawRun(QPainter& painter, const std::string& text, const readout::Run& run, Glyphs& glyphs)
{
    // The page's engine draws the readout as a layer on whole device pixels, and the glyphs in it
    // on whole pixels down and at quarter pixels across. `painter` draws on the patch, in device pixels.
    const double ratio = devicePixelRatioF();
    const double boxLeft = onLayoutGrid(place_.boxLeft, ratio);
    const double boxTop = onLayoutGrid(place_.boxTop, ratio);
    const double layerLeft = std::round(boxLeft) - patch_.left();
    const double layerTop = std::round(boxTop) - patch_.top();
    const double baseline = layerTop + std::round(onLayoutGrid(run.baseline, ratio) - boxTop);
    const readout::Colour& c = run.colour;
    const QColor colour(c.red, c.green, c.blue, qRound(255 * c.alpha));
    if (glyphs.pixelSize != run.size * ratio || glyphs.colour != colour)
        glyphs = {run.size * ratio, colour, {}};
    for (std::size_t i = 0; i < text.size() && i < run.lefts.size(); ++i) {
        const double pen = layerLeft + std::round((onLayoutGrid(run.lefts[i], ratio) - boxLeft) * 4) / 4;
        const double whole = std::floor(pen);
        const int quarters = static_cast<int>(std::lround((pen - whole) * 4));
        const int key = text[i] * 4 + quarters;
        auto made = glyphs.made.find(key);
        if (made == glyphs.made.end()) {
            ReadoutFace::Glyph glyph = face_->glyph(text[i], glyphs.pixelSize, quarters, ratio == 1);
            QImage image(glyph.coverage.size(), QImage::Format_ARGB32_Premultiplied);
            image.fill(colour);
            if (!glyph.coverage.isNull()) {
                QPainter mask(&image);
                mask.setCompositionMode(QPainter::CompositionMode_DestinationIn);
                mask.drawImage(0, 0, glyph.coverage);
            }
            made = glyphs.made.insert(key, {image, glyph.offset});
        }
        if (made->first.isNull())
            continue;
        // The page's engine draws the digits on the card and then the whole at the card's
        // opacity, which the backdrop already wears: the glyph takes its share of the backdrop
        // away and adds its colour at that opacity (plain "over" when the card is opaque).
        const QPointF at(whole + made->second.x(), baseline + made->second.y());
        painter.setCompositionMode(QPainter::CompositionMode_DestinationOut);
        painter.setOpacity(1);
        painter.drawImage(at, made->first);
        painter.setCompositionMode(QPainter::CompositionMode_Plus);
        painter.setOpacity(place_.opacity);
        painter.drawImage(at, made->first);
    }
}

void ReadoutOverlay::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    keepTicking();
}

void ReadoutOverlay::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    keepTicking();
}
