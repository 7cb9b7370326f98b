// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef NAMEDBOOK_H
#define NAMEDBOOK_H

#include <LumoPeople/personpluginmanager.h>
#include <LumoPeopleBackend/abstractcontact.h>
#include "testcontactstore.h"
#include "testdatasource.h"

#include <QRandomGenerator>

/**
 * Makes a test source of @p size contacts the only data source: contact i is named
 * "Person i", except every @p duplicateEvery-th, which repeats an earlier contact's name.
 */
inline void registerNamedBook(int size, int duplicateEvery)
{
    auto *const source = new TestDataSource(QStringLiteral("bench"));
    QRandomGenerator random(size);
    for (int i = 0; i < size; ++i) {
        const int named = i % duplicateEvery == duplicateEvery - 1 ? random.bounded(i) : i;
        source->store()->insertContactQuietly(QStringLiteral("bench:%1").arg(i, 6, 10, QLatin1Char('0')),
                                              {{Orvel::AbstractContact::NameProperty, QStringLiteral("Person %1").arg(named)}});
    }
    source->store()->finishInitialFetch(true);
    Orvel::PersonPluginManager::setDataSourcePlugins({{source->dataSourceId(), source}});
}

#endif
