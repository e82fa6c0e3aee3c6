#pragma once

#include "core/pocket.h"
#include "core/pocket_readout.h"
#include "platform/readout_face.h"

#include <QHash>
#include <QPointer>
#include <QQuickWidget>
#include <QImage>
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <optional>

// A running stopwatch's digits, drawn over the page by the program. Each redraw of a page wakes
// the whole web engine, about 6 ms of CPU 25 times a second; repainting the digits here costs a
// fraction of that. The page says where its digits are and how they look, and takes them back
// whenever anything else changes; the digits also rest while the window is hidden.
// The digits are drawn on the card's own background, so the page's digits beneath (which it
// keeps for assistive technology and for the moment it takes them back) never show through:
// handing over and back needs no agreement on the frame in which each side changes.
class ReadoutOverlay : public QWidget {
public:
    explicit ReadoutOverlay(QWidget* view);  // a child of the view, drawn above its page

    // Whether the program now draws the readout.
    bool place(const readout::Place& place);
    // The stopwatch as the program has just applied it: a pause shows at once, never a later time.
    void follow(const Pocket& record);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // A run's glyphs in its colour, each made once per character and quarter pixel: making them
    // every frame would cost more than the drawing.
    struct Glyphs {
        double pixelSize = 0;  // in device pixels
        QColor colour;
        QHash<int, std::pair<QImage, QPoint>> made;  // by character and quarter
    };
    void drawRun(QPainter& painter, const std::string& text, const readout::Run& run, Glyphs& glyphs);
    bool drawing() const;  // whether the program draws the digits placed
    bool pagePaintedBeneath() const;  // whether this widget's pixels replace the page's
    bool takeBackdrop();
    QRect area() const;  // the patch, in the view
    void keepTicking();
    void stopWithPageFrame(std::optional<std::uint64_t> drawnMs);

    QPointer<QQuickWidget> page_;  // the page's widget whose frames are watched
    QMetaObject::Connection pageFrames_;
    bool stopOnPageFrame_ = false;
    std::optional<std::uint64_t> held_;  // the page's time, held until its frame shows it

    std::unique_ptr<ReadoutFace> face_;  // made when first needed: most runs never need it
    readout::Place place_;
    Pocket record_;
    bool replacesPage_ = false;  // as found when the digits were last placed
    QRect patch_;     // the readout's box in device pixels, whole pixels outward
    QImage backdrop_; // the card under the box as the page drew it, without digits
    Glyphs whole_;
    Glyphs fraction_;
    QTimer timer_;
};
