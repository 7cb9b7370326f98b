// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef ORVEL_ABSTRACTEDITABLECONTACT_H
#define ORVEL_ABSTRACTEDITABLECONTACT_H

#include "abstractcontact.h"

namespace Orvel
{

/** A contact whose data source accepts changes of its properties. */
class LUMOPEOPLEBACKEND_EXPORT AbstractEditableContact : public AbstractContact
{
public:
    AbstractEditableContact();
    ~AbstractEditableContact() override;

    /** Stores @p value for @p key; returns whether the data source accepted it. */
    virtual bool setCustomProperty(const QString &key, const QVariant &value) = 0;
};

}

#endif
