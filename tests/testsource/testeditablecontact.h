// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef TESTEDITABLECONTACT_H
#define TESTEDITABLECONTACT_H

#include "lumopeopletestsource_export.h"
#include "testcontact.h"

#include <LumoPeopleBackend/abstracteditablecontact.h>

/** An editable contact of the test data source; its data is a TestContact it shares with the store. */
class LUMOPEOPLETESTSOURCE_EXPORT TestEditableContact : public Orvel::AbstractEditableContact
{
public:
    explicit TestEditableContact(const QExplicitlySharedDataPointer<TestContact> &data);
    ~TestEditableContact() override;

    QVariant customProperty(const QString &key) const override;
    /** Stores the value; a key in the data's "readOnlyKeys" list is refused. */
    bool setCustomProperty(const QString &key, const QVariant &value) override;

    /** The data, for changes made by the source itself. */
    TestContact *data() const;

private:
    const QExplicitlySharedDataPointer<TestContact> m_data;
};

#endif
