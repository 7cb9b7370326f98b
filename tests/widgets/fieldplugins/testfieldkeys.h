// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef TESTFIELDKEYS_H
#define TESTFIELDKEYS_H

#include <QString>

// Person properties that make the misbehaving test field plugins act.

/** "none": the stray field's widget has no parent; "plugin": the plugin's own widget is its parent. */
inline QString strayParentKey()
{
    return QStringLiteral("x-stray-parent");
}

/** Set: the keeping field's widget reads its person whenever it is shown. */
inline QString keepPersonKey()
{
    return QStringLiteral("x-keep");
}

/** Set: the discarding field deletes the person it is given. */
inline QString discardPersonKey()
{
    return QStringLiteral("x-discard");
}

#endif
