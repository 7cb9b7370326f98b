// SPDX-License-Identifier: LGPL-2.1-or-later
#include "fieldfactory.h"

#include <QLabel>
#include <QVBoxLayout>
#include <QVariant>

// Builds a details row from the texts a subclass returns. createFieldWidget() asks texts() once
// and hands each text to the virtual createTextLabel(), so an override changes how labels look
// without touching the layout. Between calls only the caption is kept.
FieldFactory::FieldFactory(const VLocalizedString &caption, QObject *parent)
    : Orvel::AbstractFieldWidgetFactory(parent)
    , m_caption(caption)
{
}

FieldFactory::~FieldFactory() = default;

QString FieldFactory::fieldLabel() const
{
    return m_caption.toString();
}

QWidget *FieldFactory::createFieldWidget(const Orvel::PersonData &person, QWidget *parent) const
{
    const QStringList values = texts(person);
    if (values.isEmpty()) {
        return nullptr;
    }
    if (values.size() == 1) {
        return createTextLabel(values.first(), parent);
    }
    auto *const widget = new QWidget(parent);
    auto *const layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    for (const QString &value : values) {
        // Parented to the container, not to the row's parent, so deleting the container deletes
        // its labels too.
        layout->addWidget(createTextLabel(value, widget));
    }
    return widget;
}

QLabel *FieldFactory::createTextLabel(const QString &text, QWidget *parent) const
{
    auto *const label = new QLabel(parent);
    // Values come from address books: "<b>" in one is text, never markup.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setText(text);
    return label;
}

QStringList FieldFactory::listTexts(const QVariant &value)
{
    QStringList result;
    const QVariantList values = value.toList();
    for (const QVariant &element : values) {
        const QString text = element.toString();
        // The comparison is exact and case-sensitive: "a", "", "A", "a" gives "a", "A".
        if (!text.isEmpty() && !result.contains(text)) {
            result.append(text);
        }
    }
    return result;
}
