/*
 * Draws the pulsing ring around a page's dot in a child widget over the view, stepping it with a
 * single-shot timer. place records where the dot is and whether the ring runs. follow starts or
 * stops the timer from that and from the widget's visibility. Each timeout takes the step that
 * pulse::nextChange chose and schedules the next one.
 */
#include "platform/pulse_overlay.h"

#include <QPainter>
#include <QPainterPath>

PulseOverlay::PulseOverlay(QWidget* view)
    : QWidget(view)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    timer_.setSingleShot(true);
    // Each timeout applies the step that advance looked up earlier, then looks up the one after,
    // so each wait always comes with its step.
    connect(&timer_, &QTimer::timeout, this, [this] {
        step_ = next_.step;
        update();
        advance();
    });
}

void PulseOverlay::place(const pulse::Place& place)
{
    place_ = place;
    // The widget covers the widest ring plus a pixel, so no ring draws past its edges.
    const double reach = place.radius + pulse::kWidestSpread * place.scale + 1;
    setGeometry(QRectF(place.x - reach, place.y - reach, 2 * reach, 2 * reach).toAlignedRect());
    update();
    follow();
}

void PulseOverlay::follow()
{
    if (place_.on && isVisible()) {
        if (!timer_.isActive()) {
            // The view makes its page's widget when it needs one: stay above whatever it made.
            raise();
            advance();
        }
    } else if (timer_.isActive() || step_ != 0) {
        timer_.stop();
        step_ = 0;
        update();
    }
}

void PulseOverlay::advance()
{
    next_ = pulse::nextChange(step_);
    timer_.start(next_.waitMs);
}

void PulseOverlay::paintEvent(QPaintEvent*)
{
    const std::optional<pulse::Ring> ring = pulse::ringAt(step_);
    if (!ring || !place_.on)
        return;
    const QPointF centre = QPointF(place_.x, place_.y) - QPointF(pos());
    const double outer = place_.radius + ring->spread * place_.scale;
    // The ring outside the dot's edge, like the page's own box shadow: the dot keeps its pixels.
    QPainterPath path;
    path.setFillRule(Qt::OddEvenFill);
    path.addEllipse(centre, outer, outer);
    path.addEllipse(centre, place_.radius, place_.radius);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(path, QColor(pulse::kRed, pulse::kGreen, pulse::kBlue, qRound(255 * ring->alpha * place_.opacity)));
}

void PulseOverlay::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    follow();
}

void PulseOverlay::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    follow();
}
