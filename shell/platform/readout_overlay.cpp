#include "platform/readout_overlay.h"

#include <QDateTime>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {

QRectF boundsOf(const readout::Run& run)
{
    const auto [lowest, highest] = std::minmax_element(run.lefts.begin(), run.lefts.end());
    // Generous: a glyph of this font stays within its size around its pen and baseline.
    return QRectF(QPointF(*lowest - run.size / 4, run.baseline - run.size * 1.1),
                  QPointF(*highest + run.size * 1.1, run.baseline + run.size * 0.4));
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
    connect(&timer_, &QTimer::timeout, this, [this] { update(area_); });
}

bool ReadoutOverlay::place(const readout::Place& place)
{
    place_ = place;
    if (place_.on && !face_)
        face_ = std::make_unique<ReadoutFace>();
    if (!face_ || !face_->usable())
        place_.on = false;
    if (place_.on) {
        // The whole view, so that device pixels here are the page's; a tick repaints the digits' area only.
        setGeometry(parentWidget()->rect());
        area_ = boundsOf(place_.whole).united(boundsOf(place_.fraction)).toAlignedRect();
        // The view makes its page's widget when it needs one: stay above whatever it made.
        raise();
    }
    setVisible(place_.on);
    follow();
    return place_.on;
}

void ReadoutOverlay::follow()
{
    if (place_.on && isVisible())
        timer_.start();
    else
        timer_.stop();
}

void ReadoutOverlay::paintEvent(QPaintEvent*)
{
    if (!place_.on)
        return;
    const auto text = place_.textAt(static_cast<std::uint64_t>(QDateTime::currentMSecsSinceEpoch()));
    if (!text)
        return;
    QPainter painter(this);
    drawRun(painter, text->whole, place_.whole, whole_);
    drawRun(painter, text->fraction, place_.fraction, fraction_);
}

void ReadoutOverlay::drawRun(QPainter& painter, const std::string& text, const readout::Run& run, Glyphs& glyphs)
{
    // The page's engine draws the readout as a layer on whole device pixels, and the glyphs in it
    // on whole pixels down and at quarter pixels across.
    const double ratio = devicePixelRatioF();
    const double layerLeft = std::round(place_.boxLeft * ratio);
    const double layerTop = std::round(place_.boxTop * ratio);
    const double baseline = layerTop + std::round((run.baseline - place_.boxTop) * ratio);
    const readout::Colour& c = run.colour;
    const QColor colour(c.red, c.green, c.blue, qRound(255 * c.alpha * place_.opacity));
    if (glyphs.pixelSize != run.size * ratio || glyphs.colour != colour)
        glyphs = {run.size * ratio, colour, {}};
    for (std::size_t i = 0; i < text.size() && i < run.lefts.size(); ++i) {
        const double pen = layerLeft + std::round((run.lefts[i] - place_.boxLeft) * ratio * 4) / 4;
        const double whole = std::floor(pen);
        const int quarters = static_cast<int>(std::lround((pen - whole) * 4));
        const int key = text[i] * 4 + quarters;
        auto made = glyphs.made.find(key);
        if (made == glyphs.made.end()) {
            ReadoutFace::Glyph glyph = face_->glyph(text[i], glyphs.pixelSize, quarters);
            QImage image(glyph.coverage.size(), QImage::Format_ARGB32_Premultiplied);
            image.fill(colour);
            if (!glyph.coverage.isNull()) {
                QPainter mask(&image);
                mask.setCompositionMode(QPainter::CompositionMode_DestinationIn);
                mask.drawImage(0, 0, glyph.coverage);
            }
            image.setDevicePixelRatio(ratio);
            made = glyphs.made.insert(key, {image, glyph.offset});
        }
        if (made->first.isNull())
            continue;
        painter.drawImage(QPointF(whole + made->second.x(), baseline + made->second.y()) / ratio, made->first);
    }
}

void ReadoutOverlay::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    follow();
}

void ReadoutOverlay::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    follow();
}
