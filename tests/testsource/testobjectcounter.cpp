// SPDX-License-Identifier: LGPL-2.1-or-later
#include "testobjectcounter.h"

#include <QObject>

#include <atomic>

// Qt's hook table for debugging tools (see QtCore's qhooks_p.h): entry 3 is called for
// every QObject constructed, entry 4 for every QObject destroyed.
extern quintptr Q_DECL_IMPORT qtHookData[];

namespace
{
enum HookIndex { AddQObject = 3, RemoveQObject = 4 };
using ObjectHook = void (*)(QObject *);

// Atomic because the hooks run on whichever thread makes or destroys a QObject. An object older
// than the hooks still counts down when it goes, so the total can fall below zero.
std::atomic<long long> s_liveObjects{0};
ObjectHook s_previousAdd = nullptr;
ObjectHook s_previousRemove = nullptr;

void objectAdded(QObject *object)
{
    ++s_liveObjects;
    if (s_previousAdd) {
        s_previousAdd(object);
    }
}

void objectRemoved(QObject *object)
{
    --s_liveObjects;
    if (s_previousRemove) {
        s_previousRemove(object);
    }
}

// Saves the earlier entries before overwriting them, so that objectAdded() and objectRemoved() can
// pass their calls on.
void installHooks()
{
    s_previousAdd = reinterpret_cast<ObjectHook>(qtHookData[AddQObject]);
    s_previousRemove = reinterpret_cast<ObjectHook>(qtHookData[RemoveQObject]);
    qtHookData[AddQObject] = reinterpret_cast<quintptr>(&objectAdded);
    qtHookData[RemoveQObject] = reinterpret_cast<quintptr>(&objectRemoved);
}
}

TestObjectCounter::TestObjectCounter()
{
    // The static runs installHooks() once per process. A second run would save these hooks as
    // their own predecessors, and each call would recurse without end.
    static const bool installed = (installHooks(), true);
    Q_UNUSED(installed)
}

long long TestObjectCounter::liveObjects() const
{
    return s_liveObjects.load();
}
