// SPDX-License-Identifier: LGPL-2.1-or-later
#include "textfieldfactory.h"

#include <LumoPeople/persondata.h>

// Keeps one property key and reads it afresh on each texts() call; an empty text becomes an empty
// list, for which FieldFactory makes no widget.
TextFieldFactory::TextFieldFactory(const QString &key, const VLocalizedString &caption, QObject *parent)
    : FieldFactory(caption, parent)
    , m_key(key)
{
}

TextFieldFactory::~TextFieldFactory() = default;

QStringList TextFieldFactory::texts(const Orvel::PersonData &person) const
{
    const QString text = person.contactCustomProperty(m_key).toString();
    return text.isEmpty() ? QStringList() : QStringList{text};
}
