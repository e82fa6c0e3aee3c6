#pragma once

#include "core/pulse_ring.h"

#include <QTimer>
#include <QWidget>

// The ring of a page's "Live" dot, drawn over the page by the program. Each redraw of a page
// wakes the whole web engine, about 8 ms of CPU over six threads for the ring's few pixels;
// repainting them here costs a fraction of that. The page says where its dot is and when the
// ring runs; the ring also rests while the window is hidden.
class PulseOverlay : public QWidget {
public:
    explicit PulseOverlay(QWidget* view);  // a child of the view, drawn above its page

    void place(const pulse::Place& place);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void follow();
    void advance();

    pulse::Place place_;
    int step_ = 0;
    pulse::Change next_{};
    QTimer timer_;
};
