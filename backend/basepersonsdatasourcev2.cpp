// SPDX-License-Identifier: LGPL-2.1-or-later
#include "basepersonsdatasourcev2.h"

using namespace Orvel;

// Forwards the plugin arguments unchanged, because the base class reads the one-shot flag from
// them.
BasePersonsDataSourceV2::BasePersonsDataSourceV2(QObject *parent, const QVariantList &args)
    : BasePersonsDataSource(parent, args)
{
}

BasePersonsDataSourceV2::~BasePersonsDataSourceV2() = default;
