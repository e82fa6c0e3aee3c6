#pragma once

#include "core/pocket_readout.h"
#include "platform/readout_face.h"

#include <QHash>
#include <QImage>
#include <QTimer>
#include <QWidget>
#include <memory>

// A running stopwatch's digits, drawn over the page by the program. Each redraw of a page wakes
// the whole web engine, about 6 ms of CPU 25 times a second; repainting the digits here costs a
// fraction of that. The page says where its digits are and how they look, and takes them back
// whenever anything else changes; the digits also rest while the window is hidden.
class ReadoutOverlay : public QWidget {
public:
    explicit ReadoutOverlay(QWidget* view);  // a child of the view, drawn above its page

    // Whether the program now draws the readout.
    bool place(const readout::Place& place);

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
    void follow();

    std::unique_ptr<ReadoutFace> face_;  // made when first needed: most runs never need it
    readout::Place place_;
    QRect area_;  // the digits', in the view
    Glyphs whole_;
    Glyphs fraction_;
    QTimer timer_;
};
