// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef TEXTFIELDFACTORY_H
#define TEXTFIELDFACTORY_H

#include "fieldfactory.h"

/** A row showing the text of one single-valued property, such as "organization". */
class TextFieldFactory : public FieldFactory
{
    Q_OBJECT
public:
    TextFieldFactory(const QString &key, const VLocalizedString &caption, QObject *parent);
    ~TextFieldFactory() override;

protected:
    /** The property's value as text, when it is not empty. */
    QStringList texts(const Orvel::PersonData &person) const override;

private:
    const QString m_key;
};

#endif
