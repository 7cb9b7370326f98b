// SPDX-License-Identifier: LGPL-2.1-or-later
#include "elidedlinklabel.h"

#include <QEvent>

namespace
{
// Keeps one value on a single line by recomputing the displayed text from the label's current
// width. The constructor fixes the format once, by whether the URL is valid, and updateShownText()
// runs again after every resize and font change, always starting from the whole value.
const QString s_linkTemplate = QStringLiteral("<a href=\"%1\">%2</a>");
// Room for the ellipsis and a few letters on either side.
constexpr int s_shortestShownCharacters = 6;
}

ElidedLinkLabel::ElidedLinkLabel(const QString &value, const QUrl &url, QWidget *parent)
    : QLabel(parent)
    , m_value(value)
    , m_url(url)
{
    if (m_url.isValid()) {
        setTextFormat(Qt::RichText);
        setTextInteractionFlags(Qt::TextBrowserInteraction);
        setOpenExternalLinks(true);
    } else {
        // Values come from address books: "<b>" in one is text, never markup.
        setTextFormat(Qt::PlainText);
        setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    }
    updateShownText();
}

ElidedLinkLabel::~ElidedLinkLabel() = default;

QString ElidedLinkLabel::value() const
{
    return m_value;
}

QUrl ElidedLinkLabel::url() const
{
    return m_url;
}

QSize ElidedLinkLabel::minimumSizeHint() const
{
    const QFontMetrics metrics = fontMetrics();
    return QSize(metrics.averageCharWidth() * s_shortestShownCharacters, metrics.height());
}

// Measures the whole value rather than the elided text, so a label that was once narrowed still
// asks for its full width.
QSize ElidedLinkLabel::sizeHint() const
{
    const QFontMetrics metrics = fontMetrics();
    return QSize(metrics.horizontalAdvance(m_value), metrics.height());
}

void ElidedLinkLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    updateShownText();
}

void ElidedLinkLabel::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        updateShownText();
    }
}

void ElidedLinkLabel::updateShownText()
{
    const QString shown = fontMetrics().elidedText(m_value, Qt::ElideMiddle, contentsRect().width());
    setToolTip(shown == m_value ? QString() : m_value);
    // Escaping comes after eliding: the other way round, the cut could fall inside an entity such
    // as "&amp;", and the width would be measured on the escaped characters.
    setText(m_url.isValid() ? s_linkTemplate.arg(m_url.toString(QUrl::FullyEncoded).toHtmlEscaped(), shown.toHtmlEscaped()) : shown);
}
