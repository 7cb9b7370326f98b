// SPDX-License-Identifier: LGPL-2.1-or-later
#include "vpixmapsequencewidget.h"

#include "vpixmapsequence.h"

#include <QPainter>
#include <QTimer>

namespace
{
// Plays a pixmap sequence by stepping a frame index on a timer and repainting. Changes of
// sequence, interval or visibility all go through updateTimer(), which alone starts and stops the
// timer; each timeout calls nextFrame(), and paintEvent() draws the frame at the current index.
const int s_defaultInterval = 100;
}

class VPixmapSequenceWidgetPrivate
{
public:
    explicit VPixmapSequenceWidgetPrivate(VPixmapSequenceWidget *widget)
        : widget(widget)
        , timer(widget)
    {
        timer.setInterval(s_defaultInterval);
    }
    Q_DISABLE_COPY(VPixmapSequenceWidgetPrivate)

    // Runs while there is something to animate and someone to see it.
    void updateTimer()
    {
        const bool animate = shown && sequence.frameCount() > 1 && timer.interval() > 0;
        // A timer already running is left alone, as starting it again would restart the current
        // wait.
        if (animate && !timer.isActive()) {
            timer.start();
        } else if (!animate) {
            timer.stop();
        }
    }

    void nextFrame()
    {
        // The timer runs only with more than one frame, so the divisor is never zero here.
        frame = (frame + 1) % sequence.frameCount();
        widget->update();
    }

    VPixmapSequenceWidget *const widget;
    VPixmapSequence sequence;
    QTimer timer;
    int frame = 0;
    // Follows the show and hide events, which also tell when the window is minimised.
    bool shown = false;
};

VPixmapSequenceWidget::VPixmapSequenceWidget(QWidget *parent)
    : QWidget(parent)
    , d(new VPixmapSequenceWidgetPrivate(this))
{
    connect(&d->timer, &QTimer::timeout, this, [this] {
        d->nextFrame();
    });
}

VPixmapSequenceWidget::~VPixmapSequenceWidget() = default;

VPixmapSequence VPixmapSequenceWidget::sequence() const
{
    return d->sequence;
}

void VPixmapSequenceWidget::setSequence(const VPixmapSequence &sequence)
{
    d->sequence = sequence;
    // The old index could lie past the end of a shorter sequence.
    d->frame = 0;
    // The size hint follows the frame size, so layouts must ask again.
    updateGeometry();
    update();
    d->updateTimer();
}

int VPixmapSequenceWidget::interval() const
{
    return d->timer.interval();
}

void VPixmapSequenceWidget::setInterval(int msecs)
{
    d->timer.setInterval(msecs);
    d->updateTimer();
}

QSize VPixmapSequenceWidget::sizeHint() const
{
    return d->sequence.frameSize();
}

void VPixmapSequenceWidget::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event)
    const QPixmap frame = d->sequence.frameAt(d->frame);
    // Without frames, frameAt() gives a null pixmap and nothing is drawn.
    if (frame.isNull()) {
        return;
    }
    QRect target(QPoint(), frame.size());
    target.moveCenter(rect().center());
    QPainter(this).drawPixmap(target, frame);
}

void VPixmapSequenceWidget::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    d->shown = true;
    d->updateTimer();
}

void VPixmapSequenceWidget::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    d->shown = false;
    d->updateTimer();
}
