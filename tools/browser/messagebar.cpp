// SPDX-License-Identifier: LGPL-2.1-or-later
#include "messagebar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

// Builds a bar that starts hidden and whose visibility doubles as its state: showMessage() fills,
// recolours and shows it, while clear(), which the close button also calls, empties and hides it.
// The text is plain, so markup inside a message appears literally, and the filled background makes
// the Window colour set by showMessage() visible.
MessageBar::MessageBar(QWidget *parent)
    : QFrame(parent)
    , m_text(new QLabel(this))
{
    setObjectName(QStringLiteral("messageBar"));
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    m_text->setObjectName(QStringLiteral("messageText"));
    m_text->setTextFormat(Qt::PlainText);
    m_text->setWordWrap(true);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    auto *const close = new QToolButton(this);
    close->setObjectName(QStringLiteral("messageClose"));
    close->setAutoRaise(true);
    close->setText(tr("Close"));
    close->setToolTip(tr("Close the message"));
    auto *const layout = new QHBoxLayout(this);
    layout->addWidget(m_text, 1);
    layout->addWidget(close, 0, Qt::AlignTop);
    connect(close, &QToolButton::clicked, this, &MessageBar::clear);
    hide();
}

MessageBar::~MessageBar() = default;

QString MessageBar::text() const
{
    // isHidden() tells whether the bar itself was hidden, so a message set before the parent
    // window is shown is already returned here.
    return isHidden() ? QString() : m_text->text();
}

MessageBar::Kind MessageBar::kind() const
{
    return m_kind;
}

void MessageBar::showMessage(const QString &text, Kind kind)
{
    m_kind = kind;
    m_text->setText(text);
    // The palette's own colours: a failure in the colours of a selected text, which
    // every style makes stand out, information in those of a tool tip.
    QPalette colours = palette();
    // Only Window and WindowText are overwritten below, never the roles read here, so an
    // Information message after an Error still finds its own colours.
    const QPalette::ColorRole background = kind == Error ? QPalette::Highlight : QPalette::ToolTipBase;
    const QPalette::ColorRole foreground = kind == Error ? QPalette::HighlightedText : QPalette::ToolTipText;
    colours.setColor(QPalette::Window, colours.color(background));
    colours.setColor(QPalette::WindowText, colours.color(foreground));
    setPalette(colours);
    show();
}

void MessageBar::clear()
{
    m_text->clear();
    hide();
}
