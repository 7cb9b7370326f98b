// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef LUMO_VPIXMAPSEQUENCEWIDGET_H
#define LUMO_VPIXMAPSEQUENCEWIDGET_H

#include <LumoWidgetsAddons/lumowidgetsaddons_export.h>

#include <QWidget>

#include <memory>

class VPixmapSequence;
class VPixmapSequenceWidgetPrivate;

/**
 * Shows an animation of a pixmap sequence, such as a busy indicator.
 *
 * The widget shows one frame at a time, centred, and moves on to the next one every
 * interval() milliseconds, after the last back to the first. It animates only while it
 * is visible: hidden, it keeps its place in the sequence and uses no timer.
 */
class LUMOWIDGETSADDONS_EXPORT VPixmapSequenceWidget : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(int interval READ interval WRITE setInterval)
public:
    /** A widget without frames, with an interval of 100 ms. */
    explicit VPixmapSequenceWidget(QWidget *parent = nullptr);
    ~VPixmapSequenceWidget() override;

    /** The frames shown. */
    VPixmapSequence sequence() const;
    /** Shows the frames of @p sequence, from the first. */
    void setSequence(const VPixmapSequence &sequence);

    /** The time each frame is shown, in milliseconds. */
    int interval() const;
    /** Shows each frame for @p msecs milliseconds; 0 or less holds the current frame. */
    void setInterval(int msecs);

    /** The size of a frame. */
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    std::unique_ptr<VPixmapSequenceWidgetPrivate> const d;
};

#endif
